#pragma once
// The glossy reflection lobe: anisotropic Trowbridge-Reitz reflection whose
// Fresnel term blends a conductor (reflectivity / edge tint) and a tinted
// dielectric, plus a multiple-scattering term (the energy compensation form
// of Kulla and Conty) built on the lobe's own tabulated single-scattering
// albedo (MicrofacetAlbedo.h, and MicrofacetAnisotropicAlbedo.h for a grained
// lobe), so that a white conductor reflects exactly what it receives. A smooth roughness (IsSmoothRoughness) makes it a
// mirror (delta) lobe.
// Local shading frame; wi is the light side, wo the viewing direction; values
// exclude the cosine factor, densities are per solid angle of wi given wo.

#include "Integrator/Internal/BSDF/Fresnel.h"
#include "Integrator/Internal/BSDF/MicrofacetAlbedo.h"
#include "Integrator/Internal/BSDF/MicrofacetAnisotropicAlbedo.h"
#include "Integrator/Internal/BSDF/MicrofacetDistribution.h"
#include "Internal/Utility/ShadingMath.h"

#include <orvane/compute/Math.h>

namespace orvane::bsdf {

// Fresnel blend of the lobe at cosine c, the conductor of complex index
// `conductor`.
inline compute::float3 MicrofacetFresnel(float c, const compute::float3 &conductorWeight,
                                         const compute::float3 &dielectricWeight, const DielectricFresnel &eta,
                                         const ConductorIndex &conductor,
                                         const compute::float3 &specularColor) noexcept {
    return FresnelConductor(c, conductor) * conductorWeight + (eta(c) * specularColor) * dielectricWeight;
}

// The mirror's reflectance at cosine mu (a smooth lobe): the conductor's
// reflectivity itself, and the dielectric's Fresnel, each by its weight.
inline compute::float3 MirrorReflectance(float mu, const compute::float3 &conductorWeight,
                                         const compute::float3 &dielectricWeight, const DielectricFresnel &eta,
                                         const compute::float3 &reflectivity,
                                         const compute::float3 &specularColor) noexcept {
    return reflectivity * conductorWeight + (eta(mu) * specularColor) * dielectricWeight;
}

// The share of the average albedo of the lobe of this roughness and grain
// (MicrofacetGrain) that its single scattering misses, 1 - Eavg, kept within
// (0, 1): what the multiple-scattering term makes up, and its value divides
// by. Always inlined: left to itself g++ compiled the evaluation of a
// layered closure 3 % longer through it (callgrind, instructions per call)
// for the same floats.
[[gnu::always_inline]] inline float MultipleScatteringShare(float roughness, float grain) noexcept {
    return compute::clamp(1.0f - MicrofacetAverageAlbedo(roughness, grain), 0.0001f, 0.9999f);
}

// The multiple-scattering term's Fresnel weight for the single-scattering
// Fresnel F and the share x it makes up: F^2 (1 - x) / (1 - F x).
inline compute::float3 MultipleScatteringFresnel(const compute::float3 &F, float x) noexcept {
    return (F * F * (1.0f - x)) / (compute::float3{1.0f} - F * x);
}

// Parameters besides the directions: the artist roughness; per-channel
// weights of the conductor and the dielectric Fresnel; eta, the dielectric
// Fresnel (DielectricFresnel: a relative index, exact or Schlick's); the
// conductor's reflectivity; the tint of the
// dielectric reflection; the conductor's edge tint; anisotropy (0 isotropic)
// and rotation (angle rotation * pi).
//
// Value and density of wi given wo; both zero unless wo.z, wi.z > 0 and the
// lobe is rough (a mirror lobe has no density to evaluate). The conductor is
// given by its complex index (ConductorIndexOf the reflectivity and edge
// tint), which a closure derives once for all its evaluations.
inline void EvaluateMicrofacet(const compute::float3 &wi, const compute::float3 &wo, float roughness,
                               const compute::float3 &conductorWeight, const compute::float3 &dielectricWeight,
                               const DielectricFresnel &eta, const ConductorIndex &conductor,
                               const compute::float3 &specularColor, float anisotropy, float rotation,
                               compute::float3 &value, float &pdf) noexcept {
    using namespace compute;
    value = float3{0.0f};
    pdf = 0.0f;
    if (!(wo.z > 0.0f && wi.z > 0.0f) || IsSmoothRoughness(roughness)) return;
    const MicrofacetWidths alpha = MicrofacetAlpha(roughness, anisotropy);
    const float angle = rotation * compute::pi;
    const float3 wir = RotateAroundNormal(wi, angle);
    const float3 wor = RotateAroundNormal(wo, angle);
    const float3 h = normalize(wir + wor);
    const float c = std::abs(dot(wor, h));
    const float muO = std::abs(wor.z), muI = std::abs(wir.z);
    const float3 F = MicrofacetFresnel(c, conductorWeight, dielectricWeight, eta, conductor, specularColor);
    const float D = D_Microfacet_GGX(h, alpha.x, alpha.y);
    const float G = G_Microfacet(alpha.x, alpha.y, wor, wir);
    if (!(muO > 0.00001f && muI > 0.00001f)) return;
    const float3 single = F * (D * G / ((4.0f * muI) * muO));
    // The isotropic lobe's albedo, or the grained lobe's (decided once: the
    // isotropic evaluation runs as many instructions as with no grain at all).
    float eO, eI, x;
    if (anisotropy == 0.0f) {
        eO = 1.0f - MicrofacetAlbedo(muO, roughness);
        eI = 1.0f - MicrofacetAlbedo(muI, roughness);
        x = MultipleScatteringShare(roughness, 0.0f);
    } else {
        const float grain = MicrofacetGrain(anisotropy);
        eO = 1.0f - MicrofacetAlbedo(muO, roughness, grain);
        eI = 1.0f - MicrofacetAlbedo(muI, roughness, grain);
        x = MultipleScatteringShare(roughness, grain);
    }
    const float3 fms = MultipleScatteringFresnel(F, x);
    value = single + fms * ((eO * eI) / (compute::pi * x));
    pdf = PdfVTrowbridgeReitz(wor, wir, alpha.x, alpha.y, D);
}

// The same with the conductor's reflectivity and edge tint.
inline void EvaluateMicrofacet(const compute::float3 &wi, const compute::float3 &wo, float roughness,
                               const compute::float3 &conductorWeight, const compute::float3 &dielectricWeight,
                               const DielectricFresnel &eta, const compute::float3 &reflectivity,
                               const compute::float3 &specularColor, const compute::float3 &edgeTint,
                               float anisotropy, float rotation, compute::float3 &value, float &pdf) noexcept {
    EvaluateMicrofacet(wi, wo, roughness, conductorWeight, dielectricWeight, eta,
                       ConductorIndexOf(reflectivity, edgeTint), specularColor, anisotropy, rotation, value, pdf);
}

// Samples wi from wo. For a smooth lobe the mirror direction with pdf 1
// and the mirror's reflectance over |cos| as value (a delta lobe). Otherwise
// a reflection about a bounded-cap visible normal, with value and pdf left
// zero: the caller evaluates the returned direction with EvaluateMicrofacet.
// The direction is not tested for the side of the surface.
inline compute::float3 SampleMicrofacet(const compute::float2 &u, const compute::float3 &wo, float roughness,
                                        const compute::float3 &conductorWeight,
                                        const compute::float3 &dielectricWeight, const DielectricFresnel &eta,
                                        const compute::float3 &reflectivity, const compute::float3 &specularColor,
                                        const compute::float3 &edgeTint, float anisotropy, float rotation,
                                        compute::float3 &value, float &pdf) noexcept {
    using namespace compute;
    (void)edgeTint; // the mirror's conductor part is the reflectivity itself
    float3 wi{0.0f};
    if (IsSmoothRoughness(roughness)) {
        wi = float3{-wo.x, -wo.y, wo.z};
        pdf = 1.0f;
        value = MirrorReflectance(wi.z, conductorWeight, dielectricWeight, eta, reflectivity, specularColor);
        const float s = wi.z == 0.0f ? 1.0f : std::abs(wi.z);
        value = value / s;
    } else {
        value = float3{0.0f};
        pdf = 0.0f;
        const MicrofacetWidths alpha = MicrofacetAlpha(roughness, anisotropy);
        const float angle = rotation * compute::pi;
        const float3 wor = RotateAroundNormal(wo, angle);
        const float3 m = SampleVNDFTrowbridgeReitz(wor, u, alpha.x, alpha.y);
        const float3 wir = -wor - 2.0f * dot(m, -wor) * m;
        wi = RotateAroundNormal(wir, -angle);
    }
    return wi;
}

} // namespace orvane::bsdf
