#pragma once
// A set of hair or fibre strands: every strand's control points one after
// another (position and, in w, the radius), the number of control points per
// strand, optional end-of-shutter positions for deformation blur, transforms,
// and the Geometry members. Hosts fill the public members directly.
//
// Invariants kept by the filling host: endPositions is empty or as long as
// controlPoints; strandSizes add up to the length of controlPoints.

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
    explicit Curve(std::string id);

    // Limits every strand to at most n control points, placed at equal arc
    // lengths along the strand's polyline from its first to its last point
    // (all four components interpolated linearly); end positions follow at the
    // same places. 0 leaves the curve unchanged. Primvars are not resampled.
    void Resample(uint32_t n);

    std::vector<compute::float4> controlPoints;
    std::vector<compute::float3> endPositions;
    std::vector<uint32_t> strandSizes;
    std::map<float, TransformMatrix> motionTransforms;
    std::vector<TransformMatrix> instanceTransforms;
};

} // namespace orvane
