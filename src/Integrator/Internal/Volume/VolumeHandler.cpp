#include "Integrator/Internal/Volume/VolumeHandler.h"

#include "Integrator/Internal/Kernels/Film/AOVHitRecord.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/LightSampler/Lights/VolumeLight.h"
#include "Integrator/Internal/Volume/PhaseSampling.h"
#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/RayBoxIntersection.h"
#include "Internal/Utility/ShadingMath.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/BindlessArray.h>

#include <algorithm>
#include <cmath>

namespace orvane {

using namespace compute;

namespace {

constexpr float3 kHalfBox{0.5f, 0.5f, 0.5f};
// Boundary queries start a box's slab test this far (object space) behind
// the origin, and pass over boxes thinner than twice that along the ray, so
// that a walk standing on a box face still finds the face.
constexpr float kBoxQueryShift = 0.01f;
constexpr float kBoxQueryMinimum = 0.02f;
constexpr float kFreeFlightStart = 1e-5f;

bool HasVolumes(const DeviceResource &resource) {
    // The volume build keeps its accel only when it placed some volume.
    if (resource.geometry.volumeAccel) return true;
    return resource.geometry.volumeInstances && resource.geometry.volumeInstances->size() > 0;
}

// The record of a volume identifier; null outside the buffer.
const VolumeInstance *RecordOf(const DeviceResource *resource, uint32_t id) noexcept {
    const auto &records = resource->geometry.volumeInstances;
    if (!records || id >= records->size()) return nullptr;
    return records->data() + id;
}

bool IsMeshBounded(const VolumeInstance &v) noexcept { return v.transform[2].w == kMeshBoundedVolumeTag; }

// The point in the normalized box coordinates of a box volume ([0, 1]^3).
float3 BoxCoordinate(const float4x4 &inverse, const float3 &p) noexcept {
    return transform_point(inverse, p) + kHalfBox;
}

// The face normal of the unit box at a point of its surface.
float3 BoxFaceNormal(const float3 &p) noexcept {
    const float3 a{std::abs(p.x), std::abs(p.y), std::abs(p.z)};
    const int axis = a.x > a.y && a.x > a.z ? 0 : (a.y > a.z ? 1 : 2);
    float3 n{0.0f};
    n[axis] = std::copysign(1.0f, p[axis]);
    return n;
}

// The world-space segment of a box volume that the query ray crosses,
// clipped to [0, tMax] of the ray: its start and length.
bool BoxSegment(const VolumeInstance &record, const float3 &o, const float3 &d, float tMax, float3 &start,
                float &length) noexcept {
    const VolumeInstanceHelper helper{record};
    const float4x4 inverse = helper.InvTransform();
    const float3 oL = transform_point(inverse, o);
    const float3 dL = normalize(make_float3x3(inverse) * d);
    float tNear = 0.0f, tFar = 0.0f;
    if (!RayBoxIntersection(oL, dL, kHalfBox, tNear, tFar)) return false;
    tNear = std::max(0.0f, tNear);
    const float4x4 m = helper.Transform();
    const float3 pA = transform_point(m, oL + dL * tNear);
    const float3 pB = transform_point(m, oL + dL * tFar);
    const float tA = std::min(compute::length(pA - o), tMax);
    const float tB = std::min(tMax, compute::length(pB - o));
    start = pA;
    length = tB - tA;
    return length > 0.0f;
}

// A ray query that visits the box volumes along a segment and commits
// nothing: triangles of mesh-bounded volumes are candidates too and must not
// end it.
template <typename OnBox>
void VisitBoxes(const Accel &accel, const Ray &ray, OnBox &&onBox) {
    accel.query_all(ray, 0xffu)
        .on_surface_candidate([](SurfaceCandidate &) {})
        .on_procedural_candidate([&](ProceduralCandidate &c) { onBox(c); })
        .trace();
}

} // namespace

// ---- boundary query --------------------------------------------------------------

CommittedHit TraceVolumeBound(const DeviceResource *resource, const std::vector<float> &orientations,
                              const float3 &origin, const float3 &direction, float maxDistance,
                              const RayVolumeState &state, uint32_t visited, bool hasMeshVolumes,
                              const BoundaryCursor &cursor, MeshCrossing &mesh, bool discover) {
    CommittedHit miss{miss_instance, miss_instance, float2{0.0f, 0.0f}, HitType::miss, maxDistance};
    if (!resource || !resource->geometry.volumeAccel || !resource->geometry.volumeInstances) return miss;
    // Mesh crossings are looked for back to the cursor's floor: the query
    // starts that far behind the origin, and its distances are shifted back.
    const float back = hasMeshVolumes ? std::max(0.0f, -cursor.floor) : 0.0f;
    float localMax = maxDistance;
    const Ray ray = make_ray(origin - direction * back, direction, 0.0f, maxDistance + back);
    const CommittedHit hit =
        resource->geometry.volumeAccel->query_all(ray, 0xffu)
            .on_procedural_candidate([&](ProceduralCandidate &c) {
                const uint32_t id = c.hit().inst + c.hit().prim;
                const VolumeInstance *record = RecordOf(resource, id);
                if (!record) return;
                const uint32_t bit = RayVolumeState::Bit(id);
                if ((visited & bit) != 0u) return;
                const VolumeInstanceHelper helper{*record};
                const float4x4 inverse = helper.InvTransform();
                float3 oL = transform_point(inverse, origin);
                const float3 dL = normalize(make_float3x3(inverse) * direction);
                oL = oL - kBoxQueryShift * dL;
                float tNear = 0.0f, tFar = 0.0f;
                if (!RayBoxIntersection(oL, dL, kHalfBox, tNear, tFar)) return;
                const bool inside = (state.mask & bit) != 0u;
                if (std::abs(tNear - tFar) < kBoxQueryMinimum || (!inside && tFar < kBoxQueryMinimum)) return;
                const float local = inside ? std::max(tFar, 0.0f) : std::max(tNear, 0.0f);
                const float3 world = transform_point(helper.Transform(), oL + dL * local);
                // An entry behind the origin (the origin lies inside a box the
                // state does not list) is where the walk stands, at distance
                // 0: measured from the shifted start it would lie the shift's
                // world length ahead, 1e8 for the fog's box 1e10 across,
                // beyond any surface.
                const float distance = !inside && local < kBoxQueryShift ? 0.0f : length(world - origin);
                if (distance < localMax) {
                    localMax = distance;
                    c.commit(distance + back);
                }
            })
            .on_surface_candidate([&](SurfaceCandidate &c) {
                if (!hasMeshVolumes) return;
                const float distance = c.hit().committed_ray_t - back;
                MeshCrossing crossing;
                if (!(distance < localMax) || !TakeMeshCrossing(resource, orientations, state, cursor, c.hit(),
                                                                distance, direction, discover, crossing))
                    return;
                localMax = distance;
                mesh = crossing;
                c.commit();
            })
            .trace();
    if (hit.miss()) return miss;
    CommittedHit result = hit;
    result.committed_ray_t = localMax;
    return result;
}

// ---- transmittance and emission of one volume --------------------------------------

float VolumeVisibility_RatioTracking(const VolumeMaterialRunner &materials, SamplerState &sampler,
                                     const VolumeInstance &volume, const float3 &start, const float3 &direction,
                                     ShaderGlobals &sg, float length) {
    const float majorant = materials.OpacityScale(volume);
    // A zero majorant would step by ln(1 - u) / 0 and a negative one
    // backwards: neither bounds the medium, which then takes nothing.
    if (!(majorant > 0.0f) || !std::isfinite(majorant)) return 1.0f;
    const float4x4 inverse = VolumeInstanceHelper{volume}.InvTransform();
    const bool box = !IsMeshBounded(volume);
    float T = 1.0f, t = 0.0f;
    for (uint32_t i = 0; i < kMaxRatioTrackingSteps; ++i) {
        t = t - std::log(1.0f - sampler.get1D()) / majorant;
        if (t >= length) break;
        const float3 p = start + direction * t;
        sg.position = p;
        sg.objectPosition = box ? BoxCoordinate(inverse, p) : p;
        sg.instanceIndex = volume.resourceIdx;
        sg.primitiveIndex = volume.materialIdx;
        T = T * (1.0f - std::clamp(materials.Density(volume, sg), 0.0f, 1.0f));
        if (T <= 0.0f) break;
    }
    return T;
}

float3 VolumeEmission(const VolumeMaterialRunner &materials, SamplerState &sampler, const VolumeInstance &volume,
                      const float3 &start, const float3 &direction, ShaderGlobals &sg, float length) {
    float3 L{0.0f};
    if (!materials.IsEmissive(volume)) return L;
    const float4x4 inverse = VolumeInstanceHelper{volume}.InvTransform();
    const float u = sampler.get1D();
    // t on [0, length] with density proportional to exp(-t).
    const float covered = 1.0f - std::exp(-length);
    const float t = -std::log(1.0f - u * covered);
    const float3 p = start + direction * t;
    sg.position = p;
    sg.objectPosition = BoxCoordinate(inverse, p);
    L = L + materials.Emission(volume, sg);
    return L * covered;
}

// ---- the handler -------------------------------------------------------------------

std::unique_ptr<VolumeHandler> VolumeHandler::CreateVolumeHandler(const DeviceResource *resource) {
    if (!resource || !HasVolumes(*resource)) return nullptr;
    return std::make_unique<VolumeHandler>(resource);
}

VolumeHandler::VolumeHandler(const DeviceResource *resource_) : resource{resource_}, materials{resource_} {
    if (!resource || !resource->geometry.volumeAccel) return;
    const size_t n = resource->geometry.volumeAccel->size();
    hasMeshVolumes = n > 1u || (n == 1u && !resource->geometry.volumePrimitive);
    if (hasMeshVolumes) meshOrientations = MeshVolumeOrientations(resource);
}

void VolumeHandler::LeaveMeshesOnAnUnboundedRay(RayVolumeState &state) const {
    bool left = false;
    for (uint32_t k = state.instanceCount; k-- > 0;)
        if (state.types[k] == kMeshBoundedVolume) {
            state.ExitVolume(state.instances[k]);
            left = true;
        }
    if (!left) return;
    if (strandedPaths.fetch_add(1, std::memory_order_relaxed) == 0u)
        logger::warning("A path counted itself inside a mesh-bounded volume on a ray that never leaves it: is the "
                        "volume's mesh closed? The path leaves the volume there (reported once per render set-up).");
}

void VolumeHandler::Initialize(RayVolumeState &state) const {
    state = RayVolumeState{};
    state.instanceCount = 0u;
    state.mask = 0u;
}

VolumeSample VolumeHandler::SampleSegment(const float3 &x, const float3 &w, float T, const RayVolumeState &state,
                                          ShaderGlobals &sg, SamplerState &sampler) const {
    VolumeSample out{};
    out.weight = float3{1.0f};
    out.lightNumerator = 1.0f;
    out.lightDenominator = 1.0f;
    const VolumeInstance *records[RayVolumeState::kCapacity] = {};
    float majorants[RayVolumeState::kCapacity] = {};
    const uint32_t count = std::min(state.instanceCount, RayVolumeState::kCapacity);
    float total = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        records[i] = RecordOf(resource, state.instances[i]);
        majorants[i] = records[i] ? materials.OpacityScale(*records[i]) : 0.0f;
        total += majorants[i];
    }
    if (!(total > 0.0f)) return out;

