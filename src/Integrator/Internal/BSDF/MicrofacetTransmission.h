#pragma once
// Rough dielectric transmission through an anisotropic Trowbridge-Reitz
// microsurface, with the mirror reflection that replaces refraction where a
// microfacet reflects totally. The Fresnel factor of the interface is not
// part of the lobe; the tint multiplies every value. For a smooth roughness
// (IsSmoothRoughness), and for an index-matched interface, it is a delta lobe.
//
// eta is the index inside the medium over the index outside; `inside` tells
// whether the viewing direction wo (expected on the upper side) lies inside.
// The lobe works with eta' = eta inside and 1 / eta outside: the index on the
// viewing side over the index on the far side.

#include "Integrator/Internal/BSDF/Fresnel.h"
#include "Integrator/Internal/BSDF/MicrofacetDistribution.h"
#include "Internal/Utility/ShadingMath.h"

#include <orvane/compute/Math.h>

namespace orvane::bsdf {

// Samples a transmitted direction from wo and writes its value (without the
// cosine factor) and solid-angle density. The rough branch samples a visible
// normal m (slope-space method) and refracts about it, or mirrors about it on
// total internal reflection. For a refraction the density is the visible-
// normal density times the Jacobian |wi.m| / (wi.m + eta' wo.m)^2 of the
// generalized half vector.
//
// Value times |wi.z| over pdf is the tint, in every branch: the interface
// loses nothing. Single scattering through the microsurface would weigh a
// sample by G / G1 and lose the rest, the light that the microsurface masks
// on its way out (a quarter of it at roughness 0.8 seen from inside); on a
// clear dielectric that light meets the microfacets again until it leaves,
// as the reflection lobe's multiple-scattering term accounts for its own
// share. It is given back along the sampled directions, which a sample-only
// lobe may do: nothing evaluates this one.
inline compute::float3 SampleMicrofacetTransmission(bool inside, const compute::float2 &u, const compute::float3 &wo,
                                                    float roughness, const compute::float3 &tint, float anisotropy,
                                                    float rotation, float eta, compute::float3 &value,
                                                    float &pdf) noexcept {
    using namespace compute;
    float3 wi{0.0f};
    const MicrofacetWidths alpha = MicrofacetAlpha(roughness, anisotropy);
    const float etaP = inside ? eta : 1.0f / eta;
    if (IsSmoothRoughness(roughness) || eta == 1.0f) {
        refract(wi, -wo, float3{0.0f, 0.0f, 1.0f}, etaP);
        pdf = 1.0f;
        // A direction in the tangent plane divides by 1 instead of 0.
        const float c = std::abs(wi.z);
        value = tint / (c == 0.0f ? 1.0f : c);
        return wi;
    }
    const float angle = rotation * compute::pi;
    const float3 wor = RotateAroundNormal(wo, angle);
    const float3 m = SampleHalfVectorGGX(u, wor, alpha.x, alpha.y);
    float3 wir{0.0f};
    const bool refracted = refract(wir, -wor, m, etaP);
    const float D = D_Microfacet_GGX(m, alpha.x, alpha.y);
    const float G1 = G1_Microfacet(alpha.x, alpha.y, wor);
    const float im = dot(wir, m), om = dot(wor, m);
    if (refracted) {
        const float s = im + etaP * om;
        const float q = std::abs(wir.z * wor.z * s * s);
        const bool invalid = q == 0.0f || std::abs(wor.z) == 0.0f || s == 0.0f;
        pdf = invalid ? 0.0f : (((D * G1) * std::abs(om)) * std::abs(im / (s * s))) / std::abs(wor.z);
    } else {
        pdf = ((D * G1) * std::abs(om)) / std::abs((wor.z * 4.0f) * om);
    }
    value = pdf > 0.0f && wir.z != 0.0f ? tint * (pdf / std::abs(wir.z)) : float3{0.0f};
    return RotateAroundNormal(wir, -angle);
}

// Transmission through a thin sheet of the dielectric (a thin-walled
// surface): the bending at the near interface is undone at the far one, so
// light leaves in the direction it came, spread by the microsurface as a
// reflection off it is, mirrored through the surface. Sampled as that
// reflection (a bounded-cap visible normal m of the microsurface and wo
// mirrored about it) turned below the surface; the pdf is the reflection's,
// which the turn keeps, and value times |wi.z| over pdf is the tint, as for
// the solid lobe above. The bounded cap leaves a few reflections below the
// surface (steep normals of a rough microsurface: dropped, they cost a
// white sheet of roughness 0.8 under a white dome 9 per cent of its light);
// a sheet loses nothing, so they pass on below as they are. Like the solid
// lobe it is sampled only, and its pdf serves the sample's weight alone. A
// smooth sheet passes wo straight through (a delta lobe, pdf 1).
inline compute::float3 SampleThinWalledTransmission(const compute::float2 &u, const compute::float3 &wo,
                                                    float roughness, const compute::float3 &tint, float anisotropy,
                                                    float rotation, compute::float3 &value, float &pdf) noexcept {
    using namespace compute;
    if (IsSmoothRoughness(roughness)) {
        pdf = 1.0f;
        // A direction in the tangent plane divides by 1 instead of 0.
        const float c = std::abs(wo.z);
        value = tint / (c == 0.0f ? 1.0f : c);
        return -wo;
    }
    const MicrofacetWidths alpha = MicrofacetAlpha(roughness, anisotropy);
    const float angle = rotation * compute::pi;
    const float3 wor = RotateAroundNormal(wo, angle);
    const float3 m = SampleVNDFTrowbridgeReitz(wor, u, alpha.x, alpha.y);
    const float3 r = reflect(-wor, m);
    const float3 wir{r.x, r.y, -std::abs(r.z)};
    pdf = PdfVTrowbridgeReitz(wor, r, alpha.x, alpha.y, D_Microfacet_GGX(m, alpha.x, alpha.y));
    value = pdf > 0.0f && wir.z != 0.0f ? tint * (pdf / std::abs(wir.z)) : float3{0.0f};
    return RotateAroundNormal(wir, -angle);
}

// An evaluation of the transmission for a given pair (wi light side, wo
// viewing side). It is not the density or value of the sampler above (its
// value carries no eta'^2 and its half vector is folded to the upper side);
// no BSDF uses it. Zero for a delta lobe and where neither a refraction nor a
// reflection by total internal reflection connects the pair.
inline void EvaluateMicrofacetTransmission(bool inside, const compute::float3 &wi, const compute::float3 &wo,
                                           float roughness, const compute::float3 &tint, float anisotropy,
                                           float rotation, float eta, compute::float3 &value, float &pdf) noexcept {
    using namespace compute;
    pdf = 0.0f;
    value = float3{0.0f};
    if (eta == 1.0f || IsSmoothRoughness(roughness)) return;
    const float angle = rotation * compute::pi;
    const float3 wir = normalize(RotateAroundNormal(wi, angle));
    const float3 wor = normalize(RotateAroundNormal(wo, angle));
    const MicrofacetWidths alpha = MicrofacetAlpha(roughness, anisotropy);
    const float etaP = inside ? eta : 1.0f / eta;
    float3 h = normalize((wir * 1.0f) / etaP + wor);
    h.z = std::abs(h.z);
    const bool above = dot(h, wir) > 0.0f;
    const bool tir = IsTIR(-wor, h, etaP);
    const float D = D_Microfacet_GGX(h, alpha.x, alpha.y);
    const float G = G_Microfacet(alpha.x, alpha.y, wor, wir);
    const float G1 = G1_Microfacet(alpha.x, alpha.y, wor);
    const float ih = dot(wir, h), oh = dot(wor, h);
    if (!tir && !above) {
        const float cosines = wir.z * wor.z;
        if (cosines == 0.0f) return; // a direction in the tangent plane
        const float j = std::abs((etaP * etaP * ih) / sqr(std::abs(oh) + etaP * std::abs(ih)));
        const float b = std::abs((ih * oh) / ((sqr(ih + oh * etaP) * wir.z) * wor.z));
        value = tint * ((D * G) * b);
        pdf = (((D * G1) * std::abs(oh)) * j) / std::abs(wor.z);
    } else if (tir && above) {
        value = tint * (D * G / ((4.0f * std::abs(wir.z)) * std::abs(wor.z)));
        pdf = ((D * G1) * std::abs(oh)) / std::abs((wor.z * 4.0f) * oh);
    }
}

// Color-weighted fraction of light that passes the microsurface unmasked in
// both directions: G1(wi) G1(wo) tint, with the unrotated directions.
inline compute::float3 EvaluateTransmissionProbability(const bool &inside, const compute::float3 &wi,
                                                       const compute::float3 &wo, const float &roughness,
                                                       const compute::float3 &tint, const float &anisotropy,
                                                       const float &rotation, const float &eta) noexcept {
    (void)inside;
    (void)rotation;
    (void)eta;
    const MicrofacetWidths alpha = MicrofacetAlpha(roughness, anisotropy);
    return (G1_Microfacet(alpha.x, alpha.y, wi) * G1_Microfacet(alpha.x, alpha.y, wo)) * tint;
}

} // namespace orvane::bsdf
