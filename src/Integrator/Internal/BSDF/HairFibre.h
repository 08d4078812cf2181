#pragma once
// The scattering terms of a hair fibre after Chiang, Bitterli, Tappan and
// Burley, "A Practical and Controllable Hair and Fur Model for Production
// Path Tracing" (2016), as the hair BSDF combines them: three explicit lobes
// (p = 0 R, 1 TT, 2 TRT) and a residual lobe (p = 3) of all higher orders;
// the longitudinal term Mp (with a logarithmic form for small variances, where
// the direct one overflows), the azimuthal term Np on a logistic trimmed to
// [-pi, pi], the attenuation Ap and the lobe-selection probabilities, the
// Bessel helpers, and the absorption coefficient from melanin concentrations
// or from a reflectance colour. The constants below are this renderer's,
// also where they differ from the paper (the melanin absorption, the 0.6931
// of the narrow Mp, the nine-term Bessel series).
//
// Angles: theta is the longitudinal angle (sin theta the component along the
// fibre), phi the azimuth around it, h in [-1, 1] the offset across the
// fibre width, gamma_o = asin(h) and gamma_t the offset angle inside.

#include "Internal/Utility/ShadingMath.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace orvane {

inline constexpr float kHairPi = 3.14159274f;
inline constexpr float kHairTwoPi = 6.28318548f;
// Lobes with their own azimuthal term; lobe 3 is the residual.
inline constexpr int kHairPMax = 3;

using HairAttenuation = std::array<compute::float3, 4>; // Ap per lobe
using HairLobePdf = std::array<float, 4>;              // lobe probabilities

// Modified Bessel function of the first kind, order 0, by its power series to
// the x^16 term (below the exact value for large x: I0(12) is 17791.4 against
// 18948.9).
inline float I0(float x) noexcept {
    x = x * x;
    float sum = 1.0f + 0.25f * x;
    float power = x * x;
    uint32_t fact2 = 1u; // (i!)^2, at most (8!)^2 = 1,625,702,400
    int four = 16;       // 4^i
    for (uint32_t i = 2; i <= 8; ++i) {
        fact2 = fact2 * (i * i);
        sum = sum + (power / static_cast<float>(four)) / static_cast<float>(fact2);
        power = power * x;
        four = four * 4;
    }
    return sum;
}

// ln I0(x): the series up to 12, the asymptotic expansion above (the two do
// not meet exactly at 12).
inline float LogI0(float x) noexcept {
    if (x > 12.0f) return x + 0.5f * ((-1.8378771f + std::log(1.0f / x)) + 1.0f / (8.0f * x));
    return std::log(I0(x));
}

// Longitudinal scattering for the variance v, normalized so that the integral
// of Mp cos(theta_i) over theta_i is 1. At v <= 0.1 sinh(1/v) and I0 overflow,
// so the logarithmic form is used there.
inline float Mp(float cosThetaI, float cosThetaO, float sinThetaI, float sinThetaO, float v) noexcept {
    const float a = (cosThetaI * cosThetaO) / v;
    const float b = (sinThetaI * sinThetaO) / v;
    const float invV = 1.0f / v;
    if (v <= 0.1f) return std::exp(LogI0(a) - b - invV + 0.6931f + std::log(1.0f / (2.0f * v)));
    return (std::exp(-b) * I0(a)) / (std::sinh(invV) * 2.0f * v);
}

// The azimuth at which lobe p leaves.
inline float Phi(int p, float gammaO, float gammaT) noexcept {
    return (static_cast<float>(2 * p) * gammaT - 2.0f * gammaO) + static_cast<float>(p) * kHairPi;
}

inline float Logistic(float x, float s) noexcept {
    x = std::abs(x);
    const float e = std::exp(-x / s);
    const float d = 1.0f + e;
    return e / (s * (d * d));
}

inline float LogisticCDF(float x, float s) noexcept {
    const float t = -x / s;
    return t > 88.0f ? 0.0f : 1.0f / (1.0f + std::exp(t));
}

// The logistic normalized over [-pi, pi]; every caller trims to that
// interval, so a and b are not read.
inline float TrimmedLogistic(float x, float s, float a, float b) noexcept {
    (void)a;
    (void)b;
    return Logistic(x, s) * 1.0f / (1.0f - 2.0f * LogisticCDF(-kHairPi, s));
}

// Inverts the trimmed logistic's CDF at u.
inline float SampleTrimmedLogistic(float u, float s, float a, float b) noexcept {
    const float ca = LogisticCDF(a, s);
    const float k = LogisticCDF(b, s) - ca;
    const float x = -s * std::log(1.0f / (u * k + ca) - 1.0f);
    return compute::clamp(x, a, b);
}

// Azimuthal scattering of lobe p at the relative azimuth phi.
inline float Np(float phi, int p, float s, float gammaO, float gammaT) noexcept {
    float dphi = phi - Phi(p, gammaO, gammaT);
    // Into [-pi, pi) without a loop.
    const float t = (dphi + kHairPi) / kHairTwoPi;
    dphi = ((dphi + kHairPi) - kHairTwoPi * std::floor(t)) - kHairPi;
    return TrimmedLogistic(dphi, s, -kHairPi, kHairPi);
}

// Attenuation of the four lobes at offset h (|h| <= 1) for the transmittance
// T of one pass through the fibre; the residual sums the geometric series of
// the higher orders.
inline void Ap(float cosThetaO, float eta, float h, const compute::float3 &T, HairAttenuation &ap) noexcept {
    using compute::float3;
    const float cosGammaO = std::sqrt(1.0f - h * h);
    const float cosTheta = cosThetaO * cosGammaO;
    const float f = FrDielectric(cosTheta, eta);
    ap[0] = float3{f};
    const float t = 1.0f - f;
    ap[1] = (t * t) * T;
    ap[2] = (ap[1] * T) * f;
    const float3 denominator = float3{1.0f} - T * f;
    ap[3] = ((ap[2] * f) * T) / denominator;
}

// Lobe probabilities proportional to the luminance of the attenuations.
inline void ComputeApPdf(const HairAttenuation &ap, HairLobePdf &apPdf) noexcept {
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i) sum = sum + kernel_math::luminance(ap[i]);
    for (int i = 0; i < 4; ++i) apPdf[i] = kernel_math::luminance(ap[i]) / sum;
}

// Absorption of eumelanin (ce) and pheomelanin (cp) concentrations.
inline compute::float3 SigmaAFromConcentration(float ce, float cp) noexcept {
    return ce * compute::float3{0.506f, 0.841f, 1.653f} + cp * compute::float3{0.343f, 0.733f, 1.924f};
}

// The fit of the absorption that gives a fibre of azimuthal roughness betaN
// the colour c.
inline float ScaleAlbedoByRoughness(float b) noexcept {
    return ((((0.245f * b + 5.574f) * b - 10.73f) * b + 2.532f) * b - 0.215f) * b + 5.969f;
}

inline compute::float3 SigmaAFromReflectance(const compute::float3 &c, float betaN) noexcept {
    const float d = ScaleAlbedoByRoughness(betaN);
    return compute::sqr(compute::log(c) / d);
}

// A uniform number in [0, 1) as the offset across the fibre, held to
// [-0.9, 0.9], which keeps the angles inside the fibre defined for eta >= 1.
inline float v2h(float v) noexcept { return compute::clamp(2.0f * v - 1.0f, -0.9f, 0.9f); }

// Two numbers from one: the number itself and the fraction of its double.
inline compute::float2 DemuxFloat(float u) noexcept { return compute::float2{u, compute::fract(2.0f * u)}; }

} // namespace orvane