    // Fills the shading context for medium k at p.
    auto describe = [&](uint32_t k, const float3 &p) {
        const VolumeInstance &v = *records[k];
        sg.position = p;
        sg.objectPosition =
            state.types[k] == kBoxVolume ? BoxCoordinate(VolumeInstanceHelper{v}.InvTransform(), p) : p;
        sg.instanceIndex = v.resourceIdx;
        sg.primitiveIndex = v.materialIdx;
    };

    float t = kFreeFlightStart;
    float3 p = x;
    for (uint32_t i = 0; i < kMaxFreeFlightSteps; ++i) {
        const float dt = -std::log(1.0f - sampler.get1D()) / total;
        t += dt;
        if (t >= T) break;
        p = p + w * dt;
        float target = sampler.get1D() * total;
        int chosen = -1;
        for (uint32_t k = 0; k < count; ++k) {
            if (!records[k]) continue;
            describe(k, p);
            const float d = std::clamp(materials.Density(*records[k], sg), 0.0f, 1.0f) * majorants[k];
            if (target > 0.0f && target <= d) chosen = static_cast<int>(k);
            target -= d;
        }
        if (chosen < 0) continue; // a null collision
        describe(static_cast<uint32_t>(chosen), p);
        VolumeClosure closure{out.weight, out.secondary, out.phaseParameters};
        materials.FillClosure(*records[chosen], sg, closure);
        out.weight = closure.albedo;
        out.secondary = closure.secondary;
        out.phaseParameters = closure.phaseParameters;
        out.position = p;
        out.scattered = true;
        break;
    }
    return out;
}

