#pragma once
// A set of hair or fibre strands: every strand's control points one after
// another (position and, in w, the radius), the number of control points per
// strand, optional end-of-shutter positions for deformation blur, transforms,
// and the Geometry members. Hosts fill the public members directly.
//
// Invariants kept by the filling host: endPositions is empty or as long as
// controlPoints; strandSizes add up to the length of controlPoints.
//
// `basis` says how a strand's control points make its centre line and
// radius:
// - Strand (the default): a uniform cubic B-spline through the strand's
//   first and last point (the device build adds the phantom points
//   2 p0 - p1 and 2 p(m-1) - p(m-2)), or, under the render setting
//   "linearCurve", the polyline of the points;
// - Linear: the polyline of the points, whatever that setting says;
// - Bezier: cubic Bezier segments, points 3j to 3j + 3 making segment j, so
//   a strand holds 3k + 1 points for k segments (a strand of another count
//   is not drawn).

#include "Scene/Geometry.h"
#include "Scene/TransformMatrix.h"

#include <orvane/compute/Vector.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvane {

class Curve : public Geometry {
public:
    enum class Basis : uint8_t { Strand, Linear, Bezier };

    explicit Curve(std::string id);

    // Limits every strand to at most n control points, placed at equal arc
    // lengths along the strand's polyline from its first to its last point
    // (all four components interpolated linearly); end positions follow at the
    // same places. 0 leaves the curve unchanged, as does a Bezier basis (its
    // points are no polyline). Primvars are not resampled.
    void Resample(uint32_t n);

    std::vector<compute::float4> controlPoints;
    std::vector<compute::float3> endPositions;
    std::vector<uint32_t> strandSizes;
    std::map<float, TransformMatrix> motionTransforms;
    std::vector<TransformMatrix> instanceTransforms;
    Basis basis = Basis::Strand; // saved in scene files from version 4 on
};

} // namespace orvane
