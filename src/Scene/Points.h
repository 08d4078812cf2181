#pragma once
// A point set: positions (x, y, z used) and one radius for every point. The
// device build makes each point a procedural primitive of box point +- radius.

#include "Scene/Geometry.h"

#include <orvane/compute/Vector.h>

#include <string>
#include <vector>

namespace orvane {

class Points : public Geometry {
public:
    explicit Points(const std::string &id) : Geometry(id) {}

    std::vector<compute::float4> points;
    float radius = 0.01f;
};

} // namespace orvane
