#pragma once
// Id hashes to floats and colors for cryptomatte and id AOVs.

#include <orvane/compute/Math.h>

namespace orvane::kernel_math {

using namespace orvane::compute;

// The Cryptomatte format's conversion: the hash read as a float bit
// pattern, with the lowest exponent bit flipped where the exponent is all
// zeros or all ones, so the result is never zero, denormal, infinite or NaN.
inline float hash_to_float(uint32_t h) noexcept {
    const uint32_t e = (h >> 23) & 255u;
    if ((e == 255u) | (e == 0u)) h = h ^ (1u << 23);
    return as<float>(h);
}

// (hash_to_float(h), then two fractions from the low 24 and 16 bits).
inline float3 hash_to_rgb(uint32_t h) noexcept {
    const float x = hash_to_float(h);
    const float d = static_cast<float>(4294967295u); // 2^32 after rounding
    return float3{x, static_cast<float>(h << 8) / d, static_cast<float>(h << 16) / d};
}

} // namespace orvane::kernel_math

using orvane::kernel_math::hash_to_float;
using orvane::kernel_math::hash_to_rgb;
