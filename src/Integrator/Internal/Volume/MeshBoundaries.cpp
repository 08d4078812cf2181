/*
 * Finds where a ray crosses the surfaces of mesh-bounded volumes and decides which crossings
 * count. MeshVolumeOrientations computes a winding sign per volume up front, and MeshBoundaryOf
 * uses it to turn a triangle hit into a world point and normal. NextMeshCrossing traces the ray
 * and passes each candidate to TakeMeshCrossing, which weighs it against the volumes the path
 * lists and the cursor's memory of what was passed. After taking a crossing the walk must update
 * the cursor, or the same face could be met again.
 */
#include "Integrator/Internal/Volume/MeshBoundaries.h"

#include "Integrator/Internal/Kernels/Film/AOVHitRecord.h"
#include "Internal/Records/DeviceKeys.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/VolumeInstance.h"
#include "Internal/Utility/ShadingMath.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Mesh.h>

#include <algorithm>
#include <cmath>

namespace orvane {

using namespace compute;

namespace {

// Relative sizes of the two look-backs: the window covers a surface's offset
// (a few units in the last place of each coordinate, along the normal) for
// rays down to a few degrees off the surface; the tolerance covers the
// rounding of two coincident triangles' distances.
constexpr float kWindowScale = 1e-4f;
constexpr float kToleranceScale = 4e-6f;
// Below this size of the coordinates the look-backs stop shrinking.
constexpr float kSmallestScale = 2.0f;

// Largest coordinate magnitude, never below kSmallestScale, since float rounding grows with the
// coordinates.
float Scale(const float3 &p) noexcept {
    return std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z), kSmallestScale});
}

// The object-space triangle `prim` of mesh resource r (triangles in slot
// 5 r, positions in slot 5 r + 1 of the geometry bindless array).
bool MeshTriangle(const DeviceResource *resource, uint32_t r, uint32_t prim, float3 &p0, float3 &p1,
                  float3 &p2) noexcept {
    // The slots, the triangle index and the three vertex indices are all checked before any output
    // is written, so a false result leaves p0, p1 and p2 as they were.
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

} // namespace

std::vector<float> MeshVolumeOrientations(const DeviceResource *resource) {
    std::vector<float> orientations;
    if (resource == nullptr || !resource->geometry.volumeInstances) return orientations;
    const Buffer<VolumeInstance> &records = *resource->geometry.volumeInstances;
    orientations.assign(records.size(), 0.0f);
    for (size_t id = 0; id < records.size(); ++id) {
        const VolumeInstance &record = records.data()[id];
        // Records without the mesh tag keep orientation 0, which MeshBoundaryOf refuses.
        if (record.transform[2].w != kMeshBoundedVolumeTag || !resource->geometry.geometryBindless) continue;
        const BindlessArrayView bindless = resource->geometry.geometryBindless->view();
        const uint32_t r = record.resourceIdx;
        if (!bindless.has_buffer(MeshSlot(r, MESH_SLOT_TRIANGLES))) continue;
        const size_t count = bindless.buffer<Triangle>(MeshSlot(r, MESH_SLOT_TRIANGLES)).size();
        // Six times the signed volume: positive where the winding makes the
        // normals point out.
        double volume = 0.0;
        // One unreadable triangle abandons the mesh, because the sign of a partial sum could be
        // wrong.
        bool complete = true;
        for (uint32_t prim = 0; prim < count && complete; ++prim) {
            float3 p0, p1, p2;
            complete = MeshTriangle(resource, r, prim, p0, p1, p2);
            if (!complete) break;
            const float3 c = cross(p1, p2);
            // Summed in double to limit cancellation between large terms. For the tetrahedron with
            // corners at the origin and the three unit axis points, only the face away from the
            // origin contributes: x . (y x z) = 1, six times its volume of 1/6.
            volume += double(p0.x) * c.x + double(p0.y) * c.y + double(p0.z) * c.z;
        }
        // A volume of exactly 0 counts as +1; an empty mesh stays at 0.
        if (complete && count > 0) orientations[id] = volume < 0.0 ? -1.0f : 1.0f;
    }
    return orientations;
}

bool MeshBoundaryOf(const DeviceResource *resource, const std::vector<float> &orientations, uint32_t inst,
                    uint32_t prim, const float2 &bary, MeshBoundary &out) noexcept {
    // The resource must not be null and must have a volume acceleration structure, which is read
    // below without a test; NextMeshCrossing checks both before it traces.
    const auto &records = resource->geometry.volumeInstances;
    if (!records || inst >= records->size() || inst >= orientations.size() || orientations[inst] == 0.0f)
        return false;
    const VolumeInstance &record = records->data()[inst];
    float3 p0, p1, p2;
    if (!MeshTriangle(resource, record.resourceIdx, prim, p0, p1, p2)) return false;
    const float4x4 m = resource->geometry.volumeAccel->instance_transform(inst);
    const float3x3 m3 = make_float3x3(m);
    float3 n = cross(p1 - p0, p2 - p0);
    if (MaxAbsComponent(n) < 1e-8f) n = cross(p0 - p1, p2 - p1);
    // The inverse transpose keeps the normal perpendicular to the face under non-uniform scaling,
    // where the plain matrix would tilt it. The orientation is +1 or -1 here, as 0 was refused
    // above.
    out.normal = normalize(TransposeInverse(m3) * (n * orientations[inst]));
    // The barycentrics weigh p1 and p2, and p0 gets the rest: (0.25, 0.5) leaves it 0.25.
    const float w = 1.0f - bary.x - bary.y;
    out.point = m3 * (p0 * w + p1 * bary.x + p2 * bary.y) + m[3].xyz();
    return true;
}

