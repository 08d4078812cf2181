#include "Integrator/Internal/Volume/VolumeHandler.h"

#include "Integrator/Internal/Kernels/Film/AOVHitRecord.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/LightSampler/Lights/VolumeLight.h"
#include "Integrator/Internal/Volume/PhaseSampling.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/RayBoxIntersection.h"
#include "Internal/Utility/ShadingMath.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Mesh.h>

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

// The object-space triangle `prim` of mesh resource r (triangles in slot
// 5 r, positions in slot 5 r + 1 of the geometry bindless array).
bool MeshTriangle(const DeviceResource *resource, uint32_t r, uint32_t prim, float3 &p0, float3 &p1,
                  float3 &p2) noexcept {
    if (!resource->geometry.geometryBindless) return false;
    const BindlessArrayView bindless = resource->geometry.geometryBindless->view();
    if (!bindless.has_buffer(MeshSlot(r, MESH_SLOT_TRIANGLES)) ||
        !bindless.has_buffer(MeshSlot(r, MESH_SLOT_POSITIONS)))
        return false;
    const BufferView<Triangle> triangles = bindless.buffer<Triangle>(MeshSlot(r, MESH_SLOT_TRIANGLES));
    const BufferView<float3> positions = bindless.buffer<float3>(MeshSlot(r, MESH_SLOT_POSITIONS));
    if (prim >= triangles.size()) return false;
    const Triangle t = triangles.read(prim);
    if (t.i0 >= positions.size() || t.i1 >= positions.size() || t.i2 >= positions.size()) return false;
    p0 = positions.read(t.i0);
    p1 = positions.read(t.i1);
    p2 = positions.read(t.i2);
    return true;
}

