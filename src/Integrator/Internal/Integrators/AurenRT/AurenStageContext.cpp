/*
 * Shades hits, traces rays and gathers light for the stage kernels, mostly from one read-only
 * AurenStageContext handed to each function. ShadeHit fills a HitShading, which the direct light
 * estimate, the two Gaussian lobes and the probe sampling then read, so it has to run before them.
 * The small tracing and visibility wrappers choose the timed call when motion blur is on, and
 * leave media out when the context has no volume handler. The context's constructor sets up only
 * what follows from the resource and the size; components such as the material handler, light
 * sampler and ray tracer must be in place before a function that uses them runs.
 */
#include "Integrator/Internal/Integrators/AurenRT/AurenStageContext.h"

#include "Integrator/Internal/BSDF/BSDF.h"
#include "Integrator/Internal/BSDF/ClosureTransform.h"
#include "Integrator/Internal/BSDF/Fresnel.h"
#include "Integrator/Internal/BSDF/StandardSurfaceBSDFLobes.h"
#include "Integrator/Internal/BSDF/SubsurfaceProfile.h"
#include "Integrator/Internal/BSDF/SurfaceSample.h"
#include "Integrator/Internal/Kernels/Hit/ShadingRecord.h"
#include "Integrator/Internal/Kernels/Path/CameraRaySplats.h"
#include "Integrator/Internal/Kernels/Path/NextBounce.h"
#include "Integrator/Internal/Kernels/Path/StochasticOpacity.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"
#include "Integrator/Internal/RayTracer/RayTracer.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceWalker.h"
#include "Integrator/Internal/VisibilityTester/VisibilityTester.h"
#include "Integrator/Internal/Volume/PhaseSampling.h"
#include "Integrator/Internal/Volume/VolumeHandler.h"
#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/LightSample.h"
#include "Internal/Records/LightShape.h"
#include "Internal/Utility/ShadingMath.h"

#include <algorithm>

