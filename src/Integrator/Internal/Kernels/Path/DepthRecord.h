#pragma once
// The view over a path's packed bounce counters, one uint4 the path carries
// from bounce to bounce (all zero when it starts):
//
//   x  bits 0-7 rough bounces (8-15 carry space), bit 16 alpha-determined
//   y  bits 0-7 delta bounces (8-15 carry space), bit 16 record-alpha
//   z  transmission bounces (whole word)
//   w  subsurface bounces (whole word)
//
// The 8-bit counts are read through the mask 255 but incremented on the
// whole word, so a flag at bit 16 takes 65,536 increments to disturb. A
// DepthRecord holds only a reference to the caller's uint4 (a copy refers to
// the same record). DepthRecord<const compute::uint4> offers the readers
// only; DepthRecord<compute::uint4> also the increments and flag sets, which
// never clear anything.

#include <orvane/compute/Vector.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace orvane {

// The least count of a path's delta, transmission and subsurface bounces
// together (DepthRecord::aux_depth) that ends it, whatever its depth: glass,
// a walk or a chain of mirrors is followed through this far however few
// rough bounces a path may make.
constexpr uint32_t kLeastAuxiliaryBounceLimit = 16u;

// The count of those bounces at which a path of `depth` rough bounces ends.
inline uint32_t AuxiliaryBounceLimit(uint32_t depth) noexcept { return std::max(depth, kLeastAuxiliaryBounceLimit); }

template <typename V>
class DepthRecord {
    static_assert(std::is_same_v<std::remove_const_t<V>, compute::uint4>, "a DepthRecord views a uint4");

public:
    static constexpr uint32_t kCountMask = 255u;
    static constexpr uint32_t kFlagBit = 0x10000u;

    explicit DepthRecord(V &record) noexcept : d{record} {}

    uint32_t rough_depth() const noexcept { return d.x & kCountMask; }
    uint32_t delta_depth() const noexcept { return d.y & kCountMask; }
    uint32_t transmission_depth() const noexcept { return d.z; }
    uint32_t total_depth() const noexcept { return (d.x & kCountMask) + (d.y & kCountMask) + d.z + d.w; }
    // The total without the rough count.
    uint32_t aux_depth() const noexcept { return (d.y & kCountMask) + d.z + d.w; }
    bool ever_hit() const noexcept { return total_depth() > 0u; }
    // Only rough and transmission bounces make a path indirect.
    bool indirect() const noexcept { return (d.x & kCountMask) + d.z > 0u; }
    // More than one rough or transmission bounce: light counts as scattered
    // indirect light.
    bool scattered_light_indirect() const noexcept { return (d.x & kCountMask) + d.z > 1u; }
    bool alpha_determined() const noexcept { return (d.x & kFlagBit) > 0u; }
    bool record_alpha() const noexcept { return (d.y & kFlagBit) > 0u; }

    // ---- mutators (mutable records only) ----
    void rough_increase() const noexcept requires(!std::is_const_v<V>) { d.x += 1u; }
    void delta_increase() const noexcept requires(!std::is_const_v<V>) { d.y += 1u; }
    void transmission_increase() const noexcept requires(!std::is_const_v<V>) { d.z += 1u; }
    void ss_increase() const noexcept requires(!std::is_const_v<V>) { d.w += 1u; }
    void set_alpha_determined() const noexcept requires(!std::is_const_v<V>) { d.x |= kFlagBit; }
    void set_record_alpha(bool b) const noexcept requires(!std::is_const_v<V>) {
        if (b) d.y |= kFlagBit;
    }

private:
    V &d;
};

DepthRecord(compute::uint4 &) -> DepthRecord<compute::uint4>;
DepthRecord(const compute::uint4 &) -> DepthRecord<const compute::uint4>;

} // namespace orvane
