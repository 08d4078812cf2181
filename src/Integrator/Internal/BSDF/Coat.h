#pragma once
// The clear-coat lobe: a dielectric Trowbridge-Reitz reflection whose Fresnel
// color (times tint and weight) is scaled by MicrofacetFresnelRescale, a
// compensation of the energy that single scattering loses (the form of Kulla
// and Conty, "Revisiting Physically Based Shading at Imageworks", 2017, with
// fitted albedos). Local shading frame; wo is the viewing direction, wi the
// light side; values exclude the cosine factor, densities are per solid angle.

#include "Integrator/Internal/BSDF/MicrofacetDistribution.h"
#include "Internal/Utility/ShadingMath.h"

#include <orvane/compute/Math.h>

namespace orvane::bsdf {

// Energy factor for Fresnel color F at cosine mu and roughness r: 1 for
// F = 0, 1 / E(mu, r) for F = 1. Nothing is clamped.
template <typename T>
inline T MicrofacetFresnelRescale(const T &F, float mu, float r) noexcept {
    const float r2 = Pow<2>(r), r3 = Pow<3>(r), r4 = Pow<4>(r);
    const float n = -0.170718f * std::sqrt(mu) + 4.07985f * r - 11.5295f * r2 + 18.4961f * r3 - 9.23618f * r4;
    const float d = 0.0632331f * mu + 3.1434f * r - 7.47567f * r2 + 13.0482f * r3 - 7.0401f * r4;
    const float eBar = (Pow<6>(n) * std::pow(mu, 0.75f)) / (Pow<6>(d) + Pow<2>(mu));
    const float e = 1.0f - eBar;
    const float x = (0.592665f * r3) / (1.0f - 1.47034f * r + 1.47196f * r2);
    const float eAvg = 1.0f - x;
    return T(1.0f) + ((F * eAvg) / (T(1.0f) - F * (1.0f - eAvg))) * ((1.0f - e) / e);
}

namespace detail {

// Value and density of the coat for the rotated pair (wi, wo) with normal h.
inline void CoatLobe(const compute::float3 &wi, const compute::float3 &wo, const compute::float3 &h,
                     MicrofacetWidths alpha, float weight, float eta, const compute::float3 &tint,
                     compute::float3 &value, float &pdf) noexcept {
    using namespace compute;
    float3 F = (FrDielectric(std::abs(dot(wo, h)), eta) * tint) * weight;
    const float rho = std::sqrt(std::sqrt(alpha.x * alpha.y));
    F = F * MicrofacetFresnelRescale(F, wo.z, rho);
    const float D = D_Microfacet_GGX(h, alpha.x, alpha.y);
    const float G = G_Microfacet(alpha.x, alpha.y, wo, wi);
    value = F * ((D * G) / ((4.0f * std::abs(wi.z)) * std::abs(wo.z)));
    // The density of the bounded-cap sampler that SampleCoat uses. The
    // unbounded visible-normal density D G1 / (4 |wo.z|) is lower wherever
    // the cap leaves out normals (by 6 per cent at roughness 0.6 seen at 75
    // degrees), so samples weighted by it returned more light than the coat
    // reflects.
    pdf = PdfVTrowbridgeReitz(wo, wi, alpha.x, alpha.y, D);
}

inline bool CoatDegenerate(const compute::float3 &wi, const compute::float3 &wo, const compute::float3 &h) noexcept {
    return wi.z < 0.0f || wo.z < 0.0f || h.z < 0.0f || (4.0f * std::abs(wi.z)) * std::abs(wo.z) == 0.0f;
}

} // namespace detail

// Value and density of wi given wo. roughness is clamped to [0.01, 0.99];
// anisotropy a (0 isotropic) and rotation t (angle t pi) shape the widths.
inline void EvaluateCoat(const compute::float3 &wi, const compute::float3 &wo, float roughness, float weight,
                         float eta, const compute::float3 &tint, float anisotropy, float rotation,
                         compute::float3 &value, float &pdf) noexcept {
    using namespace compute;
    const float r = clamp(roughness, 0.01f, 0.99f);
    const MicrofacetWidths alpha = MicrofacetAlpha(r, anisotropy);
    const float angle = rotation * compute::pi;
    const float3 wir = RotateAroundNormal(wi, angle);
    const float3 wor = RotateAroundNormal(wo, angle);
    const float3 h = normalize(wir + wor);
    if (detail::CoatDegenerate(wir, wor, h)) {
        value = float3{0.0f};
        pdf = 0.0f;
        return;
    }
    detail::CoatLobe(wir, wor, h, alpha, weight, eta, tint, value, pdf);
}

// Samples wi by visible normals (bounded cap) and writes the value and
// density that EvaluateCoat gives for (wi, wo). The direction is returned
// even when it is degenerate (then value and density are zero). The density
// is the bounded-cap sampler's own (PdfVTrowbridgeReitz).
inline compute::float3 SampleCoat(const compute::float2 &u, const compute::float3 &wo, float roughness, float weight,
                                  float eta, const compute::float3 &tint, float anisotropy, float rotation,
                                  compute::float3 &value, float &pdf) noexcept {
    using namespace compute;
    const float r = clamp(roughness, 0.01f, 0.99f);
    const MicrofacetWidths alpha = MicrofacetAlpha(r, anisotropy);
    const float angle = rotation * compute::pi;
    const float3 wor = RotateAroundNormal(wo, angle);
    const float3 m = SampleVNDFTrowbridgeReitz(wor, u, alpha.x, alpha.y);
    const float3 wir = -wor - 2.0f * dot(m, -wor) * m;
    if (detail::CoatDegenerate(wir, wor, m)) {
        value = float3{0.0f};
        pdf = 0.0f;
    } else {
        detail::CoatLobe(wir, wor, m, alpha, weight, eta, tint, value, pdf);
    }
    return RotateAroundNormal(wir, -angle);
}

} // namespace orvane::bsdf
