#pragma once
// The arc cosine of one float as plain arithmetic (no call, no branch), so
// that a few of them side by side run in vector lanes: the spherical
// rectangle's set-up takes four per shading point and light, and the
// library's acosf is a call each.
//
// Cephes' asinf polynomial (about 2 ulp) on [0, 1/2]: for |x| <= 1/2,
// acos x = pi/2 - asin x; above, acos |x| = 2 asin sqrt((1 - |x|) / 2), and
// pi minus that for negative x. pi and pi/2 are added in two parts so that
// their own rounding does not count. NaN gives NaN; the argument must be in
// [-1, 1] (callers clamp).

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane {

namespace detail {
// asin s = s + s z (c4 z^4 + c3 z^3 + c2 z^2 + c1 z + c0), z = s^2, s <= 1/2.
constexpr float kAsinC4 = 4.2163199048e-2f, kAsinC3 = 2.4181311049e-2f, kAsinC2 = 4.5470025998e-2f,
                kAsinC1 = 7.4953002686e-2f, kAsinC0 = 1.6666752422e-1f;
constexpr float kPiHi = 3.14159274101257324f, kPiLo = -8.74227766e-8f;
constexpr float kHalfPiHi = 1.57079637050628662f, kHalfPiLo = -4.37113883e-8f;
} // namespace detail

inline float Acos(float x) noexcept {
    using namespace detail;
    const float a = std::fabs(x);
    const bool outer = a > 0.5f;
    const float zOuter = 0.5f * (1.0f - a);
    const float z = outer ? zOuter : a * a;
    const float s = outer ? std::sqrt(zOuter) : a;
    // asin s for s in [0, 1/2], z = s * s.
    const float p = s + s * z * ((((kAsinC4 * z + kAsinC3) * z + kAsinC2) * z + kAsinC1) * z + kAsinC0);
    const float twice = p + p;
    const float outerValue = x < 0.0f ? (kPiHi - twice) + kPiLo : twice;
    const float asinX = x < 0.0f ? -p : p;
    const float innerValue = (kHalfPiHi - asinX) + kHalfPiLo;
    return outer ? outerValue : innerValue;
}

#if defined(__SSE2__)
// Acos of the four lanes of v: the very floats Acos gives each (the same
// operations in the same order; the kernels are built without contracting
// them into fused ones).
inline __m128 Acos4(__m128 v) noexcept {
    using namespace detail;
    const auto select = [](__m128 mask, __m128 yes, __m128 no) {
        return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
    };
    const __m128 sign = _mm_set1_ps(-0.0f), half = _mm_set1_ps(0.5f);
    const __m128 a = _mm_andnot_ps(sign, v);
    const __m128 outer = _mm_cmpgt_ps(a, half);
    const __m128 zOuter = _mm_mul_ps(half, _mm_sub_ps(_mm_set1_ps(1.0f), a));
    const __m128 z = select(outer, zOuter, _mm_mul_ps(a, a));
    const __m128 s = select(outer, _mm_sqrt_ps(zOuter), a);
    __m128 q = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(kAsinC4), z), _mm_set1_ps(kAsinC3));
    q = _mm_add_ps(_mm_mul_ps(q, z), _mm_set1_ps(kAsinC2));
    q = _mm_add_ps(_mm_mul_ps(q, z), _mm_set1_ps(kAsinC1));
    q = _mm_add_ps(_mm_mul_ps(q, z), _mm_set1_ps(kAsinC0));
    const __m128 p = _mm_add_ps(s, _mm_mul_ps(_mm_mul_ps(s, z), q));
    const __m128 twice = _mm_add_ps(p, p);
    const __m128 negative = _mm_cmplt_ps(v, _mm_setzero_ps());
    const __m128 outerValue =
        select(negative, _mm_add_ps(_mm_sub_ps(_mm_set1_ps(kPiHi), twice), _mm_set1_ps(kPiLo)), twice);
    const __m128 asinX = select(negative, _mm_xor_ps(p, sign), p);
    const __m128 innerValue = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(kHalfPiHi), asinX), _mm_set1_ps(kHalfPiLo));
    return select(outer, outerValue, innerValue);
}
#endif

// Acos of four floats at once, in one vector where the processor has them:
// the very floats Acos gives each.
inline void Acos4(float x0, float x1, float x2, float x3, float (&out)[4]) noexcept {
#if defined(__SSE2__)
    // Made in registers: four stores read back as one vector would wait on
    // the stores.
    _mm_storeu_ps(out, Acos4(_mm_set_ps(x3, x2, x1, x0)));
#else
    out[0] = Acos(x0);
    out[1] = Acos(x1);
    out[2] = Acos(x2);
    out[3] = Acos(x3);
#endif
}

} // namespace orvane
