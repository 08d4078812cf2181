/*
 * Follows each pixel's camera ray through hair-shaded curves and leaves the result for the
 * mega-kernel to continue from. BuildHairKernel looks up the hair BSDF, sizes the buffers and
 * freezes the settings in a HairPass shared with the compiled kernel. Per pixel, RunHairPath seeds
 * a HairPath, generates the ray and alternates between tracing and HairStep, which shades one
 * vertex and sets the next ray in the same HairPath. The field lastPdf carries control between
 * them: above 0 the current ray still has a continuation, and 0 means the path is finished. The
 * order of sampler draws is part of the result, so moving a draw changes the numbers that follow
 * it.
 */
#include "Integrator/Internal/Kernels/Path/HairKernel.h"

#include "Integrator/IntegratorOptions.h"
#include "Integrator/Internal/BSDF/BSDF.h"
#include "Internal/Records/BSDFType.h"
#include "Integrator/Internal/BSDF/Hair.h"
#include "Integrator/Internal/CameraModel/CameraModel.h"
#include "Integrator/Internal/Kernels/Path/ClippingRange.h"
#include "Integrator/Internal/Kernels/Path/DepthRecord.h"
#include "Integrator/Internal/Kernels/Film/PixelFilter.h"
#include "Integrator/Internal/Kernels/Film/RadianceRecorder.h"
#include "Integrator/Internal/Kernels/Hit/ShadingRecord.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"
#include "Integrator/Internal/RayTracer/RayTracer.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Integrator/Internal/VisibilityTester/VisibilityTester.h"
#include "Internal/Utility/AOVAccessor.h"
#include "Internal/Utility/ShadingMath.h"
#include "Internal/Utility/Warp.h"
#include "Internal/AOVNames.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/Camera.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>

#include <algorithm>
#include <cmath>

