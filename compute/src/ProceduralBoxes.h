#pragma once
// The boxes a procedural primitive's built structure traces: a copy of its box
// buffer (all key frames) behind the Embree geometry's user pointer.

#include <orvane/compute/ProceduralPrimitive.h>

#include <vector>

namespace orvane::compute::internal {

struct ProceduralBoxes {
    ProceduralKind kind = ProceduralKind::callback;
    std::vector<AABB> boxes; // keys * count
    size_t count = 0;        // per key frame
    uint keys = 1;
    float time_start = 0.0f, time_end = 1.0f;

    // Box prim at this time: blended between the two key frames around it.
    AABB box_at(uint prim, float time) const noexcept;
    // Whether the ray (object space) crosses box prim at this time within [t_min, t_max].
    bool crossed(uint prim, float time, const float org[3], const float dir[3], float t_min, float t_max) const noexcept;
    // The hit distance of box prim's sphere or box (by kind) within
    // [t_min, t_max], or NaN: the sphere's first surface crossing, the box's
    // entry or t_min inside it. n is set to the object-space outward normal
    // there (unnormalized; zero inside a box).
    float surface_hit(uint prim, float time, const float org[3], const float dir[3], float t_min, float t_max,
                      float n[3]) const noexcept;
};

} // namespace orvane::compute::internal
