#pragma once
// What the layer albedo tables (src/Integrator/Internal/BSDF/
// LayerAlbedoTables.h) hold, computed from the lobes' own samplers and
// evaluations in the core's headers: the directional albedo of a white lobe
// of weight 1 is the mean sample weight of n x n stratified samples (the
// centre of each stratum) seen at the view cosine mu, held to at least 1e-4.

#include "Integrator/Internal/BSDF/Coat.h"
#include "Integrator/Internal/BSDF/Fresnel.h"
#include "Integrator/Internal/BSDF/MicrofacetDistribution.h"
#include "Integrator/Internal/BSDF/MicrofacetReflection.h"
#include "Internal/Utility/ShadingMath.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane::tools {

// The grids: view cosines i / 32, roughnesses j / 16 and, for the specular
// lobe, x = |ior - 1| / (ior + 1), the square root of the normal-incidence
// reflectance F0, at k / 32 (k = 32 is F0 = 1, an infinite index).
inline constexpr int kCosines = 33;
inline constexpr int kRoughnesses = 17;
inline constexpr int kIndices = 33;
// Samples per dimension of each entry.
inline constexpr int kSamples = 256;

inline float GridCosine(float i) { return i / float(kCosines - 1); }
inline float GridRoughness(float j) { return j / float(kRoughnesses - 1); }
inline float GridX(float k) { return k / float(kIndices - 1); }

// The index of x: (1 + x) / (1 - x), and at x = 1 one so large that the
// exact reflectance is 1 at every cosine in single precision.
inline float IndexOfX(float x) { return x < 1.0f ? (1.0f + x) / (1.0f - x) : 1e30f; }

// The specular lobe's dielectric Fresnel at x, exact or Schlick's. Schlick's
// form of F0 = 1 (whose index would make SchlickR0FromEta 0 / 0) is the
// reflectance 1 at every cosine, which the exact form of that index is too.
inline bsdf::DielectricFresnel FresnelOfX(float x, bool schlick) {
    return bsdf::DielectricFresnel{IndexOfX(x), schlick && x < 1.0f};
}

inline float TableCosine(float mu) { return std::max(mu, 1e-4f); }

inline compute::float3 ViewOf(float mu) {
    const float m = TableCosine(mu);
    return compute::float3{std::sqrt(1.0f - m * m), 0.0f, m};
}

inline compute::float2 Stratum(int a, int b, int n) { return compute::float2{(a + 0.5f) / n, (b + 0.5f) / n}; }

// The white rough specular lobe (EvaluateMicrofacet with only its dielectric
// Fresnel, its multiple-scattering term included), sampled by
// SampleMicrofacet; the smooth lobe is the mirror, whose weight is the
// Fresnel reflectance.
inline double SpecularAlbedo(float mu, const bsdf::DielectricFresnel &fresnel, float roughness, int n) {
    using compute::float3;
    const float3 wo = ViewOf(mu), one{1.0f}, zero{0.0f};
    const bsdf::ConductorIndex conductor = bsdf::ConductorIndexOf(one, one);
    double sum = 0.0;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            float3 value;
            float pdf;
            const float3 wi = bsdf::SampleMicrofacet(Stratum(a, b, n), wo, roughness, zero, one, fresnel, one, one,
                                                     one, 0.0f, 0.0f, value, pdf);
            if (bsdf::IsSmoothRoughness(roughness)) {
                sum += double(value.x) * std::abs(wi.z) / pdf;
                continue;
            }
            if (!(wi.z > 0.0f)) continue;
            bsdf::EvaluateMicrofacet(wi, wo, roughness, zero, one, fresnel, conductor, one, 0.0f, 0.0f, value, pdf);
            if (pdf > 0.0f) sum += double(value.x) * wi.z / pdf;
        }
    return sum / (double(n) * n);
}

// The white coat lobe of weight 1 and index 1.5 (EvaluateCoat, sampled by
// SampleCoat; its roughness is held to at least 0.01).
inline double CoatAlbedo(float mu, float roughness, int n) {
    using compute::float3;
    const float3 wo = ViewOf(mu), one{1.0f};
    double sum = 0.0;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            float3 value;
            float pdf;
            const float3 wi = bsdf::SampleCoat(Stratum(a, b, n), wo, roughness, 1.0f, 1.5f, one, 0.0f, 0.0f, value, pdf);
            if (pdf > 0.0f && wi.z > 0.0f) sum += double(value.x) * wi.z / pdf;
        }
    return sum / (double(n) * n);
}

// The entries. The exact form's table holds the albedo over the exact
// reflectance FrDielectric(mu, ior), a ratio that varies slowly (1 for a
// mirror); at x = 0 (no reflectance to divide by) it repeats x = 1 / 32.
// Schlick's form holds the albedo itself: its reflectance at x = 0 is
// (1 - mu)^5, which vanishes at normal incidence while the rough lobe still
// reflects there, so a ratio to it would grow without bound. The coat's
// table holds its albedo over FrDielectric(mu, 1.5).
inline float ExactSpecularEntry(int k, float roughness, float mu, int n = kSamples) {
    const float x = GridX(float(std::max(k, 1)));
    const bsdf::DielectricFresnel fresnel = FresnelOfX(x, false);
    return float(SpecularAlbedo(mu, fresnel, roughness, n) / fresnel(TableCosine(mu)));
}
inline float SchlickSpecularEntry(int k, float roughness, float mu, int n = kSamples) {
    return float(SpecularAlbedo(mu, FresnelOfX(GridX(float(k)), true), roughness, n));
}
inline float CoatEntry(float roughness, float mu, int n = kSamples) {
    return float(CoatAlbedo(mu, roughness, n) / FrDielectric(TableCosine(mu), 1.5f));
}

} // namespace orvane::tools
