#include "Integrator/Internal/Integrators/AurenRT/AurenStageContext.h"

#include "Integrator/Internal/BSDF/BSDF.h"
#include "Integrator/Internal/BSDF/SubsurfaceProfile.h"
#include "Integrator/Internal/BSDF/SurfaceSample.h"
#include "Integrator/Internal/Kernels/Hit/ShadingRecord.h"
#include "Integrator/Internal/Kernels/Path/CameraRaySplats.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"
#include "Integrator/Internal/RayTracer/RayTracer.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Integrator/Internal/VisibilityTester/VisibilityTester.h"
#include "Integrator/Internal/Volume/PhaseSampling.h"
#include "Integrator/Internal/Volume/VolumeHandler.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/LightSample.h"
#include "Internal/Utility/ShadingMath.h"

#include <algorithm>

namespace orvane {

using namespace compute;

namespace {

// Geometry flag: the object receives no shadow rays.
constexpr uint32_t kNoShadowReceiverFlag = 32u;
constexpr float kInvPi = 0.31830987f;

} // namespace

AurenStageContext::AurenStageContext(const DeviceResource *r, uint32_t w, uint32_t h)
    : resource{r}, aov{r}, shadingTable{r ? &r->geometry : nullptr}, width{w}, height{h} {
    beauty = aov.Find("beauty");
    depth = aov.Find("depth");
    splats = CameraRaySplats::Create(r);
    albedo = aov.Find("albedo");
    diffuseIndirect = aov.Find("diffuse indirect");
    specularIndirect = aov.Find("specular indirect");
    background = aov.Find("background");
    if (r != nullptr) grid = ProbeGrid::FromBox(r->geometry.sceneLower, r->geometry.sceneUpper);
}

float3 SpecularLobeColor(const SurfaceClosure &closure) noexcept {
    const float ior = closure.specularIOR;
    const float f = (ior - 1.0f) / (ior + 1.0f);
    const float3 dielectric = (f * f * closure.specularBaseSubsurface.x) * closure.specularColor;
    return lerp(dielectric, closure.baseColor, closure.metalnessTransmissionSheen.x);
}

void ShadeHit(const AurenStageContext &context, const CommittedHit &hit, const Ray &ray, uint4 depthRecord,
              uint32_t rayType, uint32_t frame, float2 u, HitShading &out) {
    out.sg = ShaderGlobals{SHADER_GLOBAL_SURFACE};
    FillShaderGlobal(context.resource, out.sg, hit, out.materialIndex, ray, depthRecord, rayType, frame, 0xFFFFFFFFu,
                     &context.shadingTable);
    out.closure = SurfaceClosure{};
    out.closure.weight = 1.0f;
    out.bsdfId = context.materials->FillSurfaceClosure(u, out.sg, out.materialIndex, &out.closure);
    // The lobes use the material's own parameters, which the transform
    // rewrites into lobe weights.
    out.baseColor = out.closure.baseColor;
    out.specularColor = SpecularLobeColor(out.closure);
    out.normal = out.closure.normal;
    out.roughness = out.closure.specularRoughness;
    out.bsdf = context.resource->shading.bsdfs ? (*context.resource->shading.bsdfs)[out.bsdfId] : nullptr;
    if (out.bsdf != nullptr) out.bsdf->TransformClosure(&out.sg, &out.closure);
}

float3 EstimateDirectLighting(const AurenStageContext &context, HitShading &hit, const float3 &d,
                              const CommittedHit &committed, SamplerState &lcg, SamplerState &pmj,
                              bool recordResults) {
    float3 direct{0.0f};
    if (context.lightingAvailable && hit.bsdf != nullptr) {
        const ShaderGlobals &sg = hit.sg;
        const uint4 depthRecord{0u};
        for (int sample = 0; sample < 4; ++sample) {
            LightSample ls{};
            float selectionPdf = 0.0f;
            const uint32_t index = context.lightSampler->SampleLightIndex(sg, lcg, pmj, selectionPdf);
            context.lightSampler->SampleLightEmission(context.resource, index, ls, sg, pmj, lcg);
            ls.transmittance = float3{1.0f};
            // A light the selection cannot carry (probability 0) is no sample.
            if (!(ls.pdf > 0.0f && selectionPdf > 0.0f)) continue;
            const SubsurfaceProfile profile{};
            const SurfaceEvaluation eval = hit.bsdf->EvaluateClosure(&hit.closure, ls.direction, -d, profile, &sg);
            ls.radiance = ls.radiance / (ls.pdf * selectionPdf);
            const float s = dot(ls.direction, sg.geometricNormal) < 0.0f ? -1.0f : 1.0f;
            const float3 nl = sg.geometricNormal * s;
            float3 origin = committed.is_procedural() ? sg.position : sg.position + nl * context.shadowBias;
            origin = kernel_math::offset_ray(origin, nl);
            if ((sg.objectFlags & kNoShadowReceiverFlag) == 0u)
                ls.transmittance = context.visibility->Visibility(origin, ls.direction, ls.distance, depthRecord,
                                                                  committed.inst, committed.prim, lcg,
                                                                  context.rayTracer);
            ls.transmittance =
                ls.transmittance * MediaTransmittance(context, origin, ls.direction, ls.distance, lcg);
            const float3 &t = ls.transmittance;
            if (t.x <= 0.0f && t.y <= 0.0f && t.z <= 0.0f) {
                ls.pdf = 0.0f;
                continue;
            }
            ls.radiance = ls.radiance * t;
            direct = direct + ls.radiance * (eval.diffuse_value + eval.glossy_value);
            if (recordResults) context.lightSampler->RecordSampleResult(sg, ls, 1.0f, lcg);
        }
    }
    // The average of four, discarded samples included.
    return direct * 0.25f;
}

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

CommittedHit TraceSegment(const AurenStageContext &context, const Ray &ray, uint32_t skipInstance,
                          uint32_t skipPrimitive, uint32_t mask, const uint4 &depthRecord, RayVolumeState &volume,
                          SamplerState &sampler, VolumeSample &medium) {
    Ray traced = ray;
    if (context.volumes == nullptr)
        return context.rayTracer->Trace(context.resource, traced, skipInstance, skipPrimitive, mask);
    return context.rayTracer->TraceVolumetric(context.resource, traced, skipInstance, skipPrimitive, mask,
                                              depthRecord, context.volumes, volume, sampler, medium);
}

float3 MediaTransmittance(const AurenStageContext &context, const float3 &origin, const float3 &direction,
                          float distance, SamplerState &sampler) {
    if (context.volumes == nullptr) return float3{1.0f};
    // The handler writes the media's shading positions here.
    ShaderGlobals scratch{SHADER_GLOBAL_VOLUME};
    return context.volumes->Visibility(origin, direction, scratch, distance, sampler);
}

float3 InScatteredLight(const AurenStageContext &context, const VolumeSample &medium, const float3 &direction,
                        const uint4 &depthRecord, SamplerState &sampler) {
    if (!context.lightingAvailable || context.volumes == nullptr) return float3{0.0f};
    const LightSample ls = context.volumes->SampleVolumeLighting(context.resource, sampler, context.lightSampler,
                                                                 medium.position, direction, medium.Closure(), true);
    if (!(ls.pdf > 0.0f && medium.lightDenominator > 0.0f)) return float3{0.0f};
    // The shadow ray starts at the scatter point, which no surface holds.
    const float3 surfaces = context.visibility->Visibility(medium.position, ls.direction, ls.distance, depthRecord,
                                                           miss_instance, miss_instance, sampler, context.rayTracer);
    const float3 media = MediaTransmittance(context, medium.position, ls.direction, ls.distance, sampler);
    return InScatteredSample(medium, ls, direction, surfaces, media);
}

SphericalGaussian DiffuseLobe(const HitShading &hit) noexcept {
    SphericalGaussian D;
    D.axis = hit.normal;
    D.color = hit.baseColor * kInvPi;
    D.lambda = 2.133f;
    D.alpha = 1.17f;
    return D;
}

SphericalGaussian SpecularLobe(const HitShading &hit, const float3 &d, float maxLambda) noexcept {
    const float3 n = hit.normal;
    SphericalGaussian S;
    S.axis = d - 2.0f * dot(d, n) * n;
    const float a = std::clamp(hit.roughness * hit.roughness, 0.01f, 1.0f);
    S.alpha = kInvPi / a;
    S.lambda = 2.0f / a;
    S.lambda = S.lambda / (4.0f * std::max(dot(n, -d), 0.0001f));
    S.lambda = std::min(S.lambda, maxLambda);
    S.color = hit.specularColor;
    return S;
}

} // namespace orvane
