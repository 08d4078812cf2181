#pragma once
// The point upload of a geometry rebuild, after the curves: every point set
// becomes one procedural primitive of the boxes point +- its radius, placed
// once per instance transform of the set (once, untransformed, without one;
// the set's visibility mask, user id 1) after the instances that already
// exist. Global instance id pointsInstanceBase + k reads its PointsInstance
// at position k of resource.pointsInstances (a set's record repeated for
// each of its instances); its points are resource.pointData from the
// record's pointStart on (x, y, z the position in the set's own space, w
// the radius), the box index of a hit being the point's index within its
// set. A ray query decides the sphere inside each box. The primvars the
// set's material reads are bound for its instances (GeometryPrimvars.h):
// constant ones, those of a value per instance, and those of a value per
// point, read by the point's index.
// There is no budget check for points.

#include "RenderCore/Internal/DeviceBuild/MeshUpload.h"

#include <orvane/compute/ProceduralPrimitive.h>

#include <vector>

namespace orvane {

class Points;

// The boxes of a point set's spheres: position - radius to position + radius.
std::vector<compute::AABB> PointBounds(const Points &points);

// Uploads the scene's point sets in the order the scene lists them and sets
// resource.geometry.pointsInstanceBase to the first point instance. Sets without points
// are skipped with a warning (they get no instance and no record).
void RebuildPoints(GeometryBuildTarget &target);

} // namespace orvane
