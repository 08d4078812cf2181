#pragma once
// USD's implicit shapes (Sphere, Cylinder, Cone, Capsule, and the Cylinder_1
// and Capsule_1 of two radii) as the polygon meshes the delegate renders:
// every vertex on the shape's own surface and every normal the surface's own
// there (a cylinder's and a cone's flat caps have their axis for normal), on
// a grid fine enough that a silhouette, whichever way it is seen, lies within
// 0.2 % of the shape's (the inscribed 64-gon has 0.16 % less area than its
// circle). The mesh is polygonal: shaded with these normals it is smooth, and
// it is never subdivided (UsdImaging's own coarse cages, refined, shrink the
// surface: a sphere's by 8 % in radius).
//
// The points and normals come from USD's mesh generators (geomUtil), which
// lay the shapes along z; the shape's axis turns them (a rotation, so the
// winding keeps its sense).

#include <pxr/base/vt/types.h>
#include <pxr/imaging/pxOsd/meshTopology.h>

#include <cstddef>

namespace HdKsImplicitShapes {

enum class Kind { Sphere, Cylinder, Cone, Capsule };

// Segments around the axis (every shape) and along it: pole to pole on a
// sphere, equator to pole on each half sphere of a capsule.
inline constexpr size_t kRadialSegments = 64;
inline constexpr size_t kSphereAxialSegments = 32;
inline constexpr size_t kCapsuleCapSegments = 16;

// A shape's size as the schemas give it: a sphere's and a cone's radius is
// `bottom`; a cylinder's and a capsule's two radii `bottom` (toward -axis)
// and `top` (equal unless the prim is one of the _1 schemas); `height` the
// length of the spine (a capsule's without its half spheres); `axis` 0, 1
// or 2 for X, Y, Z.
struct Shape {
    Kind kind = Kind::Sphere;
    double bottom = 1.0, top = 1.0, height = 2.0;
    int axis = 2;
};

// The faces of every shape of the kind, whatever its size: right-handed,
// subdivision scheme "none".
PXR_NS::PxOsdMeshTopology TopologyOf(Kind kind);
// The vertices and their normals, one each per point of the topology.
PXR_NS::VtVec3fArray PointsOf(const Shape &shape);
PXR_NS::VtVec3fArray NormalsOf(const Shape &shape);

} // namespace HdKsImplicitShapes
