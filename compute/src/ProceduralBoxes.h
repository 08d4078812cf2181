#pragma once
// The boxes a procedural primitive's built structure traces: a copy of its box
// buffer (all key frames) behind the Embree geometry's user pointer.

#include <orvane/compute/ProceduralPrimitive.h>

#include <vector>

namespace orvane::compute::detail {

struct ProceduralBoxes {
    std::vector<AABB> boxes; // keys * count
    size_t count = 0;        // per key frame
    uint keys = 1;
    float time_start = 0.0f, time_end = 1.0f;

    // Whether the ray (object space) crosses box prim at this time within [t_min, t_max].
    bool crossed(uint prim, float time, const float org[3], const float dir[3], float t_min, float t_max) const noexcept;
};

} // namespace orvane::compute::detail
