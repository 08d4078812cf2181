// The primary-hit stage: per pixel, the camera model's ray through the
// jittered pixel position and its closest hit; through dielectrics (glass,
// smooth or rough) one sample of their BSDF at each hit carries the ray on,
// up to kDielectricChainLimit hits, and the first other hit is the pixel's
// shaded hit; there the pixel's closure summary and one secondary ray, the
// mirror reflection of the ray about the shading normal, with its closest
// hit; and the "depth" AOV of the first hit. The stage starts the pixel's
// camera path: the sample's weight, the chain's record and the model's
// record of the path wait in per-pixel buffers for GI shading, which ends
// it.

#include "Integrator/Internal/Integrators/AurenRT/AurenIntegrator.h"
#include "Integrator/Internal/Integrators/AurenRT/AurenStageContext.h"

#include "Integrator/Internal/BSDF/BSDF.h"
#include "Integrator/Internal/BSDF/SubsurfaceProfile.h"
#include "Integrator/Internal/BSDF/SurfaceSample.h"
#include "Integrator/Internal/CameraModel/CameraModel.h"
#include "Integrator/Internal/Kernels/Hit/ShadingRecord.h"
#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"
#include "Integrator/Internal/RayTracer/RayTracer.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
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
// Dielectric hits a camera ray passes through or off before the hit it
// reaches is shaded as it stands: a glass ball takes two, and the rays that
// reflect inside it a few more.
constexpr uint32_t kDielectricChainLimit = 8u;

const CommittedHit kMiss{miss_instance, miss_instance, {0.0f, 0.0f}, HitType::miss, 0.0f};

void PrimaryHitThread(const AurenStageContext &ctx, uint32_t frame, const KernelCamera &camera, float2 jitter) {
    const uint2 p = dispatch_id().xy();
    const uint2 size = dispatch_size().xy();
    const uint32_t i = p.y * size.x + p.x;
    const float2 film = (float2{static_cast<float>(p.x) + 0.5f, static_cast<float>(p.y) + 0.5f} + jitter) /
                        float2{static_cast<float>(size.x), static_cast<float>(size.y)};
    SamplerState sampler = ctx.lcgSampler->init(p, frame, kCameraSeed);
    CameraPathState path;
    float3 origin{0.0f}, direction{0.0f};
    CameraChain chain{};
    chain.weight = ctx.cameraModel->GenerateCameraRay(frame, size, camera, sampler, film, origin, direction, path);
    // The ray starts on the near clipping plane, not at the lens; its
    // distances (the depth among them) are measured from the lens.
    const float nearPlane = camera.clippingPlanes.x;
    const float tMin = camera.panorama != 0u ? nearPlane : nearPlane / std::abs(dot(direction, camera.forward[0]));
    chain.cameraRay = make_ray(origin, direction, tMin, 1e12f);
    Ray ray = chain.cameraRay;
    // A sample of weight 0 (the lens blocked it) sees nothing.
    CommittedHit hit = kMiss;
    if (chain.weight > 0.0f) {
        Ray traced = ray;
        hit = ctx.rayTracer->Trace(ctx.resource, traced, kNoSkip, kNoSkip, kCameraMask);
    }
    chain.firstDistance = hit.miss() ? 0.0f : hit.committed_ray_t;

    SamplerState pmj = ctx.pmjSampler->init(p, frame, kChainSeed);
    CommittedHit secondaryHit = kMiss;
    while (!hit.miss()) {
        ShaderGlobals sg{SHADER_GLOBAL_SURFACE};
        uint32_t materialIndex = 0;
        FillShaderGlobal(ctx.resource, sg, hit, materialIndex, ray, uint4{0u}, 0u, 0u, 0xFFFFFFFFu,
                         &ctx.shadingTable);
        SurfaceClosure closure{};
        closure.weight = 1.0f;
        const uint32_t bsdfId = ctx.materials->FillSurfaceClosure(float2{0.0f}, sg, materialIndex, &closure);
        ctx.cameraModel->SurfaceEvent(sg, closure, path);
        const bsdf::BSDF *bsdf =
            ctx.resource->shading.bsdfs ? (*ctx.resource->shading.bsdfs)[bsdfId] : nullptr;
        if (closure.metalnessTransmissionSheen.y > 0.0f && bsdf != nullptr &&
            chain.passed < kDielectricChainLimit) {
            // A dielectric: its BSDF chooses reflection or refraction, and
            // the ray goes on; the light it meets on the way counts in full,
            // as nothing samples lights at these hits.
            SurfaceClosure transformed = closure;
            bsdf->TransformClosure(&sg, &transformed);
            const float3 d = ray_direction(ray);
            SubsurfaceProfile profile{};
            const SurfaceSample S = bsdf->SampleClosure(pmj, sampler, -d, &transformed, &sg, profile, false);
            chain.seen = chain.seen + chain.throughput * LightsSeen(ctx, ray, hit.committed_ray_t, false);
            const float3 value = (S.diffuse_value + S.glossy_value) * transformed.weight;
            if (!(S.pdf > 0.0f) || any(isnan(value)) || std::isnan(S.pdf)) {
                chain.throughput = float3{0.0f};
                hit = kMiss;
                break;
            }
            chain.throughput = chain.throughput * value / S.pdf;
            ++chain.passed;
            const float3 next = normalize(S.wi);
            const float3 side = dot(next, sg.geometricNormal) > 0.0f ? sg.geometricNormal : -sg.geometricNormal;
            ray = make_ray(kernel_math::offset_ray(sg.position, side), next);
            Ray traced = ray;
            hit = ctx.rayTracer->Trace(ctx.resource, traced, hit.inst, hit.prim, kCameraMask);
            continue;
        }
        PixelClosure pc{};
        pc.base = closure.baseColor;
        pc.metallic = std::max(closure.specularColor.x, std::max(closure.specularColor.y, closure.specularColor.z));
        pc.specular = closure.reflectionColor;
        pc.roughness = closure.specularRoughness;
        pc.normal = closure.normal;
        ctx.pixelClosures[i] = pc;

        const float3 d = ray_direction(ray);
        const float3 n = sg.normal;
        const float3 reflected = d - 2.0f * dot(n, d) * n;
        const Ray secondary = make_ray(kernel_math::offset_ray(sg.position, sg.geometricNormal), reflected);
        Ray traced = secondary;
        secondaryHit = ctx.rayTracer->Trace(ctx.resource, traced, hit.inst, hit.prim, kCameraMask);
        ctx.secondaryRays[i] = secondary;
        break;
    }
    ctx.primaryHits[i] = hit;
    ctx.primaryRays[i] = ray;
    ctx.secondaryHits[i] = secondaryHit;
    ctx.cameraChains[i] = chain;
    if (ctx.cameraPaths != nullptr)
        std::memcpy(ctx.cameraPaths + size_t{i} * ctx.cameraPathBytes, path.bytes, ctx.cameraPathBytes);
    // The distance along the normalised ray: Euclidean from the camera.
    ctx.aov.SetValue(ctx.depth, i, float4{chain.firstDistance});
}

} // namespace

void AurenIntegrator::CompilePrimaryHit(Device *device, const DeviceResource *, const IntegratorOptions &) {
    primaryHitShader = device->compile<2>([ctx = context](uint32_t frame, KernelCamera camera, float2 jitter) {
        PrimaryHitThread(*ctx, frame, camera, jitter);
    });
}

} // namespace orvane
