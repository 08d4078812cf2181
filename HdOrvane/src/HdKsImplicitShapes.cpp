/*
 * Turns a shape's kind, sizes and axis into the topology, points and normals of a polygon mesh by
 * way of USD's geomUtil generators. The topology depends on the kind alone, while points and
 * normals follow the sizes, so a new radius needs no new faces. The three results fit together
 * because they are made from the same segment counts, and points and normals go through the same
 * AxisFrame. Nothing is kept between calls.
 */
#include "HdKsImplicitShapes.h"

#include <pxr/imaging/geomUtil/capsuleMeshGenerator.h>
#include <pxr/imaging/geomUtil/coneMeshGenerator.h>
#include <pxr/imaging/geomUtil/cuboidMeshGenerator.h>
#include <pxr/imaging/geomUtil/cylinderMeshGenerator.h>
#include <pxr/imaging/geomUtil/planeMeshGenerator.h>
#include <pxr/imaging/geomUtil/sphereMeshGenerator.h>
#include <pxr/imaging/pxOsd/tokens.h>

PXR_NAMESPACE_USING_DIRECTIVE

namespace HdKsImplicitShapes {

namespace {

// Shared by the point count, the faces, the points and the normals. A different number in one of
// them would leave face indices without a vertex or let a generator write past its array.
constexpr size_t kRadial = kRadialSegments;

size_t PointCount(Kind kind) {
    switch (kind) {
    case Kind::Sphere: return GeomUtilSphereMeshGenerator::ComputeNumPoints(kRadial, kSphereAxialSegments);
    case Kind::Cylinder: return GeomUtilCylinderMeshGenerator::ComputeNumPoints(kRadial);
    case Kind::Cone: return GeomUtilConeMeshGenerator::ComputeNumPoints(kRadial);
    case Kind::Capsule: return GeomUtilCapsuleMeshGenerator::ComputeNumPoints(kRadial, kCapsuleCapSegments);
    case Kind::Cube: return GeomUtilCuboidMeshGenerator::ComputeNumPoints();
    case Kind::Plane: return GeomUtilPlaneMeshGenerator::ComputeNumPoints();
    }
    // Only a value outside the enum gets here; PointsOf then returns an empty array, as its switch
    // writes nothing for it either.
    return 0;
}

} // namespace

// Row i is where the generator's axis i goes. For X the rows send x to z, y to -y and z to x, so
// the spine point (0, 0, 1) lands on (1, 0, 0). Dropping the minus sign in either matrix would
// make the determinant -1 and mirror the mesh, turning its faces inside out.
GfMatrix4d AxisFrame(int axis) {
    switch (axis) {
    case 0: return GfMatrix4d(0, 0, 1, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1);
    case 1: return GfMatrix4d(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1);
    default: return GfMatrix4d(1.0);
    }
}

bool HasNormals(Kind kind) { return kind != Kind::Cube && kind != Kind::Plane; }

PxOsdMeshTopology TopologyOf(Kind kind) {
    PxOsdMeshTopology generated;
    switch (kind) {
    case Kind::Sphere: generated = GeomUtilSphereMeshGenerator::GenerateTopology(kRadial, kSphereAxialSegments); break;
    case Kind::Cylinder: generated = GeomUtilCylinderMeshGenerator::GenerateTopology(kRadial); break;
    case Kind::Cone: generated = GeomUtilConeMeshGenerator::GenerateTopology(kRadial); break;
    case Kind::Capsule: generated = GeomUtilCapsuleMeshGenerator::GenerateTopology(kRadial, kCapsuleCapSegments); break;
    case Kind::Cube: generated = GeomUtilCuboidMeshGenerator::GenerateTopology(); break;
    case Kind::Plane: generated = GeomUtilPlaneMeshGenerator::GenerateTopology(); break;
    }
    // Built anew to put "none" in place of the generator's own subdivision scheme; orientation,
    // counts and indices are taken over as they are.
    return PxOsdMeshTopology(PxOsdOpenSubdivTokens->none, generated.GetOrientation(), generated.GetFaceVertexCounts(),
                             generated.GetFaceVertexIndices());
}

VtVec3fArray PointsOf(const Shape &s) {
    VtVec3fArray points(PointCount(s.kind));
    const GfMatrix4d frame = AxisFrame(s.axis);
    // The generators write through this bare pointer and check no length, so PointCount has to
    // match what they write.
    GfVec3f *out = points.data();
    switch (s.kind) {
    case Kind::Sphere:
        GeomUtilSphereMeshGenerator::GeneratePoints(out, kRadial, kSphereAxialSegments, s.bottom, &frame);
        break;
    case Kind::Cylinder:
        GeomUtilCylinderMeshGenerator::GeneratePoints(out, kRadial, s.bottom, s.top, s.height, &frame);
        break;
    case Kind::Cone: GeomUtilConeMeshGenerator::GeneratePoints(out, kRadial, s.bottom, s.height, &frame); break;
    case Kind::Capsule:
        GeomUtilCapsuleMeshGenerator::GeneratePoints(out, kRadial, kCapsuleCapSegments, s.bottom, s.top, s.height,
                                                     &frame);
        break;
    case Kind::Cube: GeomUtilCuboidMeshGenerator::GeneratePoints(out, s.size, s.size, s.size, &frame); break;
    case Kind::Plane: GeomUtilPlaneMeshGenerator::GeneratePoints(out, s.width, s.length, &frame); break;
    }
    return points;
}

VtVec3fArray NormalsOf(const Shape &s) {
    // A cube or plane leaves here with an empty array, so its two cases below exist only to keep
    // the switch complete.
    if (!HasNormals(s.kind)) return VtVec3fArray();
    VtVec3fArray normals(PointCount(s.kind));
    const GfMatrix4d frame = AxisFrame(s.axis);
    GfVec3f *out = normals.data();
    switch (s.kind) {
    case Kind::Sphere: GeomUtilSphereMeshGenerator::GenerateNormals(out, kRadial, kSphereAxialSegments, &frame); break;
    case Kind::Cylinder:
        GeomUtilCylinderMeshGenerator::GenerateNormals(out, kRadial, s.bottom, s.top, s.height, &frame);
        break;
    case Kind::Cone: GeomUtilConeMeshGenerator::GenerateNormals(out, kRadial, s.bottom, s.height, &frame); break;
    case Kind::Capsule:
        GeomUtilCapsuleMeshGenerator::GenerateNormals(out, kRadial, kCapsuleCapSegments, s.bottom, s.top, s.height,
                                                      &frame);
        break;
    case Kind::Cube:
    case Kind::Plane: break;
    }
    return normals;
}

} // namespace HdKsImplicitShapes