// At (100, -3, 0) the window is 0.01 and the tolerance 0.0004; with all coordinates within 2 of
// zero they stay at 0.0002 and 0.000008.
float BoundaryWindow(const float3 &p) noexcept { return kWindowScale * Scale(p); }
float CrossingTolerance(const float3 &p) noexcept { return kToleranceScale * Scale(p); }

BoundaryCursor BoundaryCursor::Start(const float3 &origin) noexcept {
    BoundaryCursor c;
    c.floor = -BoundaryWindow(origin);
    return c;
}

void BoundaryCursor::Crossed(uint2 id, float distance, const float3 &origin, bool moved) noexcept {
    // Two triangles are remembered, so that with two coincident faces, taking the second does not
    // make the first eligible again.
    before = last;
    last = id;
    // What lies before the crossing was passed; a crossing behind a walk that
    // stays never takes the floor back.
    const float behind = distance - CrossingTolerance(origin);
    // After a move the old floor was measured from another origin and is dropped. Otherwise the
    // floor only rises: from -0.0002, a crossing at -0.0001 near the world origin lifts it to
    // -0.000108.
    floor = moved ? behind : std::max(floor, behind);
}

float PlaneDistance(const float3 &point, const float3 &normal, const float3 &origin, const float3 &direction) noexcept {
    const float along = dot(direction, normal);
    // Written as a negated comparison so that a NaN also takes this branch instead of reaching the
    // division.
    if (!(std::abs(along) > 1e-6f)) return -BoundaryWindow(origin);
    return dot(point - origin, normal) / along;
}

// Only the floor changes; the last two triangles stay remembered.
void BoundaryCursor::MovedTo(const float3 &origin) noexcept { floor = -CrossingTolerance(origin); }

bool TakeMeshCrossing(const DeviceResource *resource, const std::vector<float> &orientations,
                      const RayVolumeState &state, const BoundaryCursor &cursor, const SurfaceHit &hit,
                      float distance, const float3 &direction, bool discover, MeshCrossing &out) noexcept {
    // The negated form also refuses a NaN distance. This test and the identity test come before
    // the costlier triangle fetch.
    if (!(distance >= cursor.floor)) return false;
    const uint2 id{hit.inst, hit.prim};
    if (all(id == cursor.last) || all(id == cursor.before)) return false;
    MeshBoundary b;
    if (!MeshBoundaryOf(resource, orientations, hit.inst, hit.prim, hit.bary, b)) return false;
    const bool leaving = dot(direction, b.normal) > 0.0f;
    const bool listed = state.Lists(hit.inst);
    // A crossing that changes what the state lists; with `discover`, the
    // exit of an unlisted volume ahead as well.
    if (leaving != listed && !(discover && leaving && distance > 0.0f)) return false;
    out.hit = make_committed_hit(hit);
    // The hit's own distance was measured from the set-back start of the query, so it is replaced
    // by the distance from the walk's origin.
    out.hit.committed_ray_t = distance;
    out.boundary = b;
    out.distance = distance;
    out.leaving = leaving;
    return true;
}

bool NextMeshCrossing(const DeviceResource *resource, const std::vector<float> &orientations,
                      const RayVolumeState &state, const BoundaryCursor &cursor, const float3 &origin,
                      const float3 &direction, float maxDistance, bool discover, MeshCrossing &out) {
    if (!resource || !resource->geometry.volumeAccel) return false;
    // Embree's rays start at their origin: the query starts `back` behind it.
    const float back = std::max(0.0f, -cursor.floor);
    float nearest = maxDistance;
    bool found = false;
    // The length grows by the same set-back, so the far end stays at maxDistance from the walk's
    // origin.
    resource->geometry.volumeAccel->query_all(make_ray(origin - direction * back, direction, 0.0f, maxDistance + back), 0xffu)
        .on_procedural_candidate([](ProceduralCandidate &) {})
        .on_surface_candidate([&](SurfaceCandidate &c) {
            const float distance = c.hit().committed_ray_t - back;
            MeshCrossing crossing;
            // The comparison is strict: a crossing at exactly maxDistance is not taken, and of two
            // at equal distance the first one reported wins.
            if (!(distance < nearest) ||
                !TakeMeshCrossing(resource, orientations, state, cursor, c.hit(), distance, direction, discover,
                                  crossing))
                return;
            nearest = distance;
            out = crossing;
            found = true;
            // Committing only accepted candidates lets the trace shorten to them, while a refused
            // face does not hide the boundaries beyond it.
            c.commit();
        })
        .trace();
    return found;
}

} // namespace orvane
