#pragma once
// The point upload of a geometry rebuild, after the curves: every point set
// becomes one procedural primitive of the boxes point +- radius, placed once
// (identity transform, the set's visibility mask, user id 1) after the
// instances that already exist. The instance of the k-th uploaded set has
// global instance id pointsInstanceBase + k and reads its PointsInstance at
// position k of resource.pointsInstances; its points are resource.pointData
// from the record's pointStart on (x, y, z the world position, w 0), the box
// index of a hit being the point's index within its set. A ray query decides
// the sphere inside each box. There is no budget check for points.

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
