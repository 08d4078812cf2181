/*
 * Carries a photon from a randomly chosen light through caustic casters to a receiver, with one
 * PhotonSample record as the shared state. Emission fills the record with undivided power and its
 * density. The follower then divides the power by that density, overwrites position and direction
 * at each bounce, and reports whether a receiver was reached and whether the path touched the
 * image. Random numbers are consumed in a fixed order, so reordering the draws changes which path
 * a given sequence produces.
 */
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/CausticPhotonPath.h"

#include "Integrator/Internal/BSDF/BSDF.h"
#include "Integrator/Internal/Kernels/Hit/RasterProjection.h"
#include "Integrator/Internal/Kernels/Hit/ShadingRecord.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"
#include "Integrator/Internal/RayTracer/RayTracer.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Integrator/Internal/Volume/VolumeHandler.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/GeometryRecords.h"
#include "Internal/Utility/KernelConversion.h"
#include "Internal/Utility/ShadingMath.h"

#include <algorithm>
#include <cmath>

namespace orvane {

using namespace compute;

namespace {

constexpr uint32_t kMaxPhotonSegments = 16;
// The instance id of a photon's first trace: no instance to skip.
constexpr uint32_t kNoSkipInstance = 0x7FFFFFFEu;

// Strictly inside the image and in front of the camera (the projection
// mirrors points behind it).
bool InImage(const KernelCamera &camera, const float3 &p, uint2 resolution) noexcept {
    // Written as a negated comparison so that a NaN position is rejected along with points on or
    // behind the camera plane.
    if (!(dot(p - camera.position[0], camera.forward[0]) > 0.0f)) return false;
    const float2 r = GetRasterPosition(camera, p, 0u, resolution);
    return r.x > 0.0f && r.x < static_cast<float>(resolution.x) && r.y > 0.0f &&
           r.y < static_cast<float>(resolution.y);
}

} // namespace

std::vector<bool> CasterMaterialsOf(const DeviceResource *resource) {
    std::vector<bool> casters;
    if (resource == nullptr) return casters;
    for (const auto &[name, entity] : resource->geometry.meshData.meshEntityRecords) {
        if ((entity.meshFlags & kCausticCasterFlag) == 0u) continue;
        // The table ends at the highest caster index: casters using materials 2 and 5 give six
        // entries, true at 2 and 5. Readers must therefore check the size before indexing.
        if (entity.materialIdx >= casters.size()) casters.resize(entity.materialIdx + 1u, false);
        casters[entity.materialIdx] = true;
    }
    return casters;
}

bool HasTraceableInstances(const DeviceResource *resource) {
    return resource != nullptr && !resource->geometry.accels.empty() && resource->geometry.accels.front() &&
           resource->geometry.accels.front()->size() > 0;
}

void SampleChainPhotonEmission(const CausticPathScene &scene, SamplerState &first, PhotonSample &s) noexcept {
    const float2 u1 = first.get2D();
    const float2 u2 = first.get2D();
    const float uLight = first.get1D();
    // At least 1, because n - 1 would wrap and the density would be divided by zero. With n = 4,
    // uLight = 0.6 gives 2.4 and picks light 2.
    const uint32_t n = std::max(scene.lightCount, 1u);
    // u x n may round up to n for u just below 1.
    const uint32_t light = std::min(float_to_uint(uLight * static_cast<float>(n)), n - 1u);
    LightShapeClosure c{};
    scene.lightSampler->FillLightShape(light, scene.resource, c);
    const LightEmitter emitter = scene.lightSampler->EmitLight(light, u1);
    const PhotonSample e = SampleLightShapeEmission(emitter, u2, scene.disk);
    // Only the density is reset here, so power and position may be left from an earlier call; the
    // follower has to test pdf before it uses them.
    if (!(e.pdf > 0.0f)) {
        s.pdf = 0.0f;
        return;
    }
    s.position = e.position;
    s.direction = e.direction;
    // Uniform light selection contributes 1 / n: a shape density of 0.8 among 4 lights becomes
    // 0.2.
    s.pdf = e.pdf / static_cast<float>(n);
    s.power = e.power * scene.lightSampler->EvaluateLightEmission(scene.resource, light, emitter.uv, -e.direction) *
              emitter.multiplier;
    s.lightIndex = light;
    s.lightMask = c.linkMask;
}

CausticPathOutcome FollowCausticPhotonPath(const CausticPathScene &scene, uint32_t pass, const KernelCamera *camera,
                                           SamplerState &first, SamplerState &second, PhotonSample &s) noexcept {
    CausticPathOutcome out;
    const std::vector<bool> &casters = *scene.casterMaterial;
    if (casters.empty() || !HasTraceableInstances(scene.resource)) return out;
    if (!(kernel_math::luminance(s.power) > 1e-5f) || !(s.pdf > 0.0f)) return out;
    // Divides in place, so following the same record again needs a fresh emission. s.pdf itself
    // stays, since the first hit's area density needs it.
    s.power = s.power / s.pdf;

    bool seen = false;
    CommittedHit hit{kNoSkipInstance, 0xFFFFFFFFu, {0.0f, 0.0f}, HitType::miss, 0.0f};
    ShaderGlobals sg{};
    // The media the photon is inside, entered and left on its way.
    RayVolumeState media{};
    if (scene.volumes != nullptr) scene.volumes->Initialize(media);
    // With 16 traces, a receiver can be reached after 15 bounces at the latest; a photon still
    // bouncing after that is dropped.
    for (uint32_t i = 0; i < kMaxPhotonSegments; ++i) {
        Ray ray = make_ray(s.position, s.direction);
        hit = scene.rayTracer->Trace(scene.resource, ray, hit.inst, hit.prim, 1u);
        if (hit.miss()) break;
        if (scene.volumes != nullptr) s.power = s.power * scene.volumes->Transmittance(ray, hit, media, second);
        uint32_t materialIndex = 0;
        sg = ShaderGlobals{};
        FillShaderGlobal(scene.resource, sg, hit, materialIndex, ray, uint4{i, 0u, 0u, 0u}, 1u, pass, 0xFFFFFFFFu);
        // Without a material index the hit point is rebuilt from the ray. Such a surface can still
        // be a receiver, but the table bounds check below stops it from scattering.
        if (materialIndex == 0xFFFFFFFFu) sg.position = s.position + s.direction * hit.committed_ray_t;
        if (i == 0u) {
            const float t = hit.committed_ray_t;
            // Converts the emission density to area measure: pdf 0.2, cosine 0.5 and distance 2
            // give 0.2 * 0.5 / 4 = 0.025, stored as its inverse, 40.
            const float areaPdf = s.pdf * std::abs(dot(s.direction, sg.normal)) / (t * t);
            s.firstHit = float4{sg.position.x, sg.position.y, sg.position.z, 1.0f / areaPdf};
        }
        // Tested before the caster flag, so a surface with both flags ends the path instead of
        // scattering it.
        if ((sg.objectFlags & kCausticReceiverFlag) != 0u) {
            // Light that reaches a receiver straight from the light is the
            // camera pass's own next-event estimate.
            if (i > 0u) {
                s.position = kernel_math::offset_ray(sg.position, sg.geometricNormal);
                if (camera != nullptr && InImage(*camera, s.position, scene.resolution)) seen = true;
                s.direction = -s.direction;
                out.receiver = true;
            }
            break;
        }
        if ((sg.objectFlags & kCausticCasterFlag) == 0u) break;
        if (!LightReachesSet(s.lightMask, sg.lightingSet)) break;

        const float2 u = first.get2D();
        if (materialIndex >= casters.size() || !casters[materialIndex]) break;
        SurfaceClosure closure{};
        const uint32_t bsdfId = scene.materialHandler->FillSurfaceClosure(u, sg, materialIndex, &closure);
        const bsdf::BSDF *bsdf = scene.resource->shading.bsdfs ? (*scene.resource->shading.bsdfs)[bsdfId] : nullptr;
        if (bsdf == nullptr) break;
        // Our BSDFs sample lobe weights that only the transform computes.
        bsdf->TransformClosure(&sg, &closure);
        SubsurfaceProfile profile{};
        const SurfaceSample bs = bsdf->SampleClosure(first, second, -s.direction, &closure, &sg, profile, true);
        if (!(bs.pdf > 0.0f)) break;
        s.power = s.power * (bs.diffuse_value + bs.glossy_value) / bs.pdf;
        // Offsets towards the side the new direction leaves on, so a transmitted photon starts
        // beyond the surface and a reflected one in front of it.
        const float3 side = dot(bs.wi, sg.geometricNormal) > 0.0f ? sg.geometricNormal : -sg.geometricNormal;
        s.position = kernel_math::offset_ray(sg.position, side);
        s.direction = normalize(bs.wi);
        if (camera != nullptr && InImage(*camera, s.position, scene.resolution)) seen = true;
    }
    // A caster vertex seen in the image does not count if the photon later misses or is absorbed.
    out.inImage = seen && out.receiver;
    return out;
}

CausticPathOutcome TraceCausticPhotonPath(const CausticPathScene &scene, uint32_t pass, const KernelCamera &camera,
                                          SamplerState &first, SamplerState &second, PhotonSample &s) noexcept {
    SampleChainPhotonEmission(scene, first, s);
    return FollowCausticPhotonPath(scene, pass, &camera, first, second, s);
}

} // namespace orvane