namespace orvane {

using namespace compute;

namespace {

// At most this many segments per pass.
constexpr uint kMaxHairSegments = 16u;
// Russian roulette starts once this many hair bounces were taken.
constexpr uint kRouletteStart = 5u;
// A clamp setting of 0 or below.
constexpr float kNoClamp = 1e9f;
constexpr unsigned kHairFillMask = 0u;

// The slots are looked up by name once, when the pass is built, so the per-pixel code does no name
// search. The builder fills them by position, so the order here must match its list.
struct HairAOVs {
    AOVAccessor::Slot depth, tangent, uv, bary, rayDir, facing, albedo, p, normal;
};

// Everything the pre-pass reads, frozen when it is built.
struct HairPass {
    // The builder initializes this aggregate by position, so a field added or moved here needs the
    // same change there; neighbouring fields of equal type would swap without an error.
    const DeviceResource *resource;
    const Sampler *lcgSampler;
    const Sampler *pathSampler;
    const LightSampler *lightSampler;
    const CameraModel *cameraModel;
    const RayTracer *rayTracer;
    const MaterialHandler *materialHandler;
    const VisibilityTester *visibilityTester;
    const bsdf::HairBSDF *hair;
    uint hairIndex;
    const Buffer<int32_t> *convergenceMask; // null without adaptive sampling
    // Holds references, so the kernel writes to the integrator's own buffers and not to copies of
    // them.
    HairPassBuffers buffers;
    AOVAccessor aovs;
    HairAOVs slots;
    bool motionBlur, lightingAvailable, overwriteRay;
    // The two clamps arrive with a setting of 0 or below already replaced by kNoClamp, so the
    // kernel applies them without a test.
    float glossyFilter, shadowBias, directClamp, indirectClamp;
    PixelFilterSampler filter; // the camera samples' places in their pixels
};

// The state of one pixel's path, created afresh for each thread and changed in place by HairStep
// and ShadowRay.
struct HairPath {
    HairPath(const SamplerState &a, const SamplerState &b) : s0{a}, s1{b} {}
    SamplerState s0, s1;
    uint pixelIndex = 0;
    float weight = 0.0f, time = 0.0f;
    float3 origin{0.0f}, direction{0.0f};
    uint4 depthData{0u};
    float3 throughputDiffuse{1.0f}, throughputSpecular{1.0f};
    // The two event types are set at the first hair vertex and then kept: later vertices take them
    // over, so that each throughput stays with the share it began in.
    uint diffuseType = 0, specularType = 0, lastLightingSet = 0, lastShadowSet = 0;
    // Density of the current direction. It starts positive so that the first segment gathers
    // scattered light too; HairStep sets it to 0 on entry and restores a positive value only when
    // the path goes on.
    float lastPdf = 100000.0f;
    float tMin = 0.0f;
    CommittedHit hit{miss_instance, miss_instance, {0.0f, 0.0f}, HitType::miss, 0.0f};
    // Product of min(1, pdf) over the bounces so far, so it never grows: densities of 0.25 and
    // then 8 leave 0.25. It drives the closure regularization.
    float confidence = 1.0f;
    uint visibilityMask = 1;
    float3 radiance{0.0f};
    ShaderGlobals sg{};
};

// Both shares go through one clamp call together before they are added. They are taken by value,
// so the caller's terms stay unclamped.
float3 ClampPair(const HairPass &pass, float3 a, float3 b, bool indirect) {
    ClampByLuminance(a, b, indirect ? pass.indirectClamp : pass.directClamp);
    return a + b;
}

// The light sampler reports its contributions through the callback; they are summed per share
// first, so the throughputs and the clamp act on the segment's total and not on single lights. It
// must run before the bounce updates the throughputs, since it needs those that belong to the
// segment's direction.
float3 ScatteredLight(const HairPass &pass, HairPath &path, float distance) {
    if (!pass.lightingAvailable) return float3{0.0f};
    float3 a{0.0f}, b{0.0f};
    auto add = [&](const float3 &d, const float3 &s, uint) {
        a = a + d;
        b = b + s;
    };
    pass.lightSampler->EvaluateScatterLight(path.sg, pass.resource, path.origin, path.direction, distance,
                                            path.lastPdf, add, path.lastLightingSet, path.lastShadowSet, false,
                                            path.visibilityMask == 1u);
    return ClampPair(pass, a * path.throughputDiffuse, b * path.throughputSpecular,
                     DepthRecord{path.depthData}.scattered_light_indirect());
}

float3 HairAlbedo(const SurfaceClosure &c) {
    const SpecularClosure s = c.Specular();
    return s.color * s.lobeWeightsB + c.baseColor + c.subsurfaceColor + s.tint * s.lobeWeightsA + c.emission +
           c.transmissionColor;
}

// Each value is passed already multiplied by the path's weight (pixel filter times camera), with
// the weight beside it. Depth is measured from the camera position, not from the ray origin, which
// has been moved to the near plane.
void FirstHitAOVs(const HairPass &pass, const HairPath &path, const SurfaceClosure &closure,
                  const KernelCamera &camera) {
    const float w = path.weight;
    auto add = [&](const AOVAccessor::Slot &slot, const float3 &v) {
        pass.aovs.AddValue(slot, path.pixelIndex, v * w, w);
    };
    const ShaderGlobals &sg = path.sg;
    const float3 albedo = HairAlbedo(closure);
    add(pass.slots.depth, float3{length(sg.position - camera.position[0])});
    add(pass.slots.tangent, sg.tangent);
    add(pass.slots.uv, float3{sg.uv.x, sg.uv.y, 0.0f});
    add(pass.slots.bary, float3{sg.barycentrics.x, sg.barycentrics.y, 0.0f});
    add(pass.slots.rayDir, path.direction);
    add(pass.slots.facing, sg.backFacing ? float3{1.0f, 0.0f, 0.0f} : float3{0.0f, 1.0f, 0.0f});
    add(pass.slots.albedo, albedo);
    add(pass.slots.p, sg.position);
    add(pass.slots.normal, closure.normal);
}

// Expects a sample with pdf > 0 and the evaluation's own event types, which decide the side the
// ray leaves from; HairStep therefore calls it before it overwrites those events with the path's.
void ShadowRay(const HairPass &pass, HairPath &path, LightSample &light, const SurfaceEvaluation &evaluation) {
    light.transmittance = float3{1.0f};
    const bool through = evaluation.diffuse_event == LIGHT_PATH_SSS || evaluation.glossy_event == LIGHT_PATH_TRANSMISSION;
    const float3 ng = path.sg.geometricNormal;
    const float3 n = through ? -ng : ng;
    const float3 p = path.sg.position + n * pass.shadowBias;
    // Only a triangle hit uses the biased and offset point; on a curve the ray starts at the
    // shading position itself.
    float3 origin = path.hit.is_triangle() ? kernel_math::offset_ray(p, n) : path.sg.position;
    origin = origin + light.rayOffset * light.direction;
    // The origin has moved forward by the ray offset, so the length shrinks by the same amount and
    // the end point stays put: a distance of 5 with an offset of 0.1 becomes 4.9.
    light.distance = light.distance - light.rayOffset;
    // When the query is skipped, the transmittance stays at the (1, 1, 1) set above and the light
    // arrives in full.
    if ((path.sg.objectFlags & 32u) == 0u && light.castShadow) {
        const VisibilityTester &tester = *pass.visibilityTester;
        light.transmittance =
            pass.motionBlur
                ? tester.Visibility(origin, light.direction, light.distance, path.depthData, path.hit.inst,
                                    path.hit.prim, path.time, path.s0, pass.rayTracer)
                : tester.Visibility(origin, light.direction, light.distance, path.depthData, path.hit.inst,
                                    path.hit.prim, path.s0, pass.rayTracer);
    }
    const float3 &t = light.transmittance;
    // A pdf of 0 marks the sample as blocked, and the direct-light test in HairStep then drops it.
    // One channel above 0 is enough to keep it.
    if (t.x <= 0.0f && t.y <= 0.0f && t.z <= 0.0f) light.pdf = 0.0f;
    else light.radiance = light.radiance * t;
}

bool AnyNaN(const float3 &v) { return any(isnan(v)); }

// One hair vertex; false ends the pass.
bool HairStep(const HairPass &pass, HairPath &path, const Ray &ray, const KernelCamera &camera, uint frameIndex) {
    // Wraps path.depthData: the updates made through it further down are what the next step, the
    // shadow queries and the final test in RunHairPath read.
    const auto depth = DepthRecord{path.depthData};
    if (path.lastPdf > 0.0f) path.radiance = path.radiance + ScatteredLight(pass, path, path.hit.committed_ray_t);
    // Cleared before the first early return, so that a step that gives up leaves 0 and the path
    // ends there. The segment's light above needed the old value.
    path.lastPdf = 0.0f;
    if (depth.total_depth() > kRouletteStart) {
        const float3 m = (path.diffuseType > 0u ? path.throughputDiffuse : float3{0.0f}) +
                         (path.specularType > 0u ? path.throughputSpecular : float3{0.0f});
        // Survival probability from the largest channel, counting only shares with an event type.
        // If that channel is 0.4, the path survives with probability 0.4 and its throughputs are
        // divided by 0.4, which keeps the expected value. The lower bound limits the division to a
        // factor of 100; the upper one leaves even a bright path a chance to end.
        const float q = std::clamp(reduce_max(m), 0.01f, 0.95f);
        if (path.s0.get1D() > q) return false;
        path.throughputDiffuse = path.throughputDiffuse / q;
        path.throughputSpecular = path.throughputSpecular / q;
    }
    uint materialIndex = 0;
    if (pass.motionBlur)
        FillShaderGlobal(pass.resource, path.sg, path.hit, materialIndex, ray, path.depthData, path.visibilityMask,
                         frameIndex, path.time, kHairFillMask);
    else
        FillShaderGlobal(pass.resource, path.sg, path.hit, materialIndex, ray, path.depthData, path.visibilityMask,
                         frameIndex, kHairFillMask);
    // Hair seen through the pre-pass is shaded as whole fibres. Textures keep
    // the fill's footprint of 0, the finest level, as the mega-kernel reads
    // them on curves (a strand's uv is its root's, with no extent along the
    // fibre); a footprint of 1 would be the whole texture, its flat average.
    path.sg.far_field = 1.0f;

    LightSample light{};
    if (pass.lightingAvailable) {
        pass.lightSampler->SampleLightEmission(pass.resource, light, path.sg, path.s1, path.s0);
        light.transmittance = float3{1.0f};
        // Puts both densities into the radiance once, so that the recording below only weights it:
        // a pdf of 0.5 and a selection probability of 0.25 multiply it by 8.
        if (light.pdf > 0.0f) light.radiance = light.radiance / (light.pdf * light.selectionPdf);
    }
    const float2 u2 = path.s1.get2D();
    SurfaceClosure closure{};
    closure.weight = 1.0f;
    const uint tag = pass.materialHandler->FillSurfaceClosure(u2, path.sg, materialIndex, &closure);
    if (tag != pass.hairIndex) {
        // The mega-kernel shades this curve itself, tracing the same ray again.
        path.lastPdf = 1.0f;
        // Origin, direction and bounce count are still those of the ray that reached this curve,
        // and the pdf of 1 keeps the continuation throughput from being zeroed. The light sample
        // drawn above is dropped unrecorded.
        return false;
    }
    const bsdf::HairBSDF &hair = *pass.hair;
    hair.TransformClosure(&path.sg, &closure);
    // The factor is 1 at full confidence and falls with it in proportion to the filter setting:
    // confidence 0.2 with a filter of 0.5 gives 1 - 0.8 * 0.5 = 0.6.
    if (pass.glossyFilter > 0.0f)
        hair.PathRegularization(1.0f + (path.confidence - 1.0f) * pass.glossyFilter, path.depthData, &closure);
    if (!depth.ever_hit()) FirstHitAOVs(pass, path, closure, camera);

    const float3 wo = -path.direction;
    SubsurfaceProfile profile{};
    SurfaceEvaluation evaluation = hair.EvaluateClosure(&closure, light.direction, wo, profile, &path.sg);
    SurfaceSample sample = hair.SampleClosure(path.s1, path.s0, wo, &closure, &path.sg, profile, false);
    if (light.pdf > 0.0f) ShadowRay(pass, path, light, evaluation);
    depth.set_record_alpha(true);

    // Only the first vertex separates diffuse from specular. From the second on, both shares get
    // the full sum, so values of 0.1 and 0.3 become 0.4 in each, and each throughput goes on
    // carrying the part of the path that its first bounce gave it.
    if (depth.ever_hit()) {
        sample.diffuse_value = sample.glossy_value = sample.diffuse_value + sample.glossy_value;
        evaluation.diffuse_value = evaluation.glossy_value = evaluation.diffuse_value + evaluation.glossy_value;
        sample.diffuse_event = evaluation.diffuse_event = path.diffuseType;
        sample.glossy_event = evaluation.glossy_event = path.specularType;
    } else {
        path.diffuseType = sample.diffuse_event;
        path.specularType = sample.glossy_event;
    }
    // A NaN would stay in the pixel's sum for good. Zeroing the pdf discards just the affected
    // half: the sample's ends the path below, the evaluation's skips the direct light.
    if (std::isnan(sample.pdf) || AnyNaN(sample.glossy_value) || AnyNaN(sample.diffuse_value)) sample.pdf = 0.0f;
    if (std::isnan(evaluation.pdf) || AnyNaN(evaluation.glossy_value) || AnyNaN(evaluation.diffuse_value))
        evaluation.pdf = 0.0f;

    if (evaluation.pdf > 0.0f && light.pdf > 0.0f) {
        // The weight shares the light between this sample and a hair sample that finds the same
        // light; a light without MIS keeps its full radiance. The throughputs used below are still
        // those before this bounce.
        const float w = kernel_math::PowerHeuristic(light.pdf, evaluation.pdf);
        light.radiance = light.radiance * (light.useMis ? w : 1.0f);
        const float3 d = evaluation.diffuse_value * light.radiance * path.throughputDiffuse * light.lobeWeights.x;
        const float3 s = evaluation.glossy_value * light.radiance * path.throughputSpecular * light.lobeWeights.y;
        path.radiance = path.radiance + ClampPair(pass, d, s, depth.indirect());
    }
    // Written as a negated comparison so that a NaN would fail it as well. lastPdf is still 0
    // here, so returning ends the path for the mega-kernel too.
    if (!(sample.pdf > 1e-5f)) return false;
    path.direction = normalize(sample.wi);
    path.throughputDiffuse = path.throughputDiffuse * sample.diffuse_value * closure.weight / sample.pdf;
    path.throughputSpecular = path.throughputSpecular * sample.glossy_value * closure.weight / sample.pdf;
    // A delta direction has no finite density, so a very large one stands in for it when the next
    // segment's light is evaluated.
    path.lastPdf = sample.delta ? 1e8f : sample.pdf;
    path.lastLightingSet = path.sg.lightingSet;
    if (path.lastPdf > 0.0f) path.confidence = path.confidence * std::min(1.0f, path.lastPdf);
    path.visibilityMask = 4u;
    depth.transmission_increase();
    // The side is chosen by where the new direction points relative to the shading normal, but the
    // offset follows the geometric normal. A curve hit gets no offset; the next trace is given
    // this hit's instance and primitive.
    const float3 n = dot(path.direction, path.sg.normal) > 0.0f ? path.sg.geometricNormal : -path.sg.geometricNormal;
    path.origin = path.hit.is_triangle() ? kernel_math::offset_ray(path.sg.position, n) : path.sg.position;
    return true;
}

void RunHairPath(const HairPass &pass, uint4 frame, const KernelCamera &camera) {
    const uint2 pixel = dispatch_id().xy();
    const uint2 resolution = dispatch_size().xy();
    const uint pixelIndex = pixel.y * resolution.x + pixel.x;
    // A pixel whose mask entry is 1 is skipped before anything is written, so its elements in the
    // four buffers keep their contents.
    if (pass.convergenceMask != nullptr && pixelIndex < pass.convergenceMask->size() &&
        pass.convergenceMask->data()[pixelIndex] == 1)
        return;
    const uint2 seeded = pixel + uint2{frame.y, frame.z};
    // The first sampler's index is shifted by 10 bits, which spaces successive frames 1024 apart:
    // frame 3 starts at 3072. The second takes the frame index as it is.
    HairPath path{pass.lcgSampler->init(seeded, frame.x << 10u, frame.w), pass.pathSampler->init(seeded, frame.x, frame.w)};
    path.pixelIndex = pixelIndex;
    const float3 f = pass.filter.Sample(path.s1.get2D());
    path.weight = f.z;
    // Pixel centre plus filter offset, over the resolution: pixel (10, 4) with offset (0.2, -0.1)
    // at 1920 x 1080 gives (10.7 / 1920, 4.4 / 1080).
    const float2 uv = (float2{static_cast<float>(pixel.x), static_cast<float>(pixel.y)} + float2{0.5f, 0.5f} +
                       float2{f.x, f.y}) /
                      float2{static_cast<float>(resolution.x), static_cast<float>(resolution.y)};
    if (pass.motionBlur) path.time = path.s0.get1D();
    path.s1.skip(2u); // not used: it keeps the order of sampler 1's dimensions
    // The pre-pass ends no camera path of its own: the camera's record of
    // this ray is the pass's alone.
    CameraPathState cameraPath;
    path.weight *= pass.motionBlur
                       ? pass.cameraModel->GenerateCameraRay(frame.x, resolution, camera, path.s0, uv, path.origin,
                                                             path.direction, path.time, cameraPath)
                       : pass.cameraModel->GenerateCameraRay(frame.x, resolution, camera, path.s0, uv, path.origin,
                                                             path.direction, cameraPath);
    // The clipping rules of the mega-kernel: the ray starts on the near
    // plane, and its first segment ends on the far one.
    const float t0 = NearPlaneDistance(camera, path.direction);
    path.origin = path.origin + path.direction * t0;
    path.tMin = 0.0f;

    // A path that uses up the limit is not cut off: lastPdf still holds the last bounce's density,
    // so the mega-kernel continues it from the stored ray.
    for (uint segment = 0; segment < kMaxHairSegments; ++segment) {
        const float end = segment == 0u ? CameraSegmentEnd(camera, path.direction, t0) : 1e12f;
        Ray ray = make_ray(path.origin, path.direction, path.tMin, end);
        path.tMin = 0.0f;
        path.hit = pass.motionBlur ? pass.rayTracer->TraceTemporal(pass.resource, ray, path.hit.inst, path.hit.prim,
                                                                    path.visibilityMask, path.time)
                                   : pass.rayTracer->Trace(pass.resource, ray, path.hit.inst, path.hit.prim,
                                                           path.visibilityMask);
        // Such a tracer may change the ray while tracing, so the path takes the ray back before
        // the scattered light and the shading use its origin and direction.
        if (pass.overwriteRay) {
            path.direction = ray_direction(ray);
            path.origin = ray_origin(ray);
        }
        // A negative second barycentric marks a curve among the surface hits.
        const bool curve = path.hit.hit_type == HitType::surface && path.hit.bary.y < 0.0f;
        if (!path.hit.miss() && curve) {
            if (!HairStep(pass, path, ray, camera, frame.x)) break;
            continue;
        }
        // Leaving the hair. A camera miss writes no "albedo" here: the
        // mega-kernel writes it at its own miss.
        if (path.hit.miss() && path.lastPdf > 0.0f) {
            path.radiance = path.radiance + ScatteredLight(pass, path, 1e13f);
            path.lastPdf = 0.0f;
        }
        break;
    }
    const bool touched = path.depthData.z > 0u;
    pass.buffers.radiance.data()[pixelIndex] = float4{path.radiance, touched ? 1.0f : 0.0f};
    const float3 t = path.lastPdf == 0.0f ? float3{0.0f} : path.throughputDiffuse + path.throughputSpecular;
    pass.buffers.continuation.data()[pixelIndex] = float4{t, path.lastPdf};
    // Without a hair bounce these two elements keep old contents, so a reader must check
    // radiance.w first.
    if (touched) {
        pass.buffers.direction.data()[pixelIndex] = path.direction;
        pass.buffers.origin.data()[pixelIndex] = path.origin;
    }
}

} // namespace

HairBSDFEntry FindHairBSDF(const DeviceResource *resource) {
    if (resource == nullptr || !resource->shading.bsdfs) return {};
    const Polymorphic<bsdf::BSDF> &table = *resource->shading.bsdfs;
    // The cast yields null for an empty position as well as for another BSDF, so both are passed
    // over. The index returned is the tag HairStep compares with.
    for (size_t i = 0; i < table.size(); ++i)
        if (const auto *hair = dynamic_cast<const bsdf::HairBSDF *>(table[i]))
            return {hair, static_cast<uint>(i)};
    return {};
}

std::shared_ptr<IntegratorImpl::PassShader> BuildHairKernel(const IntegratorImpl &integrator, Device &device,
                                                            const DeviceResource *resource,
                                                            const IntegratorOptions &options,
                                                            const HairPassBuffers &buffers) {
    // Released ahead of the checks, so that returning null also drops what an earlier build had
    // allocated.
    buffers.direction = Buffer<float3>{};
    buffers.origin = Buffer<float3>{};
    buffers.continuation = Buffer<float4>{};
    buffers.radiance = Buffer<float4>{};
    if (resource == nullptr || resource->geometry.curves.empty()) return nullptr;
    const HairBSDFEntry hair = FindHairBSDF(resource);
    if (hair.bsdf == nullptr) return nullptr;
    const uint2 resolution = integrator.Resolution();
    // Widened before the multiplication, so the pixel count is not computed in 32 bits.
    const size_t n = size_t{resolution.x} * resolution.y;
    buffers.direction = device.create_buffer<float3>(n);
    buffers.origin = device.create_buffer<float3>(n);
    buffers.continuation = device.create_buffer<float4>(n);
    buffers.radiance = device.create_buffer<float4>(n);

    AOVAccessor aovs{resource};
    HairAOVs slots{aovs.Find(AOVName(AOV_DEPTH)),  aovs.Find(kTangentAOV),      aovs.Find(kUvAOV),
                   aovs.Find(kBarycentricAOV),       aovs.Find(kRayDirectionAOV), aovs.Find(kFacingAOV),
                   aovs.Find(AOVName(AOV_ALBEDO)),   aovs.Find(AOVName(AOV_P)),   aovs.Find(AOVName(AOV_NORMAL))};
    const bool adaptive = options.adaptiveSampling;
    const LightSampler *lights = integrator.GetLightSampler();
    auto pass = std::make_shared<const HairPass>(HairPass{
        resource, integrator.GetLCGSampler(), integrator.GetPathSampler(), lights, integrator.GetCameraModel(),
        integrator.GetRayTracer(), integrator.GetMaterialHandler(), integrator.GetVisibilityTester(), hair.bsdf,
        hair.index, adaptive ? &integrator.ConvergenceMask() : nullptr, buffers, std::move(aovs),
        slots, options.motionBlur, lights != nullptr && lights->LightingAvailable(),
        integrator.GetRayTracer() != nullptr && integrator.GetRayTracer()->OverwriteRay(), options.glossyFilter,
        options.shadowBias, options.directClamp > 0.0f ? options.directClamp : kNoClamp,
        options.indirectClamp > 0.0f ? options.indirectClamp : kNoClamp,
        IntegratorImpl::ImportanceSampleFilter(options.filterType, options.filterSize)});
    // Decided once at build time, like the settings in the pass, so a kernel built without
    // instances stays idle until it is rebuilt.
    const bool empty = resource->geometry.accels.empty() || !resource->geometry.accels.front() ||
                       resource->geometry.accels.front()->size() == 0;
    // The kernel holds the pass by shared pointer, which keeps the frozen settings alive as long
    // as the shader; the components and buffers they point to are not owned.
    auto shader = device.compile<2>([pass, empty](uint4 frame, KernelCamera camera) {
        if (!empty) RunHairPath(*pass, frame, camera);
    });
    return std::make_shared<IntegratorImpl::PassShader>(std::move(shader));
}

} // namespace orvane