// Walks the boundaries of the media along `ray` (unit direction) from its
// origin over `surfaceDistance`, entering and leaving them in `state`, and
// hands every stretch inside media to onStretch(origin, length), which ends
// the walk by returning true (a scatter). With `discover`, the exit of a
// mesh-bounded volume the state does not list is taken too, handed to
// onDiscovered(volume, distance from the walk's start): the walk started
// inside it. `unbounded`: the ray goes on to infinity. The ray's origin
// ends where the walk stopped, or at the surface.
template <typename OnStretch, typename OnDiscovered>
void VolumeHandler::WalkMedia(Ray &ray, float surfaceDistance, bool unbounded, bool discover, RayVolumeState &state,
                              OnStretch &&onStretch, OnDiscovered &&onDiscovered) const {
    const float3 direction = ray_direction(ray);
    const float3 start = ray_origin(ray);
    uint32_t visited = 0u;
    BoundaryCursor cursor = BoundaryCursor::Start(start);
    for (uint32_t step = 0; step < kMaxVolumeWalkSteps; ++step) {
        const float3 origin = ray_origin(ray);
        MeshCrossing mesh;
        const CommittedHit bound = TraceVolumeBound(resource, meshOrientations, origin, direction, surfaceDistance,
                                                    state, visited, hasMeshVolumes, cursor, mesh, discover);
        // A ray to infinity leaves every closed mesh it is inside: one that
        // meets no exit of a listed mesh is not inside it.
        if (hasMeshVolumes && bound.miss() && unbounded) LeaveMeshesOnAnUnboundedRay(state);
        if (state.instanceCount > 0u) {
            const float end = bound.miss() ? surfaceDistance : std::max(bound.committed_ray_t, 0.0f);
            if (end > 0.0f && onStretch(origin, end)) return;
        }
        // Inside a medium already sampled to the end of the ray.
        if (state.instanceCount > 0u && bound.miss() && unbounded) break;
        if (bound.miss()) {
            ray_set_origin(ray, origin + direction * surfaceDistance);
            break;
        }
        float3 next = origin;
        if (bound.is_procedural()) {
            // A box boundary.
            const uint32_t id = bound.inst + bound.prim;
            const VolumeInstance *record = RecordOf(resource, id);
            if (!record) break;
            const uint32_t bit = RayVolumeState::Bit(id);
            const bool inside = state.Entered(id);
            const VolumeInstanceHelper helper{*record};
            const float4x4 inverse = helper.InvTransform();
            const float3 oL = transform_point(inverse, origin);
            const float3 dL = normalize(make_float3x3(inverse) * direction);
            float tNear = 0.0f, tFar = 0.0f;
            RayBoxIntersection(oL, dL, kHalfBox, tNear, tFar);
            const bool contains = tNear < 0.0f && tFar > 0.0f;
            const bool full = state.instanceCount >= RayVolumeState::kCapacity;
            if (!inside && full) {
                // Four media are listed and this one cannot join them: it is
                // passed over, unsampled, from here on. A box around the
                // origin is passed where the walk stands (moving to its exit
                // would jump past the boundaries of listed media inside it,
                // which would then stay listed beyond their boxes); a box
                // ahead, at its entry.
                visited |= bit;
                if (contains) continue;
            } else if (!inside && contains) {
                // The origin lies inside a box the state does not list: list
                // it, and the next query finds its exit.
                state.EnterVolume(id, kBoxVolume);
                continue;
            }
            const float3 local = oL + dL * (inside ? tFar : tNear);
            if (!inside && full) {
                // Passed over at its entry (above).
            } else if (dot(dL, BoxFaceNormal(local)) <= 0.0f) {
                state.EnterVolume(id, kBoxVolume);
            } else {
                visited |= bit;
                state.ExitVolume(id);
            }
            next = transform_point(helper.Transform(), local);
            cursor.MovedTo(next);
        } else {
            // A mesh boundary: one whose crossing changes what the state
            // lists (MeshBoundaries.h).
            if (!hasMeshVolumes) break;
            float3 n = mesh.boundary.normal;
            if (mesh.leaving) {
                visited |= RayVolumeState::Bit(bound.inst);
                n = -n;
                if (!state.Lists(bound.inst)) onDiscovered(bound.inst, dot(origin - start, direction) + mesh.distance);
                state.ExitVolume(bound.inst);
            } else {
                state.EnterVolume(bound.inst, kMeshBoundedVolume);
            }
            const uint2 id{bound.inst, bound.prim};
            if (mesh.distance <= 0.0f) {
                // At or just behind the origin: the walk stands where it is.
                cursor.Crossed(id, mesh.distance, origin, false);
                continue;
            }
            next = kernel_math::offset_ray(mesh.boundary.point, -n);
            cursor.Crossed(id, PlaneDistance(mesh.boundary.point, n, next, direction), next, true);
        }
        surfaceDistance -= length(origin - next);
        ray_set_origin(ray, next);
        if (surfaceDistance <= 0.0f) break;
    }
}

