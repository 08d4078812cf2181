#pragma once
// Random 32-bit words as numbers in [0, 1). The fraction word / 2^32 rounded
// to a float is 1 exactly for the 128 largest words; a sample of 1 breaks
// what callers rely on (-log(1 - u) is infinite, u * n indexes past n), so
// those words give the largest float below 1 instead. Every other word gives
// the same float as the plain conversion.

#include <cstdint>

namespace orvane {

inline float WordToUnitFloat(uint32_t word) noexcept {
    const float f = static_cast<float>(word) * 0x1p-32f;
    return f < 1.0f ? f : 0x1.fffffep-1f;
}

} // namespace orvane
