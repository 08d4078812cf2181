/*
 * Names the pixel storage formats and converts between 32-bit floats and small unsigned floats
 * that have 5 exponent bits and m mantissa bits. The two conversions use the same layout, with the
 * exponent directly above the mantissa and no sign bit.
 */
#include <orvane/compute/PixelFormat.h>

#include <bit>
#include <cmath>

namespace orvane::compute {

const char *to_string(PixelStorage s) noexcept {
    // Without a default case, compilers that check switches over enums can report a missing
    // enumerator; values outside the enum reach the return below.
    switch (s) {
        case PixelStorage::BYTE1: return "BYTE1";
        case PixelStorage::BYTE2: return "BYTE2";
        case PixelStorage::BYTE4: return "BYTE4";
        case PixelStorage::SHORT1: return "SHORT1";
        case PixelStorage::SHORT2: return "SHORT2";
        case PixelStorage::SHORT4: return "SHORT4";
        case PixelStorage::INT1: return "INT1";
        case PixelStorage::INT2: return "INT2";
        case PixelStorage::INT4: return "INT4";
        case PixelStorage::HALF1: return "HALF1";
        case PixelStorage::HALF2: return "HALF2";
        case PixelStorage::HALF4: return "HALF4";
        case PixelStorage::FLOAT1: return "FLOAT1";
        case PixelStorage::FLOAT2: return "FLOAT2";
        case PixelStorage::FLOAT4: return "FLOAT4";
        case PixelStorage::R10G10B10A2: return "R10G10B10A2";
        case PixelStorage::R11G11B10: return "R11G11B10";
        case PixelStorage::BC1: return "BC1";
        case PixelStorage::BC2: return "BC2";
        case PixelStorage::BC3: return "BC3";
        case PixelStorage::BC4: return "BC4";
        case PixelStorage::BC5: return "BC5";
        case PixelStorage::BC6: return "BC6";
        case PixelStorage::BC7: return "BC7";
        case PixelStorage::UINT1: return "UINT1";
        case PixelStorage::UINT2: return "UINT2";
        case PixelStorage::UINT4: return "UINT4";
    }
    return "unknown";
}

namespace internal {

// Exponent bias 15 as in half floats; rounding to nearest even, overflow to
// infinity (exponent 31, mantissa 0).
uint32_t float_to_small_float(float f, uint m) noexcept {
    const uint32_t x = std::bit_cast<uint32_t>(f);
    // The format has no sign, so negative values, including negative infinity, become 0. NaN also
    // becomes 0 and does not survive a round trip.
    if ((x >> 31) != 0u || (x & 0x7FFFFFFFu) > 0x7F800000u) return 0u; // negative or NaN
    const uint32_t inf = 31u << m;
    if (x == 0x7F800000u) return inf;
    const int e = static_cast<int>(x >> 23) - 127 + 15;
    uint32_t r, rem, halfway;
    if (e >= 1) {
        const uint shift = 23u - m;
        // For 1.0f and m = 6, e is 15 and the result 15 << 6 = 960.
        r = (static_cast<uint32_t>(e) << m) | ((x & 0x7FFFFFu) >> shift);
        rem = x & ((1u << shift) - 1u);
        halfway = 1u << (shift - 1u);
    } else {
        // The result is subnormal: the shift grows by one for each exponent step below 1. With m =
        // 6, 2^-15 has e = 0 and shift 18, giving 32.
        const uint shift = (23u - m) + static_cast<uint>(1 - e);
        // Such inputs, zero among them, are far below half the smallest step, and shifting a
        // 32-bit value by 32 or more is undefined.
        if (shift >= 32u) return 0u;
        const uint32_t mant = (x & 0x7FFFFFu) | 0x800000u;
        r = mant >> shift;
        rem = mant & ((1u << shift) - 1u);
        halfway = 1u << (shift - 1u);
    }
    if (rem > halfway || (rem == halfway && (r & 1u))) ++r; // a carry moves into the exponent, as it should
    // Catches both exponents too large for 5 bits and a round-up past the largest finite value,
    // which would otherwise spill into NaN patterns or beyond.
    return r >= inf ? inf : r;
}

float small_float_to_float(uint32_t bits, uint m) noexcept {
    // The exponent is not masked, so bits above the m + 5 used ones must be zero.
    const uint32_t e = bits >> m, mant = bits & ((1u << m) - 1u);
    // Subnormals have no implicit leading one: with m = 6, 32 becomes 32 * 2^-20 = 2^-15.
    if (e == 0u) return std::ldexp(static_cast<float>(mant), -14 - static_cast<int>(m));
    if (e == 31u) return mant ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    return std::ldexp(1.0f + static_cast<float>(mant) / static_cast<float>(1u << m), static_cast<int>(e) - 15);
}

} // namespace internal

} // namespace orvane::compute