VolumeSample VolumeHandler::TraversePath(Ray ray, const CommittedHit &hit, const uint4 &depthRecord,
                                         SamplerState &sampler, RayVolumeState &state) const {
    ShaderGlobals sg{SHADER_GLOBAL_VOLUME};
    const float3 direction = ray_direction(ray);
    sg.rayDirection = direction;
    sg.depthRecord = depthRecord;
    VolumeSample result{};
    if (!resource || !resource->geometry.volumeAccel) return result;

    const float surfaceDistance = hit.miss() ? ray_t_max(ray) : hit.committed_ray_t;
    const float3 start = ray_origin(ray);
    ShaderGlobals segmentGlobals{SHADER_GLOBAL_VOLUME};
    segmentGlobals.rayDirection = direction;
    segmentGlobals.depthRecord = depthRecord;
    WalkMedia(
        ray, surfaceDistance, hit.miss(), false, state,
        [&](const float3 &origin, float end) {
            result = SampleSegment(origin, direction, end, state, segmentGlobals, sampler);
            return result.scattered;
        },
        [](uint32_t, float) {});
    const float travelled = result.scattered ? length(result.position - start) : surfaceDistance;
    result.emission = Emission(start, direction, sg, travelled, sampler);
    return result;
}

float VolumeHandler::Transmittance(Ray ray, const CommittedHit &hit, RayVolumeState &state,
                                   SamplerState &sampler) const {
    float T = 1.0f;
    if (!resource || !resource->geometry.volumeAccel || hit.miss()) return T;
    const float3 start = ray_origin(ray);
    const float3 direction = ray_direction(ray);
    ShaderGlobals sg{SHADER_GLOBAL_VOLUME};
    sg.rayDirection = direction;
    WalkMedia(
        ray, hit.committed_ray_t, false, true, state,
        [&](const float3 &origin, float end) {
            for (uint32_t k = 0; k < state.instanceCount && k < RayVolumeState::kCapacity; ++k)
                if (const VolumeInstance *record = RecordOf(resource, state.instances[k]))
                    T = T * VolumeVisibility_RatioTracking(materials, sampler, *record, origin, direction, sg, end);
            return !(T > 0.0f);
        },
        [&](uint32_t volume, float distance) {
            if (const VolumeInstance *record = RecordOf(resource, volume))
                T = T * VolumeVisibility_RatioTracking(materials, sampler, *record, start, direction, sg, distance);
        });
    return std::max(T, 0.0f);
}

