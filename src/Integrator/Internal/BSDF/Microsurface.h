#pragma once
// The random-walk microsurface of the multiple-scattering dielectric: a
// Trowbridge-Reitz (GGX) slope distribution of widths alpha_x, alpha_y over a
// uniform height distribution on [-1, 1], after Heitz, Hanika, d'Eon and
// Dachsbacher, "Multiple-Scattering Microfacet BSDFs with the Smith Model"
// (2016), and the visible-normal sampling of Heitz and d'Eon (2014).
//
// Directions are unit vectors of the local frame, z along the macro normal.
// A height of 1e38 (not infinity) is the sentinel of a ray that has left the
// microsurface upwards, -1e38 its mirror below the interface. Near-vertical
// directions (|z| > 0.9999) take constant early results, which spares the
// walk the trigonometry where the general formulas lose precision.

#include <orvane/compute/Math.h>

#include <cmath>

// The escape sentinel of a walk's height.
inline constexpr float kMicrosurfaceEscape = 1e38f;

// 1 for positive x, -1 for negative, 0 for zero (either sign) and NaN.
inline float Sign(const float &x) noexcept {
    const float s = x < 0.0f ? -1.0f : 0.0f;
    return x > 0.0f ? 1.0f : s;
}

// Cumulative distribution of the uniform height on [-1, 1], and its inverse.
inline float UniformHeightC1(const float &h) noexcept { return std::min(1.0f, std::max(0.0f, 0.5f * (h + 1.0f))); }
inline float UniformHeightInvC1(const float &U) noexcept { return std::max(-1.0f, std::min(1.0f, 2.0f * U - 1.0f)); }

// The width of the distribution along the azimuth of wi; the floor keeps the
// division finite for wi along the normal.
inline float GGXAlpha_i(const orvane::compute::float3 &wi, const float &alpha_x, const float &alpha_y) noexcept {
    const float invSinTheta2 = 1.0f / std::max(1e-6f, 1.0f - wi.z * wi.z);
    const float cosPhi2 = wi.x * wi.x * invSinTheta2;
    const float sinPhi2 = wi.y * wi.y * invSinTheta2;
    return std::sqrt(cosPhi2 * alpha_x * alpha_x + sinPhi2 * alpha_y * alpha_y);
}

// Smith Lambda: 0 straight up, -1 straight down.
inline float GGXLambda(const orvane::compute::float3 &wi, const float &alpha_x, const float &alpha_y) noexcept {
    if (wi.z > 0.9999f) return 0.0f;
    if (wi.z < -0.9999f) return -1.0f;
    const float theta_i = std::acos(wi.z);
    const float a = 1.0f / (std::tan(theta_i) * GGXAlpha_i(wi, alpha_x, alpha_y));
    return 0.5f * (-1.0f + Sign(a) * std::sqrt(1.0f + 1.0f / (a * a)));
}

// Projected area of the microsurface towards wi per unit of macro area.
inline float GGXProjectedArea(const orvane::compute::float3 &wi, const float &alpha_x, const float &alpha_y) noexcept {
    if (wi.z > 0.9999f) return 1.0f;
    if (wi.z < -0.9999f) return 0.0f;
    const float theta_i = std::acos(wi.z);
    const float s = std::sin(theta_i);
    const float a_i = GGXAlpha_i(wi, alpha_x, alpha_y);
    return 0.5f * (wi.z + std::sqrt(wi.z * wi.z + s * s * a_i * a_i));
}

// Slope distribution.
inline float GGXP22(const float &slope_x, const float &slope_y, const float &alpha_x, const float &alpha_y) noexcept {
    const float tmp = (1.0f + slope_x * slope_x / (alpha_x * alpha_x)) + slope_y * slope_y / (alpha_y * alpha_y);
    return 1.0f / (3.1415927f * alpha_x * alpha_y * tmp * tmp);
}

// Distribution of normals; 0 for normals at or below the horizon.
inline float GGX_D(const orvane::compute::float3 &wm, const float &alpha_x, const float &alpha_y) noexcept {
    if (!(wm.z > 0.0f)) return 0.0f;
    const float slope_x = -wm.x / wm.z;
    const float slope_y = -wm.y / wm.z;
    return GGXP22(slope_x, slope_y, alpha_x, alpha_y) / (wm.z * wm.z * wm.z * wm.z);
}

// Distribution of the normals visible from wi; 0 when wi sees (almost) no
// microsurface or faces away from wm.
inline float GGX_D_wi(const orvane::compute::float3 &wi, const orvane::compute::float3 &wm, const float &alpha_x,
                      const float &alpha_y) noexcept {
    if (!(wm.z > 0.0f)) return 0.0f;
    const float pa = GGXProjectedArea(wi, alpha_x, alpha_y);
    if (!(pa > 1e-6f)) return 0.0f;
    return (1.0f / pa) * std::max(0.0f, orvane::compute::dot(wi, wm)) * GGX_D(wm, alpha_x, alpha_y);
}