float MaxAbsComponent(const float3 &v) noexcept { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

// A mesh boundary as the walks meet it: the world hit point and the unit
// world normal of the triangle (by its winding; the degenerate first cross
// product falls back to the one at the second corner).
struct MeshBoundary {
    float3 point;
    float3 normal;
};

bool MeshBoundaryOf(const DeviceResource *resource, const CommittedHit &hit, MeshBoundary &out) noexcept {
    const VolumeInstance *record = RecordOf(resource, hit.inst);
    float3 p0, p1, p2;
    if (!record || !MeshTriangle(resource, record->resourceIdx, hit.prim, p0, p1, p2)) return false;
    const float4x4 m = resource->geometry.volumeAccel->instance_transform(hit.inst);
    const float3x3 m3 = make_float3x3(m);
    float3 n = cross(p1 - p0, p2 - p0);
    if (MaxAbsComponent(n) < 1e-8f) n = cross(p0 - p1, p2 - p1);
    out.normal = normalize(TransposeInverse(m3) * n);
    out.point = m3 * hit.interpolate(p0, p1, p2) + m[3].xyz();
    return true;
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

CommittedHit TraceVolumeBound(const DeviceResource *resource, const float3 &origin, const float3 &direction,
                              float maxDistance, uint32_t mask, uint32_t visited, bool hasMeshVolumes) {
    CommittedHit miss{miss_instance, miss_instance, float2{0.0f, 0.0f}, HitType::miss, maxDistance};
    if (!resource || !resource->geometry.volumeAccel || !resource->geometry.volumeInstances) return miss;
    float localMax = maxDistance;
    const Ray ray = make_ray(origin, direction, 0.0f, maxDistance);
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
                const float3 o = ray_origin(c.ray());
                float3 oL = transform_point(inverse, o);
                const float3 dL = normalize(make_float3x3(inverse) * ray_direction(c.ray()));
                oL = oL - kBoxQueryShift * dL;
                float tNear = 0.0f, tFar = 0.0f;
                if (!RayBoxIntersection(oL, dL, kHalfBox, tNear, tFar)) return;
                const bool inside = (mask & bit) != 0u;
                if (std::abs(tNear - tFar) < kBoxQueryMinimum || (!inside && tFar < kBoxQueryMinimum)) return;
                const float local = inside ? std::max(tFar, 0.0f) : std::max(tNear, 0.0f);
                const float3 world = transform_point(helper.Transform(), oL + dL * local);
                const float distance = length(world - o);
                if (distance < localMax) {
                    localMax = distance;
                    c.commit(distance);
                }
            })
            .on_surface_candidate([&](SurfaceCandidate &c) {
                if (hasMeshVolumes && c.hit().committed_ray_t < localMax) {
                    localMax = c.hit().committed_ray_t;
                    c.commit();
                }
            })
            .trace();
    if (hit.miss()) return miss;
    CommittedHit result = hit;
    if (!hasMeshVolumes || hit.is_procedural()) result.committed_ray_t = localMax;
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

VolumeSample VolumeHandler::TraversePath(Ray ray, const CommittedHit &hit, const uint4 &depthRecord,
                                         SamplerState &sampler, RayVolumeState &state) const {
    ShaderGlobals sg{SHADER_GLOBAL_VOLUME};
    const float3 direction = ray_direction(ray);
    sg.rayDirection = direction;
    sg.depthRecord = depthRecord;
    VolumeSample result{};
    if (!resource || !resource->geometry.volumeAccel) return result;

    float surfaceDistance = hit.miss() ? ray_t_max(ray) : hit.committed_ray_t;
    const float3 start = ray_origin(ray);
    float travelled = surfaceDistance;
    uint32_t visited = 0u;
    ShaderGlobals segmentGlobals{SHADER_GLOBAL_VOLUME};
    segmentGlobals.rayDirection = direction;
    segmentGlobals.depthRecord = depthRecord;

    for (uint32_t step = 0; step < kMaxVolumeWalkSteps; ++step) {
        const float3 origin = ray_origin(ray);
        const CommittedHit bound =
            TraceVolumeBound(resource, origin, direction, surfaceDistance, state.mask, visited, hasMeshVolumes);
        if (state.instanceCount > 0u) {
            const float end = bound.miss() ? surfaceDistance : bound.committed_ray_t;
            result = SampleSegment(origin, direction, end, state, segmentGlobals, sampler);
            if (result.scattered) break;
        }
        // Inside a medium already sampled to the end of the ray.
        if (state.instanceCount > 0u && bound.miss() && hit.miss()) break;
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
        } else {
            // A mesh boundary.
            MeshBoundary b;
            if (!hasMeshVolumes || !MeshBoundaryOf(resource, bound, b)) break;
            float3 n = b.normal;
            if (dot(normalize(direction), n) > 0.0f) {
                visited |= RayVolumeState::Bit(bound.inst);
                n = -n;
                state.ExitVolume(bound.inst);
            } else {
                state.EnterVolume(bound.inst, kMeshBoundedVolume);
            }
            next = kernel_math::offset_ray(b.point, -n);
        }
        surfaceDistance -= length(origin - next);
        ray_set_origin(ray, next);
        if (surfaceDistance <= 0.0f) break;
    }

    if (result.scattered) travelled = length(result.position - start);
    result.emission = Emission(start, direction, sg, travelled, sampler);
    return result;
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
        // Mesh-bounded volumes: from boundary to boundary, each charged over
        // the stretch since the previous boundary when the segment leaves it.
        float3 pos = origin;
        RayVolumeState st{};
        float remaining = distance;
        const float3 w = normalize(direction);
        for (uint32_t i = 0; i < kMaxShadowBoundaries; ++i) {
            const CommittedHit hit = accel.trace_closest(make_ray(pos, direction, 0.0f, remaining), 0xffu);
            if (hit.miss()) break;
            const bool inside = st.Entered(hit.inst);
            const VolumeInstance *record = RecordOf(resource, hit.inst);
            MeshBoundary b;
            if (!record || !MeshBoundaryOf(resource, hit, b)) break;
            float3 n = b.normal;
            const bool leaving = dot(w, n) > 0.0f;
            const float d = length(pos - b.point);
            if (leaving) {
                n = -n;
                if (!inside && st.instanceCount < RayVolumeState::kCapacity) {
                    // The segment starts inside this volume: list it and
                    // meet the same boundary again as its exit.
                    st.EnterVolume(hit.inst, kMeshBoundedVolume);
                    continue;
                }
                st.ExitVolume(hit.inst);
                T = T * VolumeVisibility_RatioTracking(materials, sampler, *record, pos, direction, sg, d);
            } else {
                st.EnterVolume(hit.inst, kMeshBoundedVolume);
            }
            pos = kernel_math::offset_ray(b.point, -n);
            remaining = remaining - d;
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