compute::float3 VolumeHandler::Emission(const float3 &origin, const float3 &direction, ShaderGlobals &sg,
                                        float distance, SamplerState &sampler) const {
    float3 L{0.0f};
    if (!resource || !resource->geometry.volumeAccel || !resource->geometry.volumePrimitive || !(distance > 0.0f))
        return L;
    VisitBoxes(*resource->geometry.volumeAccel, make_ray(origin, direction, 0.0f, distance),
               [&](ProceduralCandidate &c) {
                   const VolumeInstance *record = RecordOf(resource, c.hit().inst + c.hit().prim);
                   if (!record) return;
                   float3 start;
                   float length = 0.0f;
                   const Ray &q = c.ray();
                   if (!BoxSegment(*record, ray_origin(q), ray_direction(q), ray_t_max(q), start, length)) return;
                   sg.instanceIndex = record->resourceIdx;
                   sg.primitiveIndex = record->materialIdx;
                   L = L + VolumeEmission(materials, sampler, *record, start, ray_direction(q), sg, length);
               });
    return L;
}

compute::float3 VolumeHandler::Visibility(const float3 &origin, const float3 &direction, ShaderGlobals &sg,
                                          float distance, SamplerState &sampler) const {
    float T = 1.0f;
    if (!resource || !resource->geometry.volumeAccel || !resource->geometry.volumeInstances) return float3{T};
    const Accel &accel = *resource->geometry.volumeAccel;

    if (hasMeshVolumes) {
        // Mesh-bounded volumes: from boundary to boundary, each stretch
        // charged for every volume listed over it (nested volumes for each
        // of them); a volume the segment started in (its state is fresh) is
        // charged from the segment's start when it is left.
        float3 pos = origin;
        RayVolumeState st{};
        float remaining = distance;
        const float3 w = normalize(direction);
        BoundaryCursor cursor = BoundaryCursor::Start(pos);
        for (uint32_t i = 0; i < kMaxShadowBoundaries; ++i) {
            MeshCrossing c;
            if (!NextMeshCrossing(resource, meshOrientations, st, cursor, pos, w, remaining, true, c)) break;
            const VolumeInstance *record = RecordOf(resource, c.hit.inst);
            if (!record) break;
            if (c.distance > 0.0f)
                for (uint32_t k = 0; k < st.instanceCount; ++k)
                    if (const VolumeInstance *listed = RecordOf(resource, st.instances[k]))
                        T = T * VolumeVisibility_RatioTracking(materials, sampler, *listed, pos, direction, sg,
                                                               c.distance);
            float3 n = c.boundary.normal;
            if (c.leaving) {
                n = -n;
                if (!st.Lists(c.hit.inst))
                    T = T * VolumeVisibility_RatioTracking(materials, sampler, *record, origin, direction, sg,
                                                           dot(pos - origin, w) + c.distance);
                st.ExitVolume(c.hit.inst);
            } else {
                st.EnterVolume(c.hit.inst, kMeshBoundedVolume);
            }
            const uint2 id{c.hit.inst, c.hit.prim};
            if (c.distance <= 0.0f) {
                cursor.Crossed(id, c.distance, pos, false);
                continue;
            }
            const float3 next = kernel_math::offset_ray(c.boundary.point, -n);
            cursor.Crossed(id, PlaneDistance(c.boundary.point, n, next, w), next, true);
            remaining = remaining - length(pos - next);
            pos = next;
            if (remaining <= 0.0f) break;
        }
    }

    if (resource->geometry.volumePrimitive) {
        // Box volumes: each box the segment crosses, over its clipped chord.
        // The layer reports a box once per query, so each is charged once.
        ShaderGlobals sgBox{SHADER_GLOBAL_VOLUME};
        VisitBoxes(accel, make_ray(origin, direction, 0.0f, distance), [&](ProceduralCandidate &c) {
            const VolumeInstance *record = RecordOf(resource, c.hit().inst + c.hit().prim);
            if (!record) return;
            float3 start;
            float length = 0.0f;
            const Ray &q = c.ray();
            if (!BoxSegment(*record, ray_origin(q), ray_direction(q), ray_t_max(q), start, length)) return;
            T = T * VolumeVisibility_RatioTracking(materials, sampler, *record, start, ray_direction(q), sgBox,
                                                   length);
        });
    }
    return float3{T};
}

