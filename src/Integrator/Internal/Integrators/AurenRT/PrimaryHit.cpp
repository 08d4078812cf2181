// The primary-hit stage: per pixel, a pinhole camera ray through the
// jittered pixel position and its closest hit; at a hit the pixel's closure
// summary and one secondary ray, the mirror reflection of the camera ray
// about the shading normal, with its closest hit; and the "depth" AOV.

#include "Integrator/Internal/Integrators/AurenRT/AurenIntegrator.h"
#include "Integrator/Internal/Integrators/AurenRT/AurenStageContext.h"
#include "Integrator/Internal/Integrators/AurenRT/PrimaryHit.h"

#include "Integrator/Internal/CameraModel/ThinLensCamera.h"
#include "Integrator/Internal/Kernels/Hit/ShadingRecord.h"
#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"
#include "Integrator/Internal/RayTracer/RayTracer.h"
#include "Internal/Utility/ShadingMath.h"
#include "Scene/Camera.h"

#include <orvane/compute/Device.h>

#include <cmath>

namespace orvane {

using namespace compute;

namespace {

constexpr uint32_t kNoSkip = 0xFFFFFFFFu;
constexpr uint32_t kCameraMask = 1u;

void PrimaryHitThread(const AurenStageContext &ctx, const KernelCamera &camera, float2 jitter) {
    const uint2 p = dispatch_id().xy();
    const uint2 size = dispatch_size().xy();
    const uint32_t i = p.y * size.x + p.x;
    float2 uv = float2{static_cast<float>(p.x) + 0.5f, static_cast<float>(p.y) + 0.5f} + jitter;
    uv = uv / float2{static_cast<float>(size.x), static_cast<float>(size.y)};
    const Ray cameraRay = CameraRay(camera, size, uv);
    Ray ray = cameraRay;
    const CommittedHit hit = ctx.rayTracer->Trace(ctx.resource, ray, kNoSkip, kNoSkip, kCameraMask);
    ctx.primaryHits[i] = hit;
    ctx.primaryRays[i] = cameraRay;

    CommittedHit secondaryHit{miss_instance, miss_instance, {0.0f, 0.0f}, HitType::miss, 0.0f};
    if (!hit.miss()) {
        ShaderGlobals sg{SHADER_GLOBAL_SURFACE};
        uint32_t materialIndex = 0;
        FillShaderGlobal(ctx.resource, sg, hit, materialIndex, cameraRay, uint4{0u}, 0u, 0u, 0xFFFFFFFFu,
                         &ctx.shadingTable);
        SurfaceClosure closure{};
        closure.weight = 1.0f;
        (void)ctx.materials->FillSurfaceClosure(float2{0.0f}, sg, materialIndex, &closure);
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
    }
    ctx.secondaryHits[i] = secondaryHit;
    // The distance along the normalised ray: Euclidean from the camera.
    const float depth = hit.miss() ? 0.0f : hit.committed_ray_t;
    ctx.aov.SetValue(ctx.depth, i, float4{depth});
}

} // namespace

Ray CameraRay(const KernelCamera &camera, uint2 size, float2 uv) {
    const float imageAspect = static_cast<float>(size.x) / static_cast<float>(size.y);
    float2 A = ThinLensCamera::FitGate(camera, imageAspect) * (100.0f / camera.focalLength);
    const float f = 100.0f;
    const float2 s = (uv - 0.5f) * A;
    const float3 o = camera.position[0];
    const float3 q = camera.position[0] - camera.forward[0] * f - s.x * camera.right[0] - s.y * camera.up[0];
    const float3 d = normalize(o - q);
    // The near clip is a plane perpendicular to forward, not a sphere.
    const float tMin = camera.clippingPlanes.x / std::abs(dot(d, camera.forward[0]));
    return make_ray(o, d, tMin, 1e12f);
}

void AurenIntegrator::CompilePrimaryHit(Device *device, const DeviceResource *, const IntegratorOptions &) {
    primaryHitShader = device->compile<2>([ctx = context](uint32_t, KernelCamera camera, float2 jitter) {
        PrimaryHitThread(*ctx, camera, jitter);
    });
}

} // namespace orvane
