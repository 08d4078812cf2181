#pragma once
// A share of the specular and coat lobes of a transformed layered closure
// (the standard surface's and the V-Ray-style BSDF's: their transforms give
// these lobes the same members) set apart from the rest of the closure:
// what the share reflects of light that arrives from the mirror direction
// of the view, and the closure that keeps the remainder.
//
// An integrator that gathers the light of a near-mirror lobe along the
// mirror ray instead of by light samples, whose density cannot find a lobe
// that narrow, takes the share out of the closure its light samples
// evaluate and weighs the light along the mirror ray by the share's
// reflectance: each direction's light is then counted once, by the two
// estimates' shares, which sum to the lobe. The reflectance is the lobe's
// directional albedo, exact for a mirror and, for a rough lobe, with the
// Fresnel term of the mirror's half vector (the normal) over the whole
// lobe, which is exact for a white conductor and close for the narrow lobes
// a share is taken of: the light along the mirror direction stands for the
// light over the whole lobe.

#include "Integrator/Internal/BSDF/ClosureTransform.h"
#include "Integrator/Internal/BSDF/Fresnel.h"
#include "Integrator/Internal/BSDF/LayerAlbedo.h"
#include "Integrator/Internal/BSDF/MicrofacetAlbedo.h"
#include "Integrator/Internal/BSDF/MicrofacetDistribution.h"
#include "Integrator/Internal/BSDF/MicrofacetReflection.h"
#include "Internal/Records/SurfaceClosure.h"

#include <orvane/compute/Math.h>

namespace orvane::bsdf {

// The shares, each in [0, 1], of the specular lobe (its metal and
// dielectric parts together) and of the coat lobe.
struct SpecularShare {
    float specular = 0.0f;
    float coat = 0.0f;
};

namespace detail {

// The rough specular lobe's albedo at the view cosine mu for the Fresnel
// weight F, its single and multiple scattering as EvaluateMicrofacet adds
// them: F E(mu) + the multiple-scattering Fresnel times (1 - E(mu)). The
// second term is not linear in F: a share s of the lobe, whose rest keeps
// 1 - s of its weights, reflects this albedo at F less that at (1 - s) F,
// not s times it.
inline compute::float3 RoughSpecularAlbedo(const compute::float3 &F, float mu, float roughness,
                                           float grain) noexcept {
    const float E = MicrofacetAlbedo(mu, roughness, grain);
    return F * E + MultipleScatteringFresnel(F, MultipleScatteringShare(roughness, grain)) * (1.0f - E);
}

} // namespace detail

// What the share of the closure's specular and coat lobes reflects of light
// arriving from the mirror direction, seen at the view cosine mu (in [0, 1],
// LayerCosine of the view and the shading normal).
inline compute::float3 SpecularShareReflectance(const SurfaceClosure &c, float mu,
                                                const SpecularShare &share) noexcept {
    using compute::float3;
    float3 reflected{0.0f};
    if (share.specular > 0.0f) {
        const float3 &metal = c.metalnessTransmissionSheen, &dielectric = c.specularBaseSubsurface;
        if (IsSmoothRoughness(c.specularRoughness)) {
            // Linear in the weights.
            reflected =
                MirrorReflectance(mu, metal, dielectric, SpecularFresnel(c), c.specularColor, c.reflectionColor) *
                share.specular;
        } else {
            const float3 F =
                MicrofacetFresnel(mu, metal, dielectric, SpecularFresnel(c), ClosureConductor(c), c.reflectionColor);
            const float r = c.specularRoughness, grain = MicrofacetGrain(c.specularAnisotropy);
            reflected = detail::RoughSpecularAlbedo(F, mu, r, grain) -
                        detail::RoughSpecularAlbedo(F * (1.0f - share.specular), mu, r, grain);
        }
    }
    if (share.coat > 0.0f && c.coat > 0.0f)
        reflected = reflected + float3{share.coat * c.coat * CoatLobeAlbedo(mu, c.coatRoughness)};
    return compute::max(reflected, 0.0f);
}

// Leaves the closure (1 - share) of each lobe: their weights scaled, as
// path regularization drops a lobe by its weights.
inline void RemoveSpecularShare(SurfaceClosure &c, const SpecularShare &share) noexcept {
    const float keptSpecular = 1.0f - share.specular;
    c.metalnessTransmissionSheen = c.metalnessTransmissionSheen * keptSpecular;
    c.specularBaseSubsurface = c.specularBaseSubsurface * keptSpecular;
    c.coat = c.coat * (1.0f - share.coat);
}

// The share with nothing of a lobe that the closure does not have (of no
// weight): a share of neither lobe leaves the closure as it is.
inline SpecularShare PresentShare(const SurfaceClosure &c, SpecularShare share) noexcept {
    if (!(compute::reduce_max(SpecularLobeWeight(c)) > 0.0f)) share.specular = 0.0f;
    if (!(c.coat > 0.0f)) share.coat = 0.0f;
    return share;
}

} // namespace orvane::bsdf