LightSample VolumeHandler::SampleVolumeLighting(const DeviceResource *scene, SamplerState &sampler,
                                                const LightSampler *lightSampler, const float3 &position,
                                                const float3 &direction, const VolumeClosure &closure,
                                                bool allowLights) const {
    LightSample ls{};
    if (lightSampler == nullptr || !allowLights || !lightSampler->LightingAvailable()) return ls;
    // A point in a medium has no normal (sg.normal stays 0): the samplers
    // weigh every direction alike there.
    ShaderGlobals sg{SHADER_GLOBAL_VOLUME};
    sg.position = position;
    sg.lightingSet = kMediumLightingSet;
    // The sampler's whole choice, as at a surface: a choice by index alone
    // leaves out the lights a sampler takes beside its index choice (the
    // default BVH-RIS sampler's dome and directional lights), and a medium
    // lit only by those would receive no light at all.
    lightSampler->SampleLightEmission(scene, ls, sg, sampler, sampler);
    if (!(ls.pdf > 0.0f && ls.selectionPdf > 0.0f)) {
        ls.pdf = 0.0f;
        return ls;
    }
    ls.pdf = ls.pdf * ls.selectionPdf;
    ls.radiance = ls.radiance * PhaseDensity(closure.phaseParameters, direction, ls.direction) * closure.albedo;
    return ls;
}

} // namespace orvane
