// The primary-hit stage: per pixel, the camera model's ray through the
// position the pixel filter draws in the pixel (the frame's jitter under
// DLSS), at the sample's shutter time with motion blur, and its closest
// hit; through dielectrics (glass, smooth or rough, and the
// multiple-scattering dielectric) one sample of their BSDF at each hit
// carries the ray on, through as many hits as the path tracers' paths pass
// (the context's dielectricChainLimit), and the first other hit is the
// pixel's shaded hit; there the pixel's closure summary and one secondary
// ray, the mirror reflection of the ray about the shading normal, with its
// closest hit; and the distance to the first hit (GI shading writes it to
// "depth"). Surfaces with an opacity shader (cut-outs, partial opacity) are
// passed or stand by the path tracers' stochastic choice, along the camera
// chain and the mirror ray alike. Along every segment the ray
// walks the scene's media: where it scatters, a light sample there and the
// phase function's direction carry it on; at a subsurface medium's surface
// the BSDF's sample and the walker's walk do. The stage starts the pixel's
// camera path: the sample's weight, the chain's record and the model's
// record of the path wait in per-pixel buffers for GI shading, which ends
// it.

#include "Integrator/Internal/Integrators/AurenRT/AurenIntegrator.h"
#include "Integrator/Internal/Integrators/AurenRT/AurenStageContext.h"
#include "Integrator/Internal/Integrators/AurenRT/ClosureChoice.h"

#include "Integrator/Internal/BSDF/BSDF.h"
#include "Integrator/Internal/BSDF/SubsurfaceProfile.h"
#include "Integrator/Internal/BSDF/SurfaceSample.h"
#include "Integrator/Internal/CameraModel/CameraModel.h"
#include "Integrator/Internal/Kernels/Hit/ShadingRecord.h"
#include "Integrator/Internal/Kernels/Path/ClippingRange.h"
#include "Integrator/Internal/Kernels/Path/ComponentPathState.h"
#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"
#include "Integrator/Internal/RayTracer/RayTracer.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceWalker.h"
#include "Integrator/Internal/Volume/PhaseSampling.h"
#include "Integrator/Internal/Volume/VolumeHandler.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/ShadingMath.h"
#include "Scene/Camera.h"

#include <orvane/compute/Device.h>

#include <cmath>
#include <cstring>

