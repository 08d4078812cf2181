#include "HdKsImplicitShapes.h"

#include <pxr/base/gf/matrix4d.h>
#include <pxr/imaging/geomUtil/capsuleMeshGenerator.h>
#include <pxr/imaging/geomUtil/coneMeshGenerator.h>
#include <pxr/imaging/geomUtil/cylinderMeshGenerator.h>
#include <pxr/imaging/geomUtil/sphereMeshGenerator.h>
#include <pxr/imaging/pxOsd/tokens.h>

PXR_NAMESPACE_USING_DIRECTIVE

namespace HdKsImplicitShapes {

namespace {

constexpr size_t kRadial = kRadialSegments;

// Turns the generators' z onto the axis (row vectors, as USD's matrices
// act): X takes (x, y, z) to (z, x, y), Y to (y, z, x); both are rotations.
const GfMatrix4d *FrameOf(int axis) {
    static const GfMatrix4d x(0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1);
    static const GfMatrix4d y(0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1);
    return axis == 0 ? &x : axis == 1 ? &y : nullptr;
}

size_t PointCount(Kind kind) {
    switch (kind) {
    case Kind::Sphere: return GeomUtilSphereMeshGenerator::ComputeNumPoints(kRadial, kSphereAxialSegments);
    case Kind::Cylinder: return GeomUtilCylinderMeshGenerator::ComputeNumPoints(kRadial);
    case Kind::Cone: return GeomUtilConeMeshGenerator::ComputeNumPoints(kRadial);
    case Kind::Capsule: return GeomUtilCapsuleMeshGenerator::ComputeNumPoints(kRadial, kCapsuleCapSegments);
    }
    return 0;
}

} // namespace

PxOsdMeshTopology TopologyOf(Kind kind) {
    PxOsdMeshTopology generated;
    switch (kind) {
    case Kind::Sphere: generated = GeomUtilSphereMeshGenerator::GenerateTopology(kRadial, kSphereAxialSegments); break;
    case Kind::Cylinder: generated = GeomUtilCylinderMeshGenerator::GenerateTopology(kRadial); break;
    case Kind::Cone: generated = GeomUtilConeMeshGenerator::GenerateTopology(kRadial); break;
    case Kind::Capsule: generated = GeomUtilCapsuleMeshGenerator::GenerateTopology(kRadial, kCapsuleCapSegments); break;
    }
    return PxOsdMeshTopology(PxOsdOpenSubdivTokens->none, generated.GetOrientation(), generated.GetFaceVertexCounts(),
                             generated.GetFaceVertexIndices());
}

VtVec3fArray PointsOf(const Shape &s) {
    VtVec3fArray points(PointCount(s.kind));
    const GfMatrix4d *frame = FrameOf(s.axis);
    GfVec3f *out = points.data();
    switch (s.kind) {
    case Kind::Sphere:
        GeomUtilSphereMeshGenerator::GeneratePoints(out, kRadial, kSphereAxialSegments, s.bottom, frame);
        break;
    case Kind::Cylinder:
        GeomUtilCylinderMeshGenerator::GeneratePoints(out, kRadial, s.bottom, s.top, s.height, frame);
        break;
    case Kind::Cone: GeomUtilConeMeshGenerator::GeneratePoints(out, kRadial, s.bottom, s.height, frame); break;
    case Kind::Capsule:
        GeomUtilCapsuleMeshGenerator::GeneratePoints(out, kRadial, kCapsuleCapSegments, s.bottom, s.top, s.height,
                                                     frame);
        break;
    }
    return points;
}

VtVec3fArray NormalsOf(const Shape &s) {
    VtVec3fArray normals(PointCount(s.kind));
    const GfMatrix4d *frame = FrameOf(s.axis);
    GfVec3f *out = normals.data();
    switch (s.kind) {
    case Kind::Sphere: GeomUtilSphereMeshGenerator::GenerateNormals(out, kRadial, kSphereAxialSegments, frame); break;
    case Kind::Cylinder:
        GeomUtilCylinderMeshGenerator::GenerateNormals(out, kRadial, s.bottom, s.top, s.height, frame);
        break;
    case Kind::Cone: GeomUtilConeMeshGenerator::GenerateNormals(out, kRadial, s.bottom, s.height, frame); break;
    case Kind::Capsule:
        GeomUtilCapsuleMeshGenerator::GenerateNormals(out, kRadial, kCapsuleCapSegments, s.bottom, s.top, s.height,
                                                      frame);
        break;
    }
    return normals;
}

} // namespace HdKsImplicitShapes
