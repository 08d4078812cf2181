#pragma once
// Integer hashes of one 32-bit word, for kernels and host code alike.

#include <cstdint>

namespace orvane {

// The lowbias32 integer hash (Chris Wellons' hash prospector).
constexpr uint32_t lowbias32(uint32_t x) noexcept {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

} // namespace orvane