namespace orvane {

using namespace compute;

namespace {

constexpr uint32_t kNoSkip = 0xFFFFFFFFu;
constexpr uint32_t kCameraMask = 1u;
// The camera model's numbers and the dielectric chain's: streams of their
// own, apart from the shading stages' (seed 0).
constexpr uint32_t kCameraSeed = 0xCA3u;
constexpr uint32_t kChainSeed = 0xC4A1u;

const CommittedHit kMiss{miss_instance, miss_instance, {0.0f, 0.0f}, HitType::miss, 0.0f};

void PrimaryHitThread(const AurenStageContext &ctx, uint32_t frame, const KernelCamera &camera, float2 jitter) {
    const uint2 p = dispatch_id().xy();
    const uint2 size = dispatch_size().xy();
    const uint32_t i = p.y * size.x + p.x;
    // The render's seed moves the stream (the generator's own index).
    SamplerState sampler = ctx.lcgSampler->init(p, frame + ctx.sampleSeed * 0x9E3779B9u, kCameraSeed);
    // The sample's place in the pixel: where the pixel filter puts it, as
    // the path tracers place theirs, so that the average over the samples
    // is filtered as theirs is; under DLSS, which wants one sub-pixel
    // offset for the whole frame, the sample's jitter.
    const float3 filter = ctx.coefficientInBeauty ? float3{jitter.x, jitter.y, 1.0f}
                                                  : ctx.pixelFilter.Sample(sampler.get2D());
    const float2 film = (float2{static_cast<float>(p.x) + 0.5f, static_cast<float>(p.y) + 0.5f} + filter.xy()) /
                        float2{static_cast<float>(size.x), static_cast<float>(size.y)};
    // The camera path's own record: the camera model's, the media it is
    // inside and the walker's, started here; the camera's travels on to GI
    // shading, which ends the path.
    ComponentPathState components;
    float3 origin{0.0f}, direction{0.0f};
    CameraChain chain{};
    if (ctx.motionBlur) chain.time = sampler.get1D();
    const float time = chain.time;
    chain.weight = filter.z * (ctx.motionBlur ? ctx.cameraModel->GenerateCameraRay(frame, size, camera, sampler, film,
                                                                                   origin, direction, time,
                                                                                   components.camera)
                                              : ctx.cameraModel->GenerateCameraRay(frame, size, camera, sampler, film,
                                                                                   origin, direction,
                                                                                   components.camera));
    if (ctx.volumes != nullptr) ctx.volumes->Initialize(components.volume);
    if (ctx.walker != nullptr) ctx.walker->InKernelInitialize(components.walker);
    // The ray starts on the near clipping plane, not at the lens, and ends
    // on the far one; its distances (the depth among them) are measured
    // from the lens.
    const float tMin = NearPlaneDistance(camera, direction);
    chain.cameraRay = make_ray(origin, direction, tMin, CameraSegmentEnd(camera, direction, 0.0f));
    Ray ray = chain.cameraRay;
    CommittedHit hit = kMiss;
    SamplerState pmj = ctx.pmjSampler->init(p, frame, kChainSeed);
    // The chain draws from the generator's permuted pairs only. Its first
    // pairs take the raw sample index in every one of their point sets, so
    // that the k-th pair's points over a pixel's samples follow the first
    // pair's: a surface that chooses reflection or refraction by the first
    // number of one pair a hit (the gem) would choose alike at every hit of
    // a sample, and its pixels settle on values 20 per cent off.
    pmj.skip(kPmj02FirstPermutedDimension - kPmj02FirstDimension);
    CommittedHit secondaryHit = kMiss;
    SubsurfaceProfile profile{};
    uint32_t skipInstance = kNoSkip, skipPrimitive = kNoSkip;
    uint32_t cutOuts = 0;
    uint32_t scatters = 0;
    // The first hit the camera ray does not pass by opacity is its first
    // hit: its distance from the lens, what the surfaces passed add to it.
    bool traced = false, onCameraRay = true;
    float cutAway = 0.0f;
    // The numbers the chain's closures are filled with (ClosureChoice.h).
    const float2 uClosure = ClosureChoice(ctx, p, frame, ClosureChoiceHit::Primary);
    // A sample of weight 0 (the lens blocked it) sees nothing.
    while (chain.weight > 0.0f) {
        if (profile.active && ctx.walker != nullptr) {
            // Inside a subsurface medium: the walk finds where the ray
            // leaves it; the light its own light samples find is added, and
            // lights its exit ray meets are not.
            float3 o = ray_origin(ray), d = ray_direction(ray), w{1.0f}, e{0.0f};
            hit = WalkSubsurface(ctx, sampler, profile, o, d, chain.throughput, w, e, components.walker, time);
            chain.seen = chain.seen + chain.throughput * e;
            chain.throughput = chain.throughput * w;
            ray = make_ray(o, d);
            chain.lightsPdf = 0.0f;
            onCameraRay = false;
        } else {
            VolumeSample medium{};
            hit = TraceSegment(ctx, ray, skipInstance, skipPrimitive, kCameraMask, uint4{0u}, components.volume,
                               sampler, medium, time);
            if (!traced) chain.firstDistance = hit.miss() ? 0.0f : cutAway + hit.committed_ray_t;
            traced = true;
            chain.seen = chain.seen + chain.throughput * medium.emission;
            if (medium.scattered) {
                // The path scatters in a medium short of the surface: the
                // light sampled there, then on along the phase function, up
                // to the bounce limit (as a path tracer's medium bounce).
                // The lights passed before the scatter point count first,
                // as those before a surface do; the light sampled there
                // shares the scatter point's light with the lights the drawn
                // direction meets, so the limit ends the chain where it
                // arrives, before either.
                const float3 d = ray_direction(ray);
                const float reached = medium.ScatterDistance(ray_origin(ray), d);
                chain.seen = chain.seen + chain.throughput * LightsSeen(ctx, ray, reached, false, chain.lightsPdf);
                if (scatters >= ctx.depthLimit) {
                    chain.throughput = float3{0.0f};
                    hit = kMiss;
                    break;
                }
                ++scatters;
                onCameraRay = false;
                chain.seen = chain.seen + chain.throughput * InScatteredLight(ctx, medium, d, uint4{0u}, sampler, time);
                chain.throughput = chain.throughput * medium.weight;
                const PhaseSample next = SamplePhaseDirection(medium, d, sampler);
                ray = make_ray(medium.position, next.direction);
                skipInstance = kNoSkip;
                skipPrimitive = kNoSkip;
                chain.lightsPdf = next.pdf;
                continue;
            }
        }
        if (hit.miss()) break;
        skipInstance = hit.inst;
        skipPrimitive = hit.prim;
        ShaderGlobals sg{SHADER_GLOBAL_SURFACE};
        uint32_t materialIndex = 0;
        FillShading(ctx, sg, hit, materialIndex, ray, uint4{0u}, 0u, 0u, time);
        // A cut-out or a partly opaque surface is passed or stands as the
        // path tracers choose (a walk's exit always stands); the lights
        // before it count first, and the ray goes on past it unturned.
        float3 opacityWeight{1.0f};
        const bool cutOut = !profile.active && PassesThroughSurface(ctx, materialIndex, sg, sampler, opacityWeight);
        if (cutOut) {
            chain.seen =
                chain.seen + chain.throughput * LightsSeen(ctx, ray, hit.committed_ray_t, false, chain.lightsPdf);
            chain.throughput = chain.throughput * opacityWeight;
            ray = make_ray(kernel_math::offset_ray(sg.position, -sg.geometricNormal), ray_direction(ray));
            if (onCameraRay) {
                traced = false;
                cutAway = length(ray_origin(ray) - ray_origin(chain.cameraRay));
                ray = make_ray(ray_origin(ray), ray_direction(ray), 0.0f,
                               CameraSegmentEnd(camera, ray_direction(ray), cutAway));
            }
            if (++cutOuts > kCutOutLimit) {
                chain.throughput = float3{0.0f};
                hit = kMiss;
                break;
            }
            continue;
        }
        chain.throughput = chain.throughput * opacityWeight;
        if (any(isnan(chain.throughput))) {
            chain.throughput = float3{0.0f};
            hit = kMiss;
            break;
        }
        SurfaceClosure closure{};
        closure.weight = 1.0f;
        const uint32_t bsdfId = ctx.materials->FillSurfaceClosure(uClosure, sg, materialIndex, &closure);
        ctx.cameraModel->SurfaceEvent(sg, closure, components.camera);
        const bsdf::BSDF *bsdf =
            ctx.resource->shading.bsdfs ? (*ctx.resource->shading.bsdfs)[bsdfId] : nullptr;
        // Dielectrics (a layered surface's transmission, the multiple-
        // scattering dielectric), and with a walker the surfaces of
        // subsurface media (and the walk's exit), are passed by a BSDF
        // sample: the probes hold light arriving at surfaces, not light
        // walking inside them.
        const bool transmits = Refracts(closure, bsdfId);
        const bool walks = ctx.walker != nullptr && (closure.specularBaseSubsurface.z > 0.0f || profile.active);
        if ((transmits || walks) && bsdf != nullptr && chain.passed < ctx.dielectricChainLimit) {
            // The BSDF chooses reflection, refraction or a walk's entry or
            // exit, and the ray goes on; the light it meets on the way
            // counts in full, as nothing samples lights at these hits.
            SurfaceClosure transformed = closure;
            bsdf->TransformClosure(&sg, &transformed);
            const float3 d = ray_direction(ray);
            const bool inside = profile.active;
            const SurfaceSample S = bsdf->SampleClosure(pmj, sampler, -d, &transformed, &sg, profile, false);
            chain.seen =
                chain.seen + chain.throughput * LightsSeen(ctx, ray, hit.committed_ray_t, false, chain.lightsPdf);
            if (!inside && !any(isnan(transformed.emission)))
                chain.seen = chain.seen + chain.throughput * transformed.emission;
            const float3 value = (S.diffuse_value + S.glossy_value) * transformed.weight;
            if (!(S.pdf > 0.0f) || any(isnan(value)) || std::isnan(S.pdf)) {
                chain.throughput = float3{0.0f};
                hit = kMiss;
                break;
            }
            chain.throughput = chain.throughput * value / S.pdf;
            if (chain.passed == 0u)
                chain.specularPath = any(S.glossy_value > 0.0f) && !any(S.diffuse_value > 0.0f) ? 1u : 0u;
            ++chain.passed;
            const float3 next = normalize(S.wi);
            const float3 side = dot(next, sg.geometricNormal) > 0.0f ? sg.geometricNormal : -sg.geometricNormal;
            const float3 from = S.position_moved ? S.new_position : sg.position;
            ray = make_ray(kernel_math::offset_ray(from, side), next);
            chain.lightsPdf = kCameraRayPdf;
            onCameraRay = false;
            continue;
        }
        PixelClosure pc{};
        pc.base = closure.baseColor;
        pc.metallic = std::max(closure.specularColor.x, std::max(closure.specularColor.y, closure.specularColor.z));
        pc.specular = closure.reflectionColor;
        pc.roughness = SpecularLobeOf(closure, bsdfId).roughness;
        pc.normal = closure.normal;
        pc.bsdf = bsdfId;
        pc.facing = sg.geometricNormal;
        ctx.pixelClosures[i] = pc;

        const float3 d = ray_direction(ray);
        const float3 n = sg.normal;
        const float3 reflected = d - 2.0f * dot(n, d) * n;
        // The mirror ray passes cut-outs as the camera ray does.
        Ray secondary = make_ray(kernel_math::offset_ray(sg.position, sg.geometricNormal), reflected);
        secondaryHit =
            TraceThroughCutOuts(ctx, secondary, hit.inst, hit.prim, kCameraMask, time, sampler, chain.secondaryWeight);
        ctx.secondaryRays[i] = secondary;
        break;
    }
    // The camera path's walks teach a guided walker nothing: no light is
    // sampled after them on this path (the training paths' walks teach it).
    if (ctx.walker != nullptr) ctx.walker->InKernelFinalize(components.walker);
    ctx.primaryHits[i] = hit;
    ctx.primaryRays[i] = ray;
    ctx.secondaryHits[i] = secondaryHit;
    ctx.cameraChains[i] = chain;
    if (ctx.cameraPaths != nullptr)
        std::memcpy(ctx.cameraPaths + size_t{i} * ctx.cameraPathBytes, components.camera.bytes, ctx.cameraPathBytes);
}

} // namespace

void AurenIntegrator::CompilePrimaryHit(Device *device, const DeviceResource *, const IntegratorOptions &) {
    primaryHitShader = device->compile<2>([ctx = context](uint32_t frame, KernelCamera camera, float2 jitter) {
        PrimaryHitThread(*ctx, frame, camera, jitter);
    });
}

} // namespace orvane
