#pragma once
// The single-scattering albedo of an anisotropic white Trowbridge-Reitz
// reflection lobe (Fresnel 1), as the excess over that of the isotropic lobe
// of the same roughness (MicrofacetAlbedo.h), so that the multiple-scattering
// term of an anisotropic lobe makes up what its own single scattering loses.
// Widths of one root mean square (MicrofacetAlpha) lose about as much on
// average, but not at each view cosine: a grained lobe returns more of the
// light seen head-on and less at grazing views (at roughness 1 and
// anisotropy 1 its albedo is 0.07 higher head-on and 0.05 lower at a view
// cosine of 1/32), and the isotropic albedo's compensation made a white
// anisotropic metal reflect up to 4.6 per cent more than it receives there.
//
// The albedo is the mean over the view's azimuth about the normal (the
// grain's direction relative to the view): the compensation, like the
// albedo tables, is a function of the view cosine alone, and an anisotropic
// white metal reflects what it receives averaged over the directions it is
// seen from. An anisotropy and its mirror image 1 - 1 / (1 - a) (the same
// widths swapped, the lobe turned a quarter) have one albedo; both are taken
// as a grain g in [0, 1], 0 isotropic, 1 at kMaxAnisotropy.
//
// The excess is tabulated (MicrofacetAnisotropicAlbedoTables.h, written by
// tools/microfacet_albedo) at view cosines i / 32, roughnesses j / 32 and
// grains k / 8 (k = 1 to 8; grain 0 has none), each entry the difference of
// two means of 64 x 64 x 64 stratified samples (view azimuth and the two
// numbers of the bounded-cap visible-normal sampler; view cosines below 1e-4
// taken as 1e-4), and interpolated linearly in all three. The excess of the
// average albedo, 2 int E(mu) mu dmu, is integrated exactly from the
// interpolated excess, so that the multiple-scattering term of a white lobe
// returns exactly 1 - E(mu_o) of the interpolated albedo, as for the
// isotropic lobe.

#include "Integrator/Internal/BSDF/AlbedoTable.h"
#include "Integrator/Internal/BSDF/MicrofacetAlbedo.h"
#include "Integrator/Internal/BSDF/MicrofacetAnisotropicAlbedoTables.h"
#include "Integrator/Internal/BSDF/MicrofacetDistribution.h"

#include <algorithm>

namespace orvane::bsdf {

namespace detail {

// The layer below the grain g (0 for the isotropic lobe, which has no
// table) and the weight of the one above.
inline int AnisotropicAlbedoLayer(float grain, float &w) noexcept {
    return AlbedoTableCell(grain, kAnisotropicAlbedoGrains + 1, w);
}

// The excess at view cosine mu and roughness r in layer k (k >= 1).
inline float AnisotropicAlbedoExcess(int k, float mu, float r) noexcept {
    return AlbedoTableLookup<kAnisotropicAlbedoCosines, kAnisotropicAlbedoRoughnesses>(
        kAnisotropicAlbedoExcess + (k - 1) * (kAnisotropicAlbedoRoughnesses * kAnisotropicAlbedoCosines), mu, r);
}

// The excess of the average albedo at roughness r in layer k (k >= 1).
inline float AnisotropicAverageAlbedoExcess(int k, float r) noexcept {
    float w;
    const int j = AlbedoTableCell(r, kAnisotropicAlbedoRoughnesses, w);
    const float *row = kAnisotropicAverageAlbedoExcess + (k - 1) * kAnisotropicAlbedoRoughnesses;
    return row[j] + (row[j + 1] - row[j]) * w;
}

} // namespace detail

// The grain of anisotropy a, in [0, 1]: 0 for an isotropic lobe, 1 at
// kMaxAnisotropy (and beyond, where the widths are held); a negative
// anisotropy has the grain of its mirror image.
inline float MicrofacetGrain(float a) noexcept {
    if (a == 0.0f) return 0.0f;
    const float s = MicrofacetWidthRatio(a);
    return (1.0f - std::min(s, 1.0f / s)) / kMaxAnisotropy;
}

// E(mu, r) of the lobe of grain g; the isotropic albedo for g = 0. Always
// inlined, as the isotropic lookup is: called out of line, it made the
// evaluation of an isotropic reflection lobe 11 % longer (callgrind).
[[gnu::always_inline]] inline float MicrofacetAlbedo(float mu, float r, float grain) noexcept {
    using namespace detail;
    const float E = MicrofacetAlbedo(mu, r);
    if (!(grain > 0.0f)) return E;
    float w;
    const int k = AnisotropicAlbedoLayer(grain, w);
    const float lower = k == 0 ? 0.0f : AnisotropicAlbedoExcess(k, mu, r);
    const float upper = AnisotropicAlbedoExcess(k + 1, mu, r);
    return E + (lower + (upper - lower) * w);
}

// Eavg(r) of the lobe of grain g; the isotropic one for g = 0.
[[gnu::always_inline]] inline float MicrofacetAverageAlbedo(float r, float grain) noexcept {
    using namespace detail;
    const float E = MicrofacetAverageAlbedo(r);
    if (!(grain > 0.0f)) return E;
    float w;
    const int k = AnisotropicAlbedoLayer(grain, w);
    const float lower = k == 0 ? 0.0f : AnisotropicAverageAlbedoExcess(k, r);
    const float upper = AnisotropicAverageAlbedoExcess(k + 1, r);
    return E + (lower + (upper - lower) * w);
}

} // namespace orvane::bsdf
