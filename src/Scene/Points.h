#pragma once
// A point set: positions (x, y, z used), one radius per point (or one for
// every point), where the set is placed, and the Geometry members. The
// device build makes each point a procedural sphere inside the box point +-
// radius, placed once per instance transform.
//
// Primvars the set's material reads are bound for it: a constant one, and one
// of a value per point (PerVertex), as long as the positions.

#include "Scene/Geometry.h"
#include "Scene/TransformMatrix.h"

#include <orvane/compute/Vector.h>

#include <string>
#include <vector>

namespace orvane {

class Points : public Geometry {
public:
    explicit Points(const std::string &id) : Geometry(id) {}

    // The radius of point i: radii[i] when there is one per point, else
    // `radius`.
    float RadiusOf(size_t i) const noexcept { return radii.size() == points.size() ? radii[i] : radius; }

    std::vector<compute::float4> points;
    float radius = 0.01f;
    std::vector<float> radii; // one per point, or empty
    // One placement of the set each; none: once, where the positions are.
    std::vector<TransformMatrix> instanceTransforms;
};

} // namespace orvane
