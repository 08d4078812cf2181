#pragma once
// Sine and cosine of one float together, as plain arithmetic that the
// compiler can run in vector lanes: a kernel that needs them for a batch of
// samples and for one sample alone gets the same floats from both (the
// library's sincosf is a call the vector loop cannot make, and its vector
// variant rounds differently).
//
// Range reduction by the nearest multiple j of pi/2 in three parts (Cody and
// Waite: each part times j is exact for |j| < 2^15), then the minimax
// polynomials of Cephes' sinf and cosf on [-pi/4, pi/4] (about 1 ulp there)
// and the quadrant of j. Meant for |x| up to a few thousand; beyond, or for
// NaN, the results are NaN.

#include <bit>
#include <cmath>
#include <cstdint>

namespace orvane {

inline void SinCos(float x, float &sine, float &cosine) noexcept {
    // Beyond the reach of the reduction the angle is replaced by NaN, and the
    // integer conversion sees 0 instead of a value it cannot hold.
    const bool inRange = std::fabs(x) < 16384.0f;
    const float a = inRange ? x : 0.0f;
    const float q = a * 0.63661977236758134f; // 2 / pi
    const int32_t j = static_cast<int32_t>(q + (q >= 0.0f ? 0.5f : -0.5f));
    const float fj = static_cast<float>(j);
    const float r = ((a - fj * 1.5703125f) - fj * 4.837512969970703125e-4f) - fj * 7.54978995489188216e-8f;
    const float r2 = r * r;
    const float s = r + r * r2 * (-1.6666654611e-1f + r2 * (8.3321608736e-3f + r2 * -1.9515295891e-4f));
    const float c = (1.0f - 0.5f * r2) +
                    r2 * r2 * (4.166664568298827e-2f + r2 * (-1.388731625493765e-3f + r2 * 2.443315711809948e-5f));
    // The quadrant by the two low bits of j: an odd one swaps the two, the
    // sine is negative in the third and fourth, the cosine in the second and
    // third (a flip of the sign bit, as negation is). Not a chain of
    // comparisons of j mod 4, which clang turns into a switch: a loop with a
    // switch does not vectorize.
    const uint32_t k = static_cast<uint32_t>(j);
    const bool odd = (k & 1u) != 0u;
    const float s0 = odd ? c : s, c0 = odd ? s : c;
    const uint32_t sineSign = (k & 2u) << 30, cosineSign = ((k + 1u) & 2u) << 30;
    const float sj = std::bit_cast<float>(std::bit_cast<uint32_t>(s0) ^ sineSign);
    const float cj = std::bit_cast<float>(std::bit_cast<uint32_t>(c0) ^ cosineSign);
    sine = inRange ? sj : NAN;
    cosine = inRange ? cj : NAN;
}

} // namespace orvane
