#pragma once
// One placed volume. Its grids are the volume assets named by `asset`, "/" and
// the grid name ("density", "temperature", "heat"); a bound whose `asset` is
// empty names no grid and is a box of uniform density (the fog volume of the
// "fog" setting is one). Its volume material is named by the Geometry's
// materialId; the volume rebuild places it with the motion sample at time 0.

#include "Scene/Geometry.h"
#include "Scene/TransformMatrix.h"

#include <orvane/compute/Vector.h>

#include <map>
#include <string>

namespace orvane {

class VolumeBound : public Geometry {
public:
    explicit VolumeBound(const std::string &id) : Geometry(id) {}

    std::string asset;
    compute::float3 boundScale{0.0f, 0.0f, 0.0f};
    std::map<float, TransformMatrix> motionTransforms;
};

} // namespace orvane
