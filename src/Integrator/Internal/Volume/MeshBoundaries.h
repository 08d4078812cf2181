#pragma once
// How the medium walks meet the triangles of mesh-bounded volumes, so that a
// path lists a mesh-bounded medium exactly while it is inside it.
//
// A walk takes a triangle as a boundary only where crossing it changes what
// the path's state lists: a listed volume left (the ray leaves through the
// triangle's outer side) or an unlisted one entered. Faces that change
// nothing (the entry face behind a path that has just entered, a face of a
// volume already listed) are passed over, so a walk may look a little
// behind its origin without meeting again what it crossed: it takes the
// crossings it stands just past (a scatter point that rounding put beyond
// the face, a face coincident with the one just crossed, such as two media
// sharing a face or a medium filling a glass, the offset of a surface's next
// ray). How far behind is BoundaryWindow at the start of a walk and, after
// a crossing, CrossingTolerance behind that crossing (the rounding of two
// coincident faces' distances), so that the faces the walk passed before
// stay passed.
//
// Which side is outside comes from the winding, counter-clockwise seen from
// outside, corrected for meshes wound the other way (their signed volume is
// negative) and carried through the instance transform by its normal
// matrix (a mirroring transform keeps outside outside). The volume meshes
// are traced watertight (the device build asks for it), so a ray through an
// edge two triangles share meets one of them.

#include "Integrator/Internal/Volume/RayVolumeState.h"

#include <orvane/compute/Math.h>
#include <orvane/compute/Ray.h>

#include <cstdint>
#include <vector>

namespace orvane {

class DeviceResource;

// +1 for a mesh-bounded volume wound counter-clockwise seen from outside,
// -1 for one wound the other way, 0 for a record that is no mesh (or whose
// triangles are not in the device scene); indexed by volume identifier.
std::vector<float> MeshVolumeOrientations(const DeviceResource *resource);

// A triangle of a mesh-bounded volume where a ray meets it: the world point
// and the unit outward normal.
struct MeshBoundary {
    compute::float3 point{};
    compute::float3 normal{};
};

// The boundary of mesh volume `inst` at triangle `prim` and barycentrics
// `bary`; false where the record or the triangle is not in the device scene.
bool MeshBoundaryOf(const DeviceResource *resource, const std::vector<float> &orientations, uint32_t inst,
                    uint32_t prim, const compute::float2 &bary, MeshBoundary &out) noexcept;

// How far behind its origin a walk looks at its start, and how far behind a
// crossing it looks after it, for a walk standing at p: relative to the
// size of p's coordinates (the rounding of points and distances grows with
// it), with a floor near the origin of world space, where the offset of a
// surface's next ray is absolute.
float BoundaryWindow(const compute::float3 &p) noexcept;
float CrossingTolerance(const compute::float3 &p) noexcept;

// Where a walk stands along its ray among the mesh boundaries: crossings
// nearer than `floor` (a distance along the ray from the walk's origin,
// negative behind it) are behind what the walk has passed; `last` and
// `before` are the last two triangles crossed (instance, primitive), which
// a crossing at the very point of another must not take again.
struct BoundaryCursor {
    float floor = 0.0f;
    compute::uint2 last{~0u, ~0u};
    compute::uint2 before{~0u, ~0u};

    // At the start of a walk from `origin`.
    static BoundaryCursor Start(const compute::float3 &origin) noexcept;
    // After crossing triangle `id` `distance` along the ray from `origin`
    // (negative: behind it), where the walk now stands: it moved there off
    // the crossing (`moved`), or stayed.
    void Crossed(compute::uint2 id, float distance, const compute::float3 &origin, bool moved) noexcept;
    // After the walk moved to `origin` on another volume's boundary.
    void MovedTo(const compute::float3 &origin) noexcept;
};

// Where the ray (origin, unit direction) meets the plane through `point` of
// unit normal `normal`, as a distance along it; the window back for a ray
// along the plane.
float PlaneDistance(const compute::float3 &point, const compute::float3 &normal, const compute::float3 &origin,
                    const compute::float3 &direction) noexcept;

// A mesh boundary a walk takes.
struct MeshCrossing {
    compute::CommittedHit hit{};
    MeshBoundary boundary{};
    float distance = 0.0f; // along the ray from the walk's origin; may be negative down to the cursor's floor
    bool leaving = false;  // the ray leaves the volume through it
};

// Whether the triangle candidate `hit` (distance along the ray from the
// walk's origin) is a boundary the walk takes, filling `out` if so. With
// `discover`, a leaving face ahead of an unlisted volume is taken too: the
// walk started inside a volume its state did not list (a shadow segment's
// fresh state).
bool TakeMeshCrossing(const DeviceResource *resource, const std::vector<float> &orientations,
                      const RayVolumeState &state, const BoundaryCursor &cursor, const compute::SurfaceHit &hit,
                      float distance, const compute::float3 &direction, bool discover, MeshCrossing &out) noexcept;

// The nearest mesh boundary the walk takes along (origin, unit direction)
// within maxDistance, looking back to the cursor's floor; false if none.
bool NextMeshCrossing(const DeviceResource *resource, const std::vector<float> &orientations,
                      const RayVolumeState &state, const BoundaryCursor &cursor, const compute::float3 &origin,
                      const compute::float3 &direction, float maxDistance, bool discover, MeshCrossing &out);

} // namespace orvane