namespace orvane {

using namespace compute;

namespace {

// Geometry flag: the object receives no shadow rays.
constexpr uint32_t kNoShadowReceiverFlag = 32u;
constexpr float kInvPi = 0.31830987f;
// The clamped cosine as a spherical Gaussian about the normal: the usual
// sharpness, and the amplitude that makes its integral over the hemisphere
// pi, lambda / (2 (1 - e^-lambda)), so that a surface under even light
// reflects its albedo (the least-squares amplitude 1.17 integrates to
// 3.038 there and darkens every probe term by 3.3 %).
constexpr float kDiffuseLobeSharpness = 2.133f;
// For 2.133, e^-2.133 is about 0.1185, so 2.133 / (2 x 0.8815) gives 1.2098. Changing the
// sharpness means working out this number again.
constexpr float kDiffuseLobeAmplitude = 1.2098439f;

// What the layer under the coat reflects at normal incidence (SpecularLobeOf).
float3 SpecularLayerColor(const SurfaceClosure &closure, uint32_t bsdfId) noexcept {
    // The test is written as "not greater", so a NaN reflection colour takes this path too. Above
    // the switch the V-Ray-style material falls through to the general formula below.
    if (bsdfId == BSDF_VRAY_MATERIAL && !(closure.reflectionColor.x > bsdf::kVRayFresnelSwitch))
        return bsdf::VRayPlainReflectionColor(closure.specularColor, closure.baseColor,
                                              closure.specularBaseSubsurface.x, closure.metalnessTransmissionSheen.x);
    // Reflectance at normal incidence against air: an index of 1.5 gives f = 0.5 / 2.5 = 0.2 and a
    // reflectance of 0.04, while an index of 1 reflects nothing.
    const float ior = closure.specularIOR;
    const float f = (ior - 1.0f) / (ior + 1.0f);
    const float reflectance = f * f;
    // This material's reflection stays grey: the specular colour, specular weight and metalness
    // are not applied to it.
    if (bsdfId == BSDF_MULTISCATTER_DIELECTRIC) return float3{reflectance};
    const float3 dielectric = (reflectance * closure.specularBaseSubsurface.x) * closure.specularColor;
    // Metalness 0 keeps the tinted dielectric reflection, 1 gives the base colour, and values
    // between blend the two linearly.
    return lerp(dielectric, closure.baseColor, closure.metalnessTransmissionSheen.x);
}

// ShadeHit's word that it shades a refracting surface of the material as a
// surface: once a render for each material. Out of line, off ShadeHit's
// path (inlined, it made every call of ShadeHit 13 instructions longer).
[[gnu::cold, gnu::noinline]] void SayRefractionUnseen(const AurenStageContext &context, uint32_t materialIndex) {
    // An index past the name table has no flag either, so nothing is said for it.
    if (materialIndex >= context.materialNames.size()) return;
    // The flag array has one entry per name, so the check above bounds this access as well. The
    // flags can change through a const context because the owning pointer does not pass its
    // constness on. Relaxed order is enough: the flag guards no other data.
    std::atomic<bool> &said = context.refractionSaid[materialIndex];
    // The plain read keeps the pixels after the first off the exchange.
    if (said.load(std::memory_order_relaxed) || said.exchange(true, std::memory_order_relaxed)) return;
    logger::warning("GI caching (integrator 4): the material \"{}\" refracts along camera rays only: where a mirror "
                    "ray meets it (in the reflections of smooth surfaces) and past {} refracting hits of a camera ray, "
                    "it shows its reflection alone, without the light it lets through",
                    context.materialNames[materialIndex], context.dielectricChainLimit);
}

} // namespace

// The shading table keeps the address of the resource's geometry, so the resource has to outlive
// the context. With a null resource the grid keeps its default and there are no names and no
// flags.
AurenStageContext::AurenStageContext(const DeviceResource *r, uint32_t w, uint32_t h)
    : resource{r}, aov{r}, shadingTable{r ? &r->geometry : nullptr}, opacityMaterials{r}, width{w}, height{h} {
    beauty = aov.Find("beauty");
    depth = aov.Find("depth");
    splats = CameraRaySplats::Create(r);
    albedo = aov.Find("albedo");
    diffuseIndirect = aov.Find("diffuse indirect");
    specularIndirect = aov.Find("specular indirect");
    background = aov.Find("background");
    if (r != nullptr) grid = ProbeGrid::FromBox(r->geometry.sceneLower, r->geometry.sceneUpper);
    if (r != nullptr)
        for (const auto &[name, index] : r->shading.materialIndices) {
            // The indices may come in any order, so the table grows as needed: index 4 met first
            // makes five entries, and any index that never turns up keeps an empty name.
            if (materialNames.size() <= index) materialNames.resize(size_t{index} + 1u);
            materialNames[index] = name;
        }
    // Allocated only once the name table has its final size, since both are read with the same
    // index. The entries are value-initialised, so each material starts as not yet reported.
    refractionSaid = std::make_unique<std::atomic<bool>[]>(materialNames.size());
}

// Two ways to write a sample. With coefficientInBeauty the value and alpha replace what the pixel
// held and the weight is not used here; otherwise both are scaled by the weight and added, so a
// value of 2 at weight 0.25 contributes 0.5.
void WriteSampleAOV(const AurenStageContext &context, const AOVAccessor::Slot &slot, uint32_t pixel,
                    const float3 &value, float alpha, float weight) {
    if (context.coefficientInBeauty) context.aov.SetValue(slot, pixel, float4{value.x, value.y, value.z, alpha});
    else context.aov.AddValue(slot, pixel, value * weight, alpha * weight);
}

// Needed only where samples replace the pixel, so that one which writes nothing does not leave the
// previous picture standing. Where samples add up, clearing would throw the earlier ones away, so
// nothing happens.
void ClearSampleAOV(const AurenStageContext &context, const AOVAccessor::Slot &slot, uint32_t pixel) {
    if (context.coefficientInBeauty) context.aov.SetValue(slot, pixel, float4{0.0f});
}

// Folds coat and underlying layer into one lobe, for callers that can afford a single Gaussian. It
// has to see the closure before TransformClosure, as ShadeHit arranges.
SpecularLobeParameters SpecularLobeOf(const SurfaceClosure &closure, uint32_t bsdfId) noexcept {
    const float3 beneath = SpecularLayerColor(closure, bsdfId);
    // Without a coat (zero, negative or NaN) the layer beneath is the whole lobe, with its own
    // roughness.
    if (!(closure.coat > 0.0f)) return {beneath, closure.specularRoughness};
    // A coat over a surface that reflects nothing else is all the lobe is.
    const float coat = std::min(closure.coat, 1.0f) * bsdf::SchlickR0FromEta(bsdf::kCoatIOR);
    // The layer beneath counts by its mean channel, dimmed by what the coat reflects. If the coat
    // reflects 0.04 over a grey 0.04, below is 0.96 x 0.04 = 0.0384 and the lobe's colour is
    // 0.0784.
    const float below = (1.0f - coat) * (beneath.x + beneath.y + beneath.z) / 3.0f;
    // Roughness averaged by reflected energy. With those numbers, a coat of roughness 0 over a
    // layer of 0.5 gives 0.0192 / 0.0784, about 0.245.
    const float roughness = (coat * closure.coatRoughness + below * closure.specularRoughness) / (coat + below);
    return {float3{coat} + (1.0f - coat) * beneath, roughness};
}

// Writes sg and materialIndex for a hit. The time matters only with motion blur; both calls ask
// for the full record and share the context's prepared shading table.
void FillShading(const AurenStageContext &context, ShaderGlobals &sg, const CommittedHit &hit,
                 uint32_t &materialIndex, const Ray &ray, const uint4 &depthRecord, uint32_t rayType, uint32_t frame,
                 float time) {
    if (context.motionBlur)
        FillShaderGlobal(context.resource, sg, hit, materialIndex, ray, depthRecord, rayType, frame, time,
                         kRecordAll, &context.shadingTable);
    else
        FillShaderGlobal(context.resource, sg, hit, materialIndex, ray, depthRecord, rayType, frame, kRecordAll,
                         &context.shadingTable);
}

// The order of the steps matters: the shading globals give the material index, the material fills
// the closure and names its BSDF, and only then can the lobes be read. The closure left in out is
// the transformed one, ready for evaluation and sampling.
void ShadeHit(const AurenStageContext &context, const CommittedHit &hit, const Ray &ray, uint4 depthRecord,
              uint32_t rayType, uint32_t frame, float2 u, float time, HitShading &out) {
    out.sg = ShaderGlobals{SHADER_GLOBAL_SURFACE};
    FillShading(context, out.sg, hit, out.materialIndex, ray, depthRecord, rayType, frame, time);
    out.closure = SurfaceClosure{};
    out.closure.weight = 1.0f;
    out.bsdfId = context.materials->FillSurfaceClosure(u, out.sg, out.materialIndex, &out.closure);
    // Asked before the transform below, while the closure still holds the material's own
    // parameters.
    if (Refracts(out.closure, out.bsdfId)) SayRefractionUnseen(context, out.materialIndex);
    // The specular lobe uses the material's own parameters, which the
    // transform rewrites into lobe weights; the diffuse lobe the diffuse
    // weight the transform makes of them. (The base colour alone is not
    // what the surface reflects: a lambert closure holds its colour scaled
    // to a largest channel of 1 and the scale as its base weight, and a
    // standard surface's base weight and layers dim it.)
    const SpecularLobeParameters specular = SpecularLobeOf(out.closure, out.bsdfId);
    out.specularColor = specular.color;
    out.normal = out.closure.normal;
    out.roughness = specular.roughness;
    // Without a BSDF table the pointer stays null and the closure untransformed;
    // EstimateDirectLighting then returns black, while SampledProbeLighting must not be called
    // with such a hit.
    out.bsdf = context.resource->shading.bsdfs ? (*context.resource->shading.bsdfs)[out.bsdfId] : nullptr;
    if (out.bsdf != nullptr) out.bsdf->TransformClosure(&out.sg, &out.closure);
    out.diffuseAlbedo = out.closure.baseColor;
}

// Starts the ray on the side of the surface it leaves by, so that light arriving from behind a
// transmitting surface is not blocked by that surface itself.
float3 ShadowRayOrigin(const AurenStageContext &context, const ShaderGlobals &sg, const CommittedHit &committed,
                       const float3 &direction) {
    // A direction exactly in the surface plane counts as the front side.
    const float s = dot(direction, sg.geometricNormal) < 0.0f ? -1.0f : 1.0f;
    const float3 nl = sg.geometricNormal * s;
    // Procedural hits skip the shadow bias and get only the offset that offset_ray applies.
    const float3 origin = committed.is_procedural() ? sg.position : sg.position + nl * context.shadowBias;
    return kernel_math::offset_ray(origin, nl);
}

// Averages four light samples, each weighted by the BSDF, surface visibility and media. The
// direction d points towards the hit, hence -d in the evaluation.
float3 EstimateDirectLighting(const AurenStageContext &context, HitShading &hit, const float3 &d,
                              const CommittedHit &committed, SamplerState &lcg, SamplerState &pmj,
                              bool recordResults, float time, bool afterSpecular) {
    float3 direct{0.0f};
    if (context.lightingAvailable && hit.bsdf != nullptr) {
        const ShaderGlobals &sg = hit.sg;
        const uint4 depthRecord{0u};
        for (int sample = 0; sample < 4; ++sample) {
            LightSample ls{};
            float selectionPdf = 0.0f;
            // The sampler calls must keep their order: each draw advances the shared state, so
            // moving one changes the random numbers of all that follow.
            const uint32_t index = context.lightSampler->SampleLightIndex(sg, lcg, pmj, selectionPdf);
            context.lightSampler->SampleLightEmission(context.resource, index, ls, sg, pmj, lcg);
            ls.transmittance = float3{1.0f};
            // A light the selection cannot carry (probability 0) is no sample.
            if (!(ls.pdf > 0.0f && selectionPdf > 0.0f)) continue;
            const SubsurfaceProfile profile{};
            const SurfaceEvaluation eval = hit.bsdf->EvaluateClosure(&hit.closure, ls.direction, -d, profile, &sg);
            // Divides by the joint probability of picking the light and this point on it: 0.5 and
            // 0.25 multiply the radiance by 8. The test above keeps the divisor positive.
            ls.radiance = ls.radiance / (ls.pdf * selectionPdf);
            const float3 origin = ShadowRayOrigin(context, sg, committed, ls.direction);
            // A surface flagged to receive no shadows skips only the surface test; media still dim
            // its light below.
            if ((sg.objectFlags & kNoShadowReceiverFlag) == 0u)
                ls.transmittance = SurfaceVisibility(context, origin, ls.direction, ls.distance, depthRecord,
                                                     committed.inst, committed.prim, lcg, time);
            ls.transmittance =
                ls.transmittance * MediaTransmittance(context, origin, ls.direction, ls.distance, lcg);
            const float3 &t = ls.transmittance;
            if (t.x <= 0.0f && t.y <= 0.0f && t.z <= 0.0f) {
                ls.pdf = 0.0f;
                continue;
            }
            ls.radiance = ls.radiance * t;
            // After a specular bounce the diffuse part takes the light's second lobe weight
            // instead of the first; the glossy part uses the second in both cases.
            const float diffuseShare = afterSpecular ? ls.lobeWeights.y : ls.lobeWeights.x;
            direct = direct +
                     ls.radiance * (eval.diffuse_value * diffuseShare + eval.glossy_value * ls.lobeWeights.y);
            // Reached only by samples that still carry light, and after visibility has been
            // multiplied in, so the light sampler is given the radiance that really arrives.
            if (recordResults) context.lightSampler->RecordSampleResult(sg, ls, 1.0f, lcg);
        }
    }
    // The average of four, discarded samples included.
    return direct * 0.25f;
}

// Sums the lights met along a ray up to tHit, or black when pdf is not positive. The pdf is
// compared exactly with kCameraRayPdf, so a caller that wants the camera's view of the lights must
// pass that very constant.
float3 LightsSeen(const AurenStageContext &context, const Ray &ray, float tHit, bool background, float pdf) {
    if (!context.lightingAvailable || context.lightSampler == nullptr || !(pdf > 0.0f)) return float3{0.0f};
    float3 seen{0.0f};
    const auto add = [&seen](const float3 &diffuse, const float3 &, uint32_t) { seen = seen + diffuse; };
    const ShaderGlobals origin{};
    // The rays no light sample competes with see the lights as the camera
    // does; those a medium scattered see them as from a bounce.
    const bool asTheCamera = !background && pdf == kCameraRayPdf;
    context.lightSampler->EvaluateScatterLight(origin, context.resource, ray_origin(ray), ray_direction(ray), tHit,
                                               pdf, add, 0u, 0u, background, asTheCamera);
    return seen;
}

// Counterpart of LightsSeen for a mirror ray: it keeps the specular share of each light instead of
// the diffuse one, and takes the lighting set from the surface that reflects.
float3 LightsMirrored(const AurenStageContext &context, const ShaderGlobals &sg, const Ray &ray, float tHit) {
    if (!context.lightingAvailable || context.lightSampler == nullptr) return float3{0.0f};
    float3 seen{0.0f};
    const auto add = [&seen](const float3 &, const float3 &specular, uint32_t) { seen = seen + specular; };
    context.lightSampler->EvaluateScatterLight(sg, context.resource, ray_origin(ray), ray_direction(ray), tHit,
                                               kDeltaPdf, add, sg.lightingSet, 0u, false, false);
    return seen;
}

// Without volumes this is a plain TraceClosest, and volume and medium are left as the caller set
// them, so medium must already say that nothing scattered.
CommittedHit TraceSegment(const AurenStageContext &context, const Ray &ray, uint32_t skipInstance,
                          uint32_t skipPrimitive, uint32_t mask, const uint4 &depthRecord, RayVolumeState &volume,
                          SamplerState &sampler, VolumeSample &medium, float time) {
    if (context.volumes == nullptr) return TraceClosest(context, ray, skipInstance, skipPrimitive, mask, time);
    // Through media the geometry stands as it is, as in the path tracers.
    Ray traced = ray;
    return context.rayTracer->TraceVolumetric(context.resource, traced, skipInstance, skipPrimitive, mask,
                                              depthRecord, context.volumes, volume, sampler, medium);
}

CommittedHit TraceClosest(const AurenStageContext &context, const Ray &ray, uint32_t skipInstance,
                          uint32_t skipPrimitive, uint32_t mask, float time) {
    // The tracer gets a copy, so the caller's ray stays unchanged.
    Ray traced = ray;
    if (context.motionBlur)
        return context.rayTracer->TraceTemporal(context.resource, traced, skipInstance, skipPrimitive, mask, time);
    return context.rayTracer->Trace(context.resource, traced, skipInstance, skipPrimitive, mask);
}

// Sets weight rather than multiplying into it; callers apply it to their own throughput. A
// material without opacity draws no random numbers.
bool PassesThroughSurface(const AurenStageContext &context, uint32_t materialIndex, const ShaderGlobals &sg,
                          SamplerState &sampler, float3 &weight) {
    weight = float3{1.0f};
    if (!context.opacityMaterials.Has(materialIndex)) return false;
    const float2 u = sampler.get2D();
    const float3 opacity = clamp(context.materials->EvaluateOpacity(materialIndex, sg, u), 0.0f, 1.0f);
    // The opacity was clamped to 0..1 first so that the choice made with u.y works on a valid
    // range.
    return PassesThroughOpacity(opacity, u.y, weight);
}

// Follows the ray through cut-outs to the first surface that stops it. The ray is moved along, so
// the returned hit distance counts from the ray's new origin, and weight is multiplied into, so
// the caller must initialise it.
CommittedHit TraceThroughCutOuts(const AurenStageContext &context, Ray &ray, uint32_t skipInstance,
                                 uint32_t skipPrimitive, uint32_t mask, float time, SamplerState &sampler,
                                 float3 &weight) {
    CommittedHit hit = TraceClosest(context, ray, skipInstance, skipPrimitive, mask, time);
    if (!context.opacityMaterials.Any()) return hit;
    // Bounds the loop at kCutOutLimit + 1 traces in all. The hit found after the last allowed pass
    // is returned without an opacity test and so stands as solid.
    for (uint32_t passed = 0; passed < kCutOutLimit && !hit.miss(); ++passed) {
        ShaderGlobals sg{SHADER_GLOBAL_SURFACE};
        uint32_t materialIndex = 0;
        FillShading(context, sg, hit, materialIndex, ray, uint4{0u}, 0u, 0u, time);
        float3 w{1.0f};
        const bool passes = PassesThroughSurface(context, materialIndex, sg, sampler, w);
        // Applied even when the surface stops the ray, since the opacity test can return a weight
        // for that outcome too.
        weight = weight * w;
        if (!passes) break;
        const float3 d = ray_direction(ray);
        // Covers only stretches that end in a passed cut-out. Media before the returned hit are
        // left to the caller.
        weight = weight * MediaTransmittance(context, ray_origin(ray), d, hit.committed_ray_t, sampler);
        // The geometric normal faces the incoming ray: -Ng points past the
        // surface.
        ray = make_ray(kernel_math::offset_ray(sg.position, -sg.geometricNormal), d);
        // Skips the primitive just passed, in place of the one the caller named, so the ray does
        // not meet the same cut-out again.
        hit = TraceClosest(context, ray, hit.inst, hit.prim, mask, time);
    }
    return hit;
}

// Accounts for surfaces only; callers multiply in MediaTransmittance where media matter.
float3 SurfaceVisibility(const AurenStageContext &context, const float3 &origin, const float3 &direction,
                         float distance, const uint4 &depthRecord, uint32_t instance, uint32_t primitive,
                         SamplerState &sampler, float time) {
    if (context.motionBlur)
        return context.visibility->Visibility(origin, direction, distance, depthRecord, instance, primitive, time,
                                              sampler, context.rayTracer);
    return context.visibility->Visibility(origin, direction, distance, depthRecord, instance, primitive, sampler,
                                          context.rayTracer);
}

// The profile, origin, direction, weight, emission and path go by reference, so the walk can hand
// its results back through them along with the hit.
CommittedHit WalkSubsurface(const AurenStageContext &context, SamplerState &sampler, SubsurfaceProfile &profile,
                            float3 &origin, float3 &direction, const float3 &throughput, float3 &weight,
                            float3 &emission, WalkerPathState &path, float time) {
    if (context.motionBlur)
        return context.walker->RandomWalk(time, context.resource, context.lightSampler, sampler, context.rayTracer,
                                          context.visibility, profile, origin, direction, throughput, weight,
                                          emission, path);
    return context.walker->RandomWalk(context.resource, context.lightSampler, sampler, context.rayTracer,
                                      context.visibility, profile, origin, direction, throughput, weight, emission,
                                      path);
}

// With no volumes the answer is 1, so callers can multiply it in unconditionally.
float3 MediaTransmittance(const AurenStageContext &context, const float3 &origin, const float3 &direction,
                          float distance, SamplerState &sampler) {
    if (context.volumes == nullptr) return float3{1.0f};
    // The handler writes the media's shading positions here.
    ShaderGlobals scratch{SHADER_GLOBAL_VOLUME};
    return context.volumes->Visibility(origin, direction, scratch, distance, sampler);
}

// One light sample at a scatter point inside a medium, dimmed by surfaces and by media on the way
// to the light.
float3 InScatteredLight(const AurenStageContext &context, const VolumeSample &medium, const float3 &direction,
                        const uint4 &depthRecord, SamplerState &sampler, float time) {
    if (!context.lightingAvailable || context.volumes == nullptr) return float3{0.0f};
    const LightSample ls = context.volumes->SampleVolumeLighting(context.resource, sampler, context.lightSampler,
                                                                 medium.position, direction, medium.Closure(), true);
    // A sample without probability, or a medium without a positive light denominator, gives black
    // before any shadow ray is traced.
    if (!(ls.pdf > 0.0f && medium.lightDenominator > 0.0f)) return float3{0.0f};
    // The shadow ray starts at the scatter point, which no surface holds.
    const float3 surfaces = SurfaceVisibility(context, medium.position, ls.direction, ls.distance, depthRecord,
                                              miss_instance, miss_instance, sampler, time);
    const float3 media = MediaTransmittance(context, medium.position, ls.direction, ls.distance, sampler);
    return InScatteredSample(medium, ls, direction, surfaces, media);
}

// With the amplitude's integral of pi, an albedo of 0.5 under even radiance 1 gives 0.5 x (1 / pi)
// x pi = 0.5.
SphericalGaussian DiffuseLobe(const HitShading &hit) noexcept {
    SphericalGaussian D;
    D.axis = hit.normal;
    D.color = hit.diffuseAlbedo * kInvPi;
    D.lambda = kDiffuseLobeSharpness;
    D.alpha = kDiffuseLobeAmplitude;
    return D;
}

SphericalGaussian SpecularLobe(const HitShading &hit, const float3 &d, float maxLambda) noexcept {
    const float3 n = hit.normal;
    SphericalGaussian S;
    // Mirrors the incoming direction about the normal: d = (0, 0, -1) with n = (0, 0, 1) gives (0,
    // 0, 1).
    S.axis = d - 2.0f * dot(d, n) * n;
    // The floor of 0.01 makes roughness 0.1 and anything smoother share one lobe, and keeps the
    // divisions below finite. Roughness 0.5 gives a = 0.25, amplitude 1.27 and sharpness 8.
    const float a = std::clamp(hit.roughness * hit.roughness, 0.01f, 1.0f);
    S.alpha = kInvPi / a;
    S.lambda = 2.0f / a;
    // Turns the sharpness about the half vector into one about the reflected direction. That 8
    // becomes 2 seen head-on and 20 at a cosine of 0.1; the small floor avoids dividing by zero at
    // grazing angles.
    S.lambda = S.lambda / (4.0f * std::max(dot(n, -d), 0.0001f));
    // The cap stops grazing views from making the lobe arbitrarily narrow.
    S.lambda = std::min(S.lambda, maxLambda);
    S.color = hit.specularColor;
    return S;
}

// Adds the light that arrives from other surfaces: it samples the BSDF and asks the probes for
// radiance, but only for the part of each direction that geometry blocks. EstimateDirectLighting
// covers the open part, so light is not counted twice.
float3 SampledProbeLighting(const AurenStageContext &context, const HitShading &hit, const float3 &d,
                            const CommittedHit &committed, SamplerState &lcg, SamplerState &pmj, float time) {
    float3 sum{0.0f};
    for (int k = 0; k < kProbeLightingSamples; ++k) {
        SubsurfaceProfile profile{};
        const SurfaceSample s = hit.bsdf->SampleClosure(pmj, lcg, -d, &hit.closure, &hit.sg, profile, false);
        const float3 value = (s.diffuse_value + s.glossy_value) * hit.closure.weight;
        // A failed sample adds nothing; it still counts in the average.
        if (!(s.pdf > 0.0f) || any(isnan(value))) continue;
        const float3 wi = normalize(s.wi);
        // What the hit sees of the lights along wi is the light samples'.
        const float3 open =
            (hit.sg.objectFlags & kNoShadowReceiverFlag) != 0u
                ? float3{1.0f}
                : SurfaceVisibility(context, ShadowRayOrigin(context, hit.sg, committed, wi), wi,
                                    kInfiniteLightDistance, uint4{0u}, committed.inst, committed.prim, lcg, time);
        // An occluder that lets 0.3 through leaves 0.7 for the probes. A surface that receives no
        // shadows counts as fully open and gets nothing here.
        const float3 blocked = clamp(float3{1.0f} - open, 0.0f, 1.0f);
        if (all(blocked == float3{0.0f})) continue;
        // The probes are read at the shaded point, not at the blocking surface, so no hit distance
        // is needed.
        const float3 radiance =
            LookupProbeRadiance(context.grid, context.cellClaims, context.probeParameters, hit.sg.position, wi);
        sum = sum + value / s.pdf * radiance * blocked;
    }
    return sum / static_cast<float>(kProbeLightingSamples);
}

} // namespace orvane
