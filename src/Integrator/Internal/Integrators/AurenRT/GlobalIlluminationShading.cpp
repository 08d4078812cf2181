// The two shading stages of the GI-caching integrator.
//
// Direct lighting shades the hit of every pixel's secondary ray: four light
// samples plus the probe grid's diffuse and specular terms, kept per pixel
// as the radiance arriving along the reflected ray (what the media on the
// way let through of it) for the filter.
//
// GI shading shades the primary hit: what the camera ray sees on its way
// (the lights and the dome, in full; splats in front of the hit take the
// pixel, left transparent, as in the path tracers), the hit's emission,
// four light samples (reported to the light sampler), the lights and the
// dome that the mirror ray meets, for the share of the hit's near-mirror
// lobes that the light samples leave to it (MirrorShare.h), the probes'
// diffuse term, and a reflection term that blends the filtered secondary
// radiance, Fresnel-weighted, with the probes' specular term by roughness.
// It writes the sample into "beauty", "depth",
// "diffuse indirect", "specular indirect", "albedo" (the surface's albedo,
// as the path tracers write it for the denoiser) and "background", each
// weighted by the sample's accumulation weight (AurenIntegrator.h). It ends
// the pixel's camera path: the beauty is the radiance times the camera
// sample's weight, the pixel weight the camera model's accumulation
// coefficient, and the model sees the path's weighted radiance.

#include "Integrator/Internal/Integrators/AurenRT/AurenIntegrator.h"
#include "Integrator/Internal/Integrators/AurenRT/AurenStageContext.h"
#include "Integrator/Internal/Integrators/AurenRT/ClosureChoice.h"
#include "Integrator/Internal/Integrators/AurenRT/MirrorShare.h"

#include "Integrator/Internal/BSDF/ClosureTransform.h"
#include "Integrator/Internal/BSDF/SpecularShare.h"
#include "Integrator/Internal/CameraModel/CameraModel.h"
#include "Integrator/Internal/Kernels/Film/FirstHitAOVs.h"
#include "Integrator/Internal/Kernels/Path/CameraRaySplats.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Records/BSDFType.h"
#include "Internal/Records/LightShape.h"
#include "Scene/Camera.h"

#include <orvane/compute/Device.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace orvane {

using namespace compute;

