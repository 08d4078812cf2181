#pragma once
// Directional albedos of the two dielectric reflection lobes of the layered
// BSDFs, white and of weight 1: the fraction of the light arriving from a
// view direction that the rough specular lobe (EvaluateMicrofacet with only
// its dielectric Fresnel, exact or Schlick's, its multiple-scattering term
// included) and the coat lobe (EvaluateCoat at index 1.5) reflect. The layer
// transforms pass down to the layers beneath exactly what a layer's own lobe
// does not reflect, so that a clear dielectric over a white base (or a clear
// glass) neither loses nor creates light.
//
// The tables (LayerAlbedoTables.h, written by tools/layer_albedo from the
// lobes' own samplers and evaluations, 256 x 256 stratified samples an entry,
// view cosines below 1e-4 taken as 1e-4) run over view cosines mu = i / 32,
// roughnesses j / 16 and, for the specular lobe, x = |ior - 1| / (ior + 1) =
// sqrt(F0) at k / 32 over [0, 1], so every index from 1 to infinity (F0 = 1)
// and its inverse. The exact Fresnel's table holds the albedo over the
// reflectance FrDielectric(mu, ior), a ratio that varies slowly (1 for a
// mirror); Schlick's holds the albedo itself, since its reflectance at F0 =
// 0, (1 - mu)^5, vanishes at normal incidence where the rough lobe still
// reflects. The two lobes differ: the exact lobe's ratio times Schlick's
// reflectance would miss Schlick's lobe by up to 0.02 at index 1.5, 0.08 at
// index 3 and 0.78 at 31. The coat's table
// holds its albedo over FrDielectric(mu, 1.5).
//
// Interpolated (trilinear, bilinear for the coat) and measured against the
// lobes at the centres of the cells, where interpolation errs most
// (`orvane_generate_layer_albedo_tables --check`): at view cosines of 0.1
// and above the lobe reflects at most 0.0066 more than the table says (the
// light a white base under it gains) and 0.012 less, for either Fresnel and
// every index, index 1.5 within +0.0060 / -0.0021, the coat within +0.0056 /
// -0.0017; at cosines from 1/32 to 0.1, up to 0.026 more. Within 1/32 of
// grazing, up to 0.03 more (Schlick's form 0.02, the coat 0.045), except for
// the exact Fresnel of indices above 3, whose dip towards Brewster's angle
// (at a cosine near 1 / ior) is sharper than the grid: there up to 0.32.

#include "Integrator/Internal/BSDF/AlbedoTable.h"
#include "Integrator/Internal/BSDF/Fresnel.h"
#include "Integrator/Internal/BSDF/LayerAlbedoTables.h"
#include "Integrator/Internal/BSDF/MicrofacetDistribution.h"
#include "Internal/Utility/ShadingMath.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane::bsdf {

namespace detail {
// Bilinear lookup in one roughness-by-cosine block of a table.
inline float LayerAlbedoRatio(const float *block, float mu, float roughness) noexcept {
    return AlbedoTableLookup<kLayerAlbedoCosines, kLayerAlbedoRoughnesses>(block, mu, roughness);
}
} // namespace detail

// Albedo of the white rough specular lobe of the dielectric Fresnel `ior` (a
// relative index, its reflectance exact or Schlick's) seen at the view
// cosine mu (in [0, 1]); a smooth lobe reflects the Fresnel reflectance. An
// index below 1 is looked up at its inverse (the same normal-incidence
// reflectance). A NaN cosine gives NaN.
inline float SpecularLobeAlbedo(float mu, const DielectricFresnel &ior, float roughness) noexcept {
    const float fresnel = ior(mu);
    if (IsSmoothRoughness(roughness)) return fresnel;
    // |eta - 1| / (eta + 1) is the same for eta and 1 / eta.
    const float x = std::abs(ior.eta - 1.0f) / (ior.eta + 1.0f);
    float wk;
    const int k = detail::AlbedoTableCell(x, detail::kLayerAlbedoIndices, wk);
    constexpr int kBlock = detail::kLayerAlbedoRoughnesses * detail::kLayerAlbedoCosines;
    const float *block = (ior.schlick ? detail::kSchlickSpecularAlbedo : detail::kSpecularAlbedoRatio) + k * kBlock;
    const float lower = detail::LayerAlbedoRatio(block, mu, roughness);
    const float upper = detail::LayerAlbedoRatio(block + kBlock, mu, roughness);
    const float value = lower + (upper - lower) * wk;
    // Schlick's table holds the albedo itself; the lookup reads a NaN cosine
    // as 0, the reflectance carries it on.
    return ior.schlick ? (std::isnan(mu) ? mu : value) : fresnel * value;
}

// Albedo of the white coat lobe of weight 1 seen at the view cosine mu.
inline float CoatLobeAlbedo(float mu, float roughness) noexcept {
    return FrDielectric(mu, 1.5f) * detail::LayerAlbedoRatio(detail::kCoatAlbedoRatio, mu, roughness);
}

} // namespace orvane::bsdf