// A slope visible from polar angle theta_i on the alpha = 1 surface, from two
// uniform numbers.
inline orvane::compute::float2 GGXSampleP22_11(const float &theta_i, const float &U1, const float &U2) noexcept {
    using orvane::compute::float2;
    if (theta_i < 1e-4f) {
        // Normal incidence: every normal is visible in proportion to D.
        const float r = std::sqrt(U1 / (1.0f - U1));
        const float phi = 6.2831855f * U2;
        return float2{r * std::cos(phi), r * std::sin(phi)};
    }
    const float tan_theta_i = std::sin(theta_i) / std::cos(theta_i);
    const float pa = 0.5f * (std::cos(theta_i) + 1.0f);
    if (!(pa >= 1e-4f)) return float2{0.0f, 0.0f};
    // A = 2 U1 / G1 - 1 with G1 = cos(theta_i) / pa.
    const float A = ((2.0f * U1) / std::cos(theta_i)) / (1.0f / pa) - 1.0f;
    const float B = tan_theta_i;
    const float tmp = 1.0f / (A * A - 1.0f);
    const float D = std::sqrt(std::max(0.0f, B * B * tmp * tmp - (A * A - B * B) * tmp));
    const float slope_x_1 = B * tmp - D;
    const float slope_x_2 = B * tmp + D;
    const float slope_x = (A < 0.0f || slope_x_2 > 1.0f / B) ? slope_x_1 : slope_x_2;
    const float S = U2 > 0.5f ? 1.0f : -1.0f;
    const float u = U2 > 0.5f ? 2.0f * (U2 - 0.5f) : 2.0f * (0.5f - U2);
    // A rational fit of the inverse of the conditional slope distribution.
    const float z = (u * (u * (u * 0.27385f - 0.73369f) + 0.46341f)) /
                    (u * (u * (u * 0.093073f + 0.30942f) - 1.0f) + 0.597999f);
    const float slope_y = S * z * std::sqrt(1.0f + slope_x * slope_x);
    return float2{slope_x, slope_y};
}

// A normal drawn from the distribution visible from wi: stretch to alpha = 1,
// sample a slope, rotate to the azimuth of wi, unstretch. A non-finite slope
// gives a NaN normal; the walk detects it.
inline orvane::compute::float3 GGXSampleD_wi(const orvane::compute::float3 &wi, const float &alpha_x,
                                             const float &alpha_y, const float &U1, const float &U2) noexcept {
    using namespace orvane::compute;
    const float3 wi_11 = normalize(float3{alpha_x * wi.x, alpha_y * wi.y, wi.z});
    const float2 slope_11 = GGXSampleP22_11(std::acos(wi_11.z), U1, U2);
    const float phi = std::atan2(wi_11.y, wi_11.x);
    const float c = std::cos(phi), s = std::sin(phi);
    float2 slope{c * slope_11.x - s * slope_11.y, s * slope_11.x + c * slope_11.y};
    slope.x *= alpha_x;
    slope.y *= alpha_y;
    return normalize(float3{-slope.x, -slope.y, 1.0f});
}

// Masking of a ray that leaves height h0 in direction wi.
inline float MicrosurfaceG1(const orvane::compute::float3 &wi, const float &h0, const float &alpha_x,
                            const float &alpha_y) noexcept {
    if (wi.z > 0.9999f) return 1.0f;
    if (wi.z <= 0.0f) return 0.0f;
    return std::pow(UniformHeightC1(h0), GGXLambda(wi, alpha_x, alpha_y));
}

// Height of the next intersection of a ray leaving height hr in direction wr,
// or kMicrosurfaceEscape when it leaves the microsurface.
inline float MicrosurfaceSampleHeight(const orvane::compute::float3 &wr, const float &hr, const float &U,
                                      const float &alpha_x, const float &alpha_y) noexcept {
    if (wr.z > 0.9999f) return kMicrosurfaceEscape;
    // Straight down always hits, below hr.
    if (wr.z < -0.9999f) return UniformHeightInvC1(U * UniformHeightC1(hr));
    // A horizontal ray hits at its own height.
    if (std::abs(wr.z) < 1e-4f) return hr;
    const float g1 = MicrosurfaceG1(wr, hr, alpha_x, alpha_y);
    if (U <= 1.0f - g1)
        return UniformHeightInvC1(UniformHeightC1(hr) / std::pow(1.0f - U, 1.0f / GGXLambda(wr, alpha_x, alpha_y)));
    return kMicrosurfaceEscape;
}
