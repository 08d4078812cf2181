#pragma once
// Procedural primitives: user geometry given by axis-aligned boxes. Their
// intersection kind says what a box holds:
// - callback: whatever a ray query's procedural candidate callback decides
//   (RayQuery.h); closest-hit and any-hit traces never report these boxes;
// - sphere: the sphere inscribed in the box, centred at the box's centre with
//   half its smallest extent as radius (a point of radius r is the cube
//   centre +- r);
// - box: the box itself as a region (a volume's bounds).
// Sphere and box hits are exact and commit like opaque triangles: traces and
// ray queries report them without calling any callback; hit_type is
// HitType::procedural, bary (0, 0) and committed_ray_t the hit distance in
// [t_min, t_max], which an instance transform does not change:
// - sphere: the first crossing of its surface, the entry; for an interval
//   that starts inside the sphere, the exit (its far side);
// - box: where the interval first lies inside the box, the entry; for an
//   interval that starts inside the box, t_min itself.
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

enum class ProceduralKind : uint32_t { callback = 0, sphere = 1, box = 2 };

class ProceduralPrimitive : public BottomLevel {
public:
    ProceduralPrimitive() = default;

    template <typename AB>
    explicit ProceduralPrimitive(const AB &boxes, const AccelOption &option = {},
                                 ProceduralKind kind = ProceduralKind::callback)
        : ProceduralPrimitive{internal::raw_view(boxes), option, kind} {
        static_assert(sizeof(internal::buffer_element_t<AB>) >= sizeof(AABB), "boxes are AABB records");
    }
    template <typename AB>
    ProceduralPrimitive(const AB &boxes, ProceduralKind kind, const AccelOption &option = {})
        : ProceduralPrimitive{boxes, option, kind} {}
    ProceduralPrimitive(internal::RawView boxes, const AccelOption &option,
                        ProceduralKind kind = ProceduralKind::callback);

    size_t box_count() const noexcept { return primitive_count(); } // of one key frame
    ProceduralKind kind() const noexcept; // callback for an empty handle
};

} // namespace orvane::compute
