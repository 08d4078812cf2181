#pragma once
// The widening of an IEEE 754 binary16 value, held as its bits, to float:
// exact for every value, infinities and NaN payloads kept. Inline, for the
// hot paths that unpack half-precision records one value at a time;
// half_bits_to_float (Math.h) is this function.

#include <bit>
#include <cstdint>

namespace orvane::compute {

inline float widen_half_bits(uint16_t h) noexcept {
    const uint32_t sign = (static_cast<uint32_t>(h) & 0x8000u) << 16;
    const uint32_t e = (h >> 10) & 0x1Fu;
    const uint32_t m = h & 0x3FFu;
    uint32_t x;
    if (e == 0) {
        if (m == 0) {
            x = sign;
        } else { // subnormal: normalize
            int shift = 0;
            uint32_t mm = m;
            while (!(mm & 0x400u)) { mm <<= 1; ++shift; }
            x = sign | ((113u - shift) << 23) | ((mm & 0x3FFu) << 13);
        }
    } else if (e == 31) {
        x = sign | 0x7F800000u | (m << 13);
    } else {
        x = sign | ((e + 112u) << 23) | (m << 13);
    }
    return std::bit_cast<float>(x);
}

} // namespace orvane::compute