namespace {

constexpr uint32_t kPmjSeed = 0xFFFFu;
// The secondary lobe has no sharpness cap (it is bounded by the clamp of
// r^2 alone); the primary one stops at 40.
constexpr float kUncappedLambda = std::numeric_limits<float>::max();
constexpr float kPrimaryMaxLambda = 40.0f;
// Length of a camera ray that leaves the scene.
constexpr float kEscapeLength = 1e13f;

void DirectLightingThread(const AurenStageContext &ctx, uint32_t frame) {
    const uint2 pixel = dispatch_id().xy();
    const uint32_t i = pixel.y * dispatch_size_x() + pixel.x;
    const CommittedHit hit = ctx.secondaryHits[i];
    if (hit.miss()) {
        ctx.secondaryRadiance[i] = float4{0.0f};
        return;
    }
    SamplerState pmj = ctx.pmjSampler->init(pixel, frame, kPmjSeed);
    SamplerState lcg = ctx.lcgSampler->init(pixel, frame, 0u);
    const Ray ray = ctx.secondaryRays[i];
    const float3 d = ray_direction(ray);
    const CameraChain &chain = ctx.cameraChains[i];
    const float time = chain.time;
    HitShading shading;
    ShadeHit(ctx, hit, ray, uint4{0u}, 1u, 0u, ClosureChoice(ctx, pixel, frame, ClosureChoiceHit::Secondary), time,
             shading);
    // The mirror ray made the path specular: its hit sees the lights as a
    // specular bounce does.
    const float3 direct = EstimateDirectLighting(ctx, shading, d, hit, lcg, pmj, false, time, true);
    const SphericalGaussian D = DiffuseLobe(shading);
    const SphericalGaussian S = SpecularLobe(shading, d, kUncappedLambda);
    float3 diffuseP{0.0f}, specularP{0.0f};
    if (ReadsProbesBySampling(shading)) diffuseP = SampledProbeLighting(ctx, shading, d, hit, lcg, pmj, time);
    else LookupProbeLighting(ctx.grid, ctx.cellClaims, ctx.probeParameters, shading.sg.position, D, S, diffuseP,
                             specularP);
    // What the hit emits, as the camera's hit counts its own. What the
    // cut-outs passed and the media between the two hits let through of it.
    const float3 emission = any(isnan(shading.closure.emission)) ? float3{0.0f} : shading.closure.emission;
    const float3 total = (emission + direct + diffuseP + specularP) * chain.secondaryWeight *
                         MediaTransmittance(ctx, ray_origin(ray), d, hit.committed_ray_t, lcg);
    ctx.secondaryRadiance[i] = float4{total.x, total.y, total.z, 1.0f};
}

// The share of the primary hit's lobes that its mirror ray carries: of the
// specular and coat lobes of the two layered BSDFs, the standard surface's
// and the V-Ray-style material's (whose transformed closures SpecularShare.h
// reads alike), none of the gem's or the hair's.
bsdf::SpecularShare MirrorShareAt(const HitShading &shading) {
    if (shading.bsdf == nullptr ||
        (shading.bsdfId != BSDF_STANDARD_SURFACE && shading.bsdfId != BSDF_VRAY_MATERIAL))
        return {};
    return MirrorShareOf(shading.closure);
}

// The lights the pixel's mirror ray meets (LightsMirrored), times what the
// cut-outs and the media on its way let through of them.
float3 MirroredLights(const AurenStageContext &ctx, const ShaderGlobals &sg, uint32_t i, SamplerState &sampler) {
    const CommittedHit &secondary = ctx.secondaryHits[i];
    const Ray &ray = ctx.secondaryRays[i];
    const float tHit = secondary.miss() ? kEscapeLength : secondary.committed_ray_t;
    const float3 lights = LightsMirrored(ctx, sg, ray, tHit);
    if (all(lights == float3{0.0f})) return lights;
    // Past the scene the media are charged as far as a shadow ray to the
    // dome would be.
    return lights * ctx.cameraChains[i].secondaryWeight *
           MediaTransmittance(ctx, ray_origin(ray), ray_direction(ray), std::min(tHit, kInfiniteLightDistance),
                              sampler);
}

// The end of the pixel's camera path: "beauty" gets the radiance (and
// alpha) of the camera sample, weighted as the camera model weighs it and
// by the sample's accumulation weight.
void FinishCameraPath(const AurenStageContext &ctx, uint32_t frame, const KernelCamera &camera, uint32_t i,
                      const float3 &radiance, float alpha, float sampleWeight) {
    // Zeros for a camera model that keeps nothing per path, which the
    // coefficient and the finalisation are still handed.
    CameraPathState path{};
    if (ctx.cameraPaths != nullptr)
        std::memcpy(path.bytes, ctx.cameraPaths + size_t{i} * ctx.cameraPathBytes, ctx.cameraPathBytes);
    const float3 weighted = radiance * ctx.cameraChains[i].weight;
    const float coefficient = ctx.cameraModel->AccumulationCoefficient(path);
    if (ctx.coefficientInBeauty) {
        const float3 v = coefficient > 0.0f ? weighted / coefficient : float3{0.0f};
        ctx.aov.SetValue(ctx.beauty, i, float4{v.x, v.y, v.z, coefficient > 0.0f ? alpha : 0.0f});
    } else {
        ctx.aov.AddValue(ctx.beauty, i, weighted * sampleWeight, alpha * coefficient * sampleWeight);
    }
    ctx.cameraCoefficients[i] = coefficient;
    ctx.cameraModel->InKernelFinalize(frame, camera, weighted, path);
}

void GIShadingThread(const AurenStageContext &ctx, uint32_t frame, const KernelCamera &camera, float sampleWeight) {
    const uint2 pixel = dispatch_id().xy();
    const uint32_t i = pixel.y * dispatch_size_x() + pixel.x;
    // The shaded segment: the camera ray's, or the last past the glass the
    // camera ray met, whose throughput weighs what it brings.
    const CommittedHit hit = ctx.primaryHits[i];
    const Ray ray = ctx.primaryRays[i];
    const float tHit = hit.miss() ? kEscapeLength : hit.committed_ray_t;
    const CameraChain &chain = ctx.cameraChains[i];
    const Ray &cameraRay = chain.cameraRay;
    const bool cameraRayHits = chain.firstDistance > 0.0f;
    // The feature and component AOVs weigh the sample as the beauty does.
    const float w = sampleWeight * chain.weight;
    // The distance to the camera ray's first hit (measured along the
    // normalised ray: Euclidean from the camera), in every channel when
    // samples replace the AOVs (DLSS reads it so).
    const float depth = chain.firstDistance;
    if (cameraRayHits)
        WriteSampleAOV(ctx, ctx.depth, i, float3{depth}, ctx.coefficientInBeauty ? depth : 1.0f, w);
    else ClearSampleAOV(ctx, ctx.depth, i);
    // A pixel the camera ray leaves transparent (past the splats or out of
    // the scene) has the dome behind it in "background", an opaque one
    // none. Only a shaded surface has an albedo and indirect light.
    const auto background = [&](bool transparent) {
        if (transparent)
            WriteSampleAOV(ctx, ctx.background, i, LightsSeen(ctx, cameraRay, kEscapeLength, true, kCameraRayPdf),
                           1.0f, w);
        else ClearSampleAOV(ctx, ctx.background, i);
    };
    const auto noSurface = [&] {
        ClearSampleAOV(ctx, ctx.albedo, i);
        ClearSampleAOV(ctx, ctx.diffuseIndirect, i);
        ClearSampleAOV(ctx, ctx.specularIndirect, i);
    };
    // Splats in front of the first surface take the pixel, which stays
    // transparent, as in the path tracers; what lies behind them is hidden.
    if (ctx.splats) {
        float distance = 0.0f;
        const float3 s = ctx.splats->Along(ray_origin(cameraRay), ray_direction(cameraRay), distance);
        if (CameraRaySplats::Hide(distance, cameraRayHits ? chain.firstDistance : kEscapeLength)) {
            FinishCameraPath(ctx, frame, camera, i, s, 0.0f, sampleWeight);
            noSurface();
            background(true);
            return;
        }
    }
    const float3 seen = chain.seen + chain.throughput * LightsSeen(ctx, ray, tHit, false, chain.lightsPdf);
    background(!cameraRayHits);
    if (hit.miss()) {
        // Past the glass the pixel is opaque, as the path tracers have it.
        FinishCameraPath(ctx, frame, camera, i, seen, cameraRayHits ? 1.0f : 0.0f, sampleWeight);
        noSurface();
        return;
    }
    SamplerState pmj = ctx.pmjSampler->init(pixel, frame, kPmjSeed);
    SamplerState lcg = ctx.lcgSampler->init(pixel, frame, 0u);
    const float3 d = ray_direction(ray);
    HitShading shading;
    ShadeHit(ctx, hit, ray, uint4{0u}, 1u, 0u, ClosureChoice(ctx, pixel, frame, ClosureChoiceHit::Primary),
             chain.time, shading);
    // The surface's albedo, as the other integrators give the denoiser.
    const float3 albedo = ClosureAlbedo(shading.closure, shading.sg.rayDirection, shading.sg.normal);
    WriteSampleAOV(ctx, ctx.albedo, i, albedo, 1.0f, w);
    // The mirror ray carries the direct light of the near-mirror lobes
    // (MirrorShare.h): what their share reflects, and the light samples
    // evaluate the closure less it.
    const bsdf::SpecularShare share = MirrorShareAt(shading);
    const bool mirrors = share.specular > 0.0f || share.coat > 0.0f;
    float3 mirrorReflectance{0.0f};
    if (mirrors) {
        mirrorReflectance = bsdf::SpecularShareReflectance(
            shading.closure, bsdf::LayerCosine(shading.sg.rayDirection, shading.sg.normal), share);
        bsdf::RemoveSpecularShare(shading.closure, share);
    }
    // Seen through glass, the hit sees the lights as after a specular bounce
    // (CameraChain::specularPath).
    const float3 direct =
        EstimateDirectLighting(ctx, shading, d, hit, lcg, pmj, true, chain.time, chain.specularPath != 0u);
    const float3 mirrored = mirrors ? mirrorReflectance * MirroredLights(ctx, shading.sg, i, lcg) : float3{0.0f};
    const SphericalGaussian D = DiffuseLobe(shading);
    const SphericalGaussian S = SpecularLobe(shading, d, kPrimaryMaxLambda);
    float3 diffuseP{0.0f}, specularP{0.0f};
    // A hit whose BSDF reads the probes by its samples takes its whole
    // indirect light from them: its mirror ray reflects nothing of it.
    const bool sampledProbes = ReadsProbesBySampling(shading);
    if (sampledProbes) diffuseP = SampledProbeLighting(ctx, shading, d, hit, lcg, pmj, chain.time);
    else LookupProbeLighting(ctx.grid, ctx.cellClaims, ctx.probeParameters, shading.sg.position, D, S, diffuseP,
                             specularP);
    WriteSampleAOV(ctx, ctx.diffuseIndirect, i, diffuseP, 1.0f, w);
    float3 R = sampledProbes ? float3{0.0f} : ctx.filteredRadiance[i].xyz();
    WriteSampleAOV(ctx, ctx.specularIndirect, i, R, 1.0f, w);
    // Schlick's Fresnel about the view angle, from the lobe's reflectance at
    // normal incidence. (Not that times the view cosine: a mirror's
    // reflection takes no cosine, and with it a white mirror reflected 0.89
    // of a white wall at view cosines of 0.87 to 0.97.)
    const float c = std::abs(dot(d, shading.normal));
    const float t = 1.0f - c;
    const float t5 = t * (t * t) * (t * t);
    const float3 F = lerp(S.color, float3{1.0f}, t5);
    R = R * F;
    const float r = shading.roughness;
    const float3 reflection = R + r * (specularP - R);
    const float3 result =
        seen + chain.throughput * (shading.closure.emission + direct + mirrored + diffuseP + reflection);
    FinishCameraPath(ctx, frame, camera, i, result, 1.0f, sampleWeight);
}

} // namespace

void AurenIntegrator::CompileDirectLighting(Device *device, const DeviceResource *, const IntegratorOptions &) {
    directLightingShader =
        device->compile<2>([ctx = context](uint32_t frame) { DirectLightingThread(*ctx, frame); });
}

void AurenIntegrator::CompileGIShading(Device *device, const DeviceResource *, const IntegratorOptions &) {
    giShadingShader = device->compile<2>([ctx = context](uint32_t frame, KernelCamera camera, float weight) {
        GIShadingThread(*ctx, frame, camera, weight);
    });
}

} // namespace orvane
