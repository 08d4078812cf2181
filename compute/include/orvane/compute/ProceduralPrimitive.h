#pragma once
// Procedural primitives: user geometry given by axis-aligned boxes. Whether a
// ray hits the thing inside a box, and where, is decided by the procedural
// candidate callback of a ray query (RayQuery.h); closest-hit and any-hit
// traces without such a callback never report procedural hits.
//
// With motion the box buffer holds every key frame one after another, all of
// key 0 first; the boxes blend linearly between keys. A box whose minimum
// exceeds its maximum on some axis (or holds a NaN) is empty and never hit.

#include <orvane/compute/BottomLevel.h>

namespace orvane::compute {

struct AABB {
    float packed_min[3];
    float packed_max[3];
};
static_assert(sizeof(AABB) == 24);

class ProceduralPrimitive : public BottomLevel {
public:
    ProceduralPrimitive() = default;

    template <typename AB>
    explicit ProceduralPrimitive(const AB &boxes, const AccelOption &option = {})
        : ProceduralPrimitive{detail::raw_view(boxes), option} {
        static_assert(sizeof(detail::buffer_element_t<AB>) >= sizeof(AABB), "boxes are AABB records");
    }
    ProceduralPrimitive(detail::RawView boxes, const AccelOption &option);

    size_t box_count() const noexcept { return primitive_count(); } // of one key frame
};

} // namespace orvane::compute
