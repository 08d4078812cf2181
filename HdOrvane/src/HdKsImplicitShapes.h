#pragma once
// USD's implicit shapes (Sphere, Cube, Cylinder, Cone, Capsule, Plane, and
// the Cylinder_1 and Capsule_1 of two radii) as the polygon meshes the
// delegate renders. The round shapes: every vertex on the shape's own
// surface and every normal the surface's own there (a cylinder's and a
// cone's flat caps have their axis for normal), on a grid fine enough that a
// silhouette, whichever way it is seen, lies within 0.2 % of the shape's (the
// inscribed 64-gon has 0.16 % less area than its circle). A cube's six faces
// and a plane's one are the shape itself and have no normals of their own:
// each face is shaded by its own. The mesh is polygonal: shaded with these
// normals it is smooth, and it is never subdivided (UsdImaging's own coarse
// cages, refined, shrink the surface: a sphere's by 8 % in radius).
//
// The points and normals come from USD's mesh generators (geomUtil), which
// lay the shapes along z; AxisFrame turns them onto the shape's axis.

#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/vt/types.h>
#include <pxr/imaging/pxOsd/meshTopology.h>

#include <cstddef>

namespace HdKsImplicitShapes {

enum class Kind { Sphere, Cylinder, Cone, Capsule, Cube, Plane };
inline constexpr size_t kKindCount = 6;

// Segments around the axis (every round shape) and along it: pole to pole
// on a sphere, equator to pole on each half sphere of a capsule.
inline constexpr size_t kRadialSegments = 64;
inline constexpr size_t kSphereAxialSegments = 32;
inline constexpr size_t kCapsuleCapSegments = 16;

// A shape's size as the schemas give it: a sphere's and a cone's radius is
// `bottom`; a cylinder's and a capsule's two radii `bottom` (toward -axis)
// and `top` (equal unless the prim is one of the _1 schemas); `height` the
// length of the spine (a capsule's without its half spheres); a cube's edge
// `size`; a plane's `width` and `length`; `axis` 0, 1 or 2 for X, Y, Z (the
// spine of a cylinder, cone or capsule, the normal of a plane).
struct Shape {
    Kind kind = Kind::Sphere;
    double bottom = 1.0, top = 1.0, height = 2.0;
    double size = 2.0;
    double width = 2.0, length = 2.0;
    int axis = 2;
};

// The frame that lays a generator's shape on the schema's axis (a row-vector
// matrix, as USD's act): the generator's x, y and z go to the world axes
// that a Plane's width, length and axis take in the Plane schema (axis X:
// width along z, length along y; Y: width along x, length along z; Z: x and
// y), the generator's z (a round shape's spine, a plane's normal) to +axis.
// Every shape of an axis takes this frame. It is a rotation (the length's
// direction is -y for X and -z for Y), so the generators' faces keep their
// outward winding.
PXR_NS::GfMatrix4d AxisFrame(int axis);

// Whether the shape's mesh has normals of its own (the round shapes) or is
// shaded by its faces' (a cube, a plane).
bool HasNormals(Kind kind);

// The faces of every shape of the kind, whatever its size: right-handed,
// subdivision scheme "none".
PXR_NS::PxOsdMeshTopology TopologyOf(Kind kind);
// The vertices and, where HasNormals, their normals, one each per point of
// the topology.
PXR_NS::VtVec3fArray PointsOf(const Shape &shape);
PXR_NS::VtVec3fArray NormalsOf(const Shape &shape);

} // namespace HdKsImplicitShapes
