#pragma once
// The glossy reflection lobe on a normal-mapped surface by microfacet-based
// normal mapping (Schüssler et al., "Microfacet-based Normal Mapping for
// Robust Monte Carlo Path Tracing", 2017): the shading point is a microsurface
// of two facets, the perturbed facet with the mapped normal and a tangent
// facet that closes the groove. Evaluation only; there is no sampler.

#include "Integrator/Internal/BSDF/MicrofacetReflection.h"

#include <orvane/compute/Math.h>

namespace orvane::bsdf {

// Local coordinates of v in the branchless frame of the unit normal n (Duff
// et al., "Building an Orthonormal Basis, Revisited", 2017).
inline compute::float3 ToDuffFrame(const compute::float3 &v, const compute::float3 &n) noexcept {
    using namespace compute;
    const float sigma = n.z >= 0.0f ? 1.0f : -1.0f;
    const float a = -1.0f / (sigma + n.z);
    const float b = n.x * n.y * a;
    const float3 b1{1.0f + sigma * n.x * n.x * a, sigma * b, -sigma * n.x};
    const float3 b2{b, sigma + n.y * n.y * a, -n.y};
    return float3{dot(v, b1), dot(v, b2), dot(v, n)};
}

// wi, wo, the geometric normal wg and the perturbed normal wp are unit
// vectors in one common frame; the other parameters are those of
// EvaluateMicrofacet. The density is that of the direct term (the perturbed
// facet alone); the two paths through the tangent facet add to the value.
inline void EvaluateNormalMappedMicrofacet(const compute::float3 &wi, const compute::float3 &wo,
                                           const compute::float3 &wg, const compute::float3 &wp, float roughness,
                                           const compute::float3 &conductorWeight,
                                           const compute::float3 &dielectricWeight, float eta,
                                           const compute::float3 &reflectivity, const compute::float3 &specularColor,
                                           const compute::float3 &edgeTint, float anisotropy, float rotation,
                                           compute::float3 &value, float &pdf) noexcept {
    using namespace compute;
    value = float3{0.0f};
    pdf = 0.0f;
    const float c = dot(wp, wg);
    auto lobe = [&](const float3 &x, const float3 &y, const float3 &n, float3 &f, float &p) {
        EvaluateMicrofacet(ToDuffFrame(x, n), ToDuffFrame(y, n), roughness, conductorWeight, dielectricWeight, eta,
                           reflectivity, specularColor, edgeTint, anisotropy, rotation, f, p);
    };
    if (IsSmoothRoughness(roughness) || c >= 0.99999f) {
        lobe(wi, wo, wg, value, pdf);
        return;
    }
    const float sinThetaP = std::sqrt(std::max(0.0f, 1.0f - c * c));
    const float3 wt = normalize(c * wg - wp);
    constexpr float eps = 0.000001f;
    auto projected = [&](const float3 &v) {
        return std::max(0.0f, dot(v, wp)) + std::max(0.0f, dot(v, wt)) * sinThetaP + eps;
    };
    // Probability that v meets the perturbed facet first.
    auto lambdaP = [&](const float3 &v) { return std::max(0.0f, dot(v, wp)) / projected(v); };
    // Masking of the two-facet microsurface.
    auto g1P = [&](const float3 &v) {
        return std::min(1.0f, (std::max(0.0f, dot(v, wg)) * std::max(0.0f, c)) / projected(v));
    };
    const float lp = lambdaP(wi);
    const float mo = g1P(wo);

    float3 f1{0.0f};
    float p1 = 0.0f;
    lobe(wi, wo, wp, f1, p1);
    value = value + f1 * (lp * mo);
    pdf = p1;

    if (dot(wo, wt) > 0.0f) { // wo reaches wp after a mirror reflection at the tangent facet
        const float3 woR = normalize(wo - (2.0f * dot(wo, wt)) * wt);
        float3 f2{0.0f};
        float p2 = 0.0f;
        lobe(wi, woR, wp, f2, p2);
        value = value + f2 * ((lp * (1.0f - g1P(woR))) * mo);
    }
    if (dot(wi, wt) > 0.0f) { // wi meets the tangent facet first
        const float3 wiR = normalize(wi - (2.0f * dot(wi, wt)) * wt);
        float3 f3{0.0f};
        float p3 = 0.0f;
        lobe(wiR, wo, wp, f3, p3);
        value = value + f3 * ((1.0f - lp) * mo);
    }
}

} // namespace orvane::bsdf
