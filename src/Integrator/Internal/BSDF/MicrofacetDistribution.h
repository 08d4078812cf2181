#pragma once
// The anisotropic Trowbridge-Reitz (GGX) microfacet distribution: D, the
// Smith Lambda and its height-correlated masking-shadowing, two samplers of
// visible normals (the bounded spherical cap of Eto and Tokuyoshi 2023 with
// its density, and the slope-space sampler of Heitz and d'Eon 2014), and the
// rotation of the anisotropy frame. Local shading frame: z is the normal.
// alphaX and alphaY are taken as given (no clamp, no minimum).

#include "Internal/Utility/ShadingMath.h"

#include <orvane/compute/Math.h>

#include <cmath>

namespace orvane::bsdf {

using compute::sqr;

// The roughness at or below which a reflection or transmission lobe is a
// smooth interface: a delta lobe, sampled as the mirror or refracted
// direction and evaluated as zero (it has no density). Sampling, evaluation
// and density all decide by IsSmoothRoughness, so that every roughness is
// one or the other; a rough lobe this close to smooth is still evaluated
// correctly (widths of 1e-6 stay well inside float range). A NaN roughness
// counts as smooth, which keeps the mirror finite.
inline constexpr float kSmoothRoughness = 0.001f;
inline bool IsSmoothRoughness(float roughness) noexcept { return !(roughness > kSmoothRoughness); }

// The anisotropy at which the widths below are held. The width across the
// grain is 1 - a of the width along it, so an anisotropy of 1 (and above)
// would make it zero (or negative): a distribution of no extent, whose D
// reads 0 or NaN everywhere, and a white metal that reflects nothing. Held
// at 0.999, the narrow width is a thousandth of the wide one, which D, the
// masking terms and both samplers take in float, and which looks and
// reflects as the grain of an anisotropy of 1 would (the azimuth mean of
// the albedo changes by about 1e-4 between 0.99 and 0.999). Negative
// anisotropies, which widen the lobe across the grain instead, are held at
// the mirror limit, 1 - a of about 1000.
inline constexpr float kMaxAnisotropy = 0.999f;

// 1 - a, the ratio of the width across the grain to that along it, held to
// [1e-3, 1e3].
inline float MicrofacetWidthRatio(float a) noexcept {
    return compute::clamp(1.0f - a, 1.0f - kMaxAnisotropy, 1.0f / (1.0f - kMaxAnisotropy));
}

// Trowbridge-Reitz widths of the lobes from the artist roughness r and the
// anisotropy a: r^2 sqrt(2 / (1 + s^2)) along the grain and s times that
// across it, s = 1 - a held as MicrofacetWidthRatio holds it; their root
// mean square is r^2 at every anisotropy.
struct MicrofacetWidths {
    float x;
    float y;
};
inline MicrofacetWidths MicrofacetAlpha(float r, float a) noexcept {
    const float s = MicrofacetWidthRatio(a);
    const float ax = (r * r) * std::sqrt(2.0f / (1.0f + s * s));
    return MicrofacetWidths{ax, s * ax};
}

// D(wh). A normal below the surface gets the value of its mirror image; zero
// for |wh.z| <= 1e-5.
inline float D_Microfacet_GGX(const compute::float3 &wh, float alphaX, float alphaY) noexcept {
    float d = 0.0f;
    const float c = wh.z;
    if (std::abs(c) > 1e-5f) {
        const float c2 = c * c;
        const float e = (sqr(wh.x / alphaX) + sqr(wh.y / alphaY)) / c2;
        const float den = compute::pi * alphaX * alphaY * (c2 * c2) * sqr(1.0f + e);
        if (den > 1e-16f) d = 1.0f / den;
    }
    return d;
}

// Smith Lambda(w); only the cosine is clamped (to [1e-5, 0.99999]).
inline float TrowbridgeReitzLambda(float alphaX, float alphaY, const compute::float3 &w) noexcept {
    const float c = compute::clamp(std::abs(w.z), 1e-5f, 0.99999f);
    const float a = (sqr(w.x * alphaX) + sqr(w.y * alphaY)) / (c * c);
    return (std::sqrt(1.0f + a) - 1.0f) * 0.5f;
}

inline float G1_Microfacet(float alphaX, float alphaY, const compute::float3 &w) noexcept {
    return 1.0f / (1.0f + TrowbridgeReitzLambda(alphaX, alphaY, w));
}

// Height-correlated masking-shadowing (not the product of two G1).
inline float G_Microfacet(float alphaX, float alphaY, const compute::float3 &wa, const compute::float3 &wb) noexcept {
    return 1.0f / ((1.0f + TrowbridgeReitzLambda(alphaX, alphaY, wa)) + TrowbridgeReitzLambda(alphaX, alphaY, wb));
}

// A visible microfacet normal for the viewing direction i, restricted to the
// normals whose mirror reflection of i leaves above the surface (bounded
// cap); the density of the reflected direction is PdfVTrowbridgeReitz.
inline compute::float3 SampleVNDFTrowbridgeReitz(const compute::float3 &i, const compute::float2 &u, float alphaX,
                                                 float alphaY) noexcept {
    using namespace compute;
    const float3 is = normalize(float3{i.x * alphaX, i.y * alphaY, i.z});
    const float phi = 6.2831855f * u.x;
    const float a = saturate(std::min(alphaX, alphaY));
    const float s = 1.0f + length(float2{i.x, i.y});
    const float a2 = a * a, s2 = s * s;
    const float k = ((1.0f - a2) * s2) / (s2 + a2 * i.z * i.z);
    const float b = i.z > 0.0f ? k * is.z : is.z;
    const float z = (1.0f - u.y) * (1.0f + b) - b;
    const float sinTheta = std::sqrt(saturate(1.0f - z * z));
    const float3 os{sinTheta * std::cos(phi), sinTheta * std::sin(phi), z};
    const float3 ms = is + os;
    return normalize(float3{ms.x * alphaX, ms.y * alphaY, ms.z});
}

// Solid-angle density of the reflected direction o under
// SampleVNDFTrowbridgeReitz(i, ...), the reflection's Jacobian included. o is
// not read: D is D_Microfacet_GGX at the normal that maps i to o.
inline float PdfVTrowbridgeReitz(const compute::float3 &i, const compute::float3 &o, float alphaX, float alphaY,
                                 float D) noexcept {
    using namespace compute;
    (void)o;
    const float2 ai{alphaX * i.x, alphaY * i.y};
    const float len2 = dot(ai, ai);
    const float t = std::sqrt(len2 + i.z * i.z);
    if (i.z >= 0.0f) {
        const float a = saturate(std::min(alphaX, alphaY));
        const float s = 1.0f + length(float2{i.x, i.y});
        const float a2 = a * a, s2 = s * s;
        const float k = ((1.0f - a2) * s2) / (s2 + a2 * i.z * i.z);
        return D / ((k * i.z + t) * 2.0f);
    }
    return (D * (t - i.z)) / (2.0f * len2);
}

// Slopes of a visible normal of the unit-roughness distribution seen at
// cos theta (Heitz and d'Eon 2014).
inline void TrowbridgeReitzSample11(float cosTheta, const compute::float2 &u, float &slopeX, float &slopeY) noexcept {
    const float u1 = u.x;
    float u2 = u.y;
    if (cosTheta > 0.9999f) {
        const float r = std::sqrt(u1 / (1.0f - u1));
        const float phi = 6.2831855f * u2;
        slopeX = r * std::cos(phi);
        slopeY = r * std::sin(phi);
        return;
    }
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float tanTheta = sinTheta / cosTheta;
    const float a = 1.0f / tanTheta;
    const float g = 2.0f / (1.0f + std::sqrt(1.0f + 1.0f / (a * a)));
    const float A = 2.0f * u1 / g - 1.0f;
    float tmp = 1.0f / (A * A - 1.0f);
    if (tmp > 1e10f) tmp = 1e10f;
    const float B = tanTheta;
    const float delta = std::sqrt(std::max(B * B * tmp * tmp - (A * A - B * B) * tmp, 0.0f));
    const float sx1 = B * tmp - delta;
    const float sx2 = B * tmp + delta;
    slopeX = (A < 0.0f || sx2 > 1.0f / tanTheta) ? sx1 : sx2;
    float S;
    if (u2 > 0.5f) {
        S = 1.0f;
        u2 = 2.0f * (u2 - 0.5f);
    } else {
        S = -1.0f;
        u2 = 2.0f * (0.5f - u2);
    }
    const float z = (u2 * (u2 * (u2 * 0.27385f - 0.73369f) + 0.46341f)) /
                    (u2 * (u2 * (u2 * 0.093073f + 0.30942f) - 1.0f) + 0.597999f);
    slopeY = (S * z) * std::sqrt(1.0f + slopeX * slopeX);
}

// A visible microfacet normal for wo by the slope-space method (all visible
// normals; wo is not flipped).
inline compute::float3 SampleHalfVectorGGX(const compute::float2 &u, const compute::float3 &wo, float alphaX,
                                           float alphaY) noexcept {
    using namespace compute;
    const float3 ws = normalize(float3{alphaX * wo.x, alphaY * wo.y, wo.z});
    float slopeX = 0.0f, slopeY = 0.0f;
    TrowbridgeReitzSample11(ws.z, u, slopeX, slopeY);
    const float c = CosPhi(ws), s = SinPhi(ws);
    const float tmp = c * slopeX - s * slopeY;
    slopeY = s * slopeX + c * slopeY;
    slopeX = tmp;
    slopeX = alphaX * slopeX;
    slopeY = alphaY * slopeY;
    return normalize(float3{-slopeX, -slopeY, 1.0f});
}

// Counter-clockwise turn of v about +z by `angle` radians.
inline compute::float3 RotateAroundNormal(const compute::float3 &v, float angle) noexcept {
    const float c = std::cos(angle), s = std::sin(angle);
    return compute::float3{v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

} // namespace orvane::bsdf
