#pragma once
// The PMJ02BN point table: 5 sets of 65,536 progressive multi-jittered (0,2)
// points with blue-noise point selection, compiled into the library. A point
// is two fractions of 2^32 (x, then y); point i of set s is entry
// s * 65,536 + i. In every set each prefix of 4^j points has one point in
// every elementary interval of area 4^-j, and each prefix of 2 * 4^j points
// one in every cell of the two near-square splits of area 2^-(2j+1).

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

// Point `index` of set `set` mod 5 of a device copy of the table, as floats.
// An entry of 2^32 - 128 or more rounds to exactly 1. Indices stay inside
// their set (index mod 65,536): callers keep them below 65,536.
inline orvane::compute::float2 _pmj02bn_sample(uint32_t set, uint32_t index,
                                               const orvane::compute::BufferView<orvane::compute::uint2> &table) noexcept {
    const uint32_t entry = (set % orvane::kPmj02SetCount) * orvane::kPmj02PointsPerSet + (index & 0xFFFFu);
    const orvane::compute::uint2 v = table.read(entry);
    return orvane::compute::float2{static_cast<float>(v.x) * 0x1p-32f, static_cast<float>(v.y) * 0x1p-32f};
}
