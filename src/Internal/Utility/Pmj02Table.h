#pragma once
// The PMJ02BN point table: 5 sets of 65,536 progressive multi-jittered (0,2)
// points with blue-noise point selection, compiled into the library. A point
// is two fractions of 2^32 (x, then y); point i of set s is entry
// s * 65,536 + i. In every set each prefix of 4^j points has one point in
// every elementary interval of area 4^-j, and each prefix of 2 * 4^j points
// one in every cell of the two near-square splits of area 2^-(2j+1).

#include "Internal/Utility/IntegerHash.h"

#include <orvane/compute/Buffer.h>

#include <cstdint>
#include <span>

namespace orvane {

constexpr uint32_t kPmj02SetCount = 5;
constexpr uint32_t kPmj02PointsPerSet = 65536;

// The host table as 32-bit words, x and y of each point in turn, set-major;
// empty when the library was built without its generated tables.
std::span<const uint32_t> Pmj02bnPoints() noexcept;

} // namespace orvane

namespace orvane::detail {

// The digital shift of block `block` (of 65,536 points) of a set, one 32-bit
// word per axis: an integer hash of block, set and axis.
constexpr uint32_t Pmj02BlockShift(uint32_t block, uint32_t set, uint32_t axis) noexcept {
    return lowbias32((block << 4) | (set << 1) | axis);
}

} // namespace orvane::detail

// Point `index` of set `set` mod 5 of a device copy of the table, as floats
// (an entry of the table of 2^32 - 128 or more rounds to exactly 1). The table holds
// 65,536 points a set; an index past them (a pixel of more samples) reads
// the point of its index mod 65,536 with both words XORed by a shift of its
// block of 65,536: a digital shift keeps every elementary interval of the
// block's (0,2) points one, so each block is stratified as the first is and
// long renders do not repeat their samples. Block 0 is the table itself.
inline orvane::compute::float2 _pmj02bn_sample(uint32_t set, uint32_t index,
                                               const orvane::compute::BufferView<orvane::compute::uint2> &table) noexcept {
    const uint32_t s = set % orvane::kPmj02SetCount;
    const uint32_t entry = s * orvane::kPmj02PointsPerSet + (index & 0xFFFFu);
    orvane::compute::uint2 v = table.read(entry);
    if (const uint32_t block = index >> 16; block != 0u) {
        // The shifted low bits would round some words up into the next
        // interval (and the largest to 1): only the 24 bits a float holds
        // are kept, which it converts exactly.
        v.x = (v.x ^ orvane::detail::Pmj02BlockShift(block, s, 0u)) & 0xFFFFFF00u;
        v.y = (v.y ^ orvane::detail::Pmj02BlockShift(block, s, 1u)) & 0xFFFFFF00u;
    }
    return orvane::compute::float2{static_cast<float>(v.x) * 0x1p-32f, static_cast<float>(v.y) * 0x1p-32f};
}
