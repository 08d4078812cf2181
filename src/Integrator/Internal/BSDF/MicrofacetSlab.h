#pragma once
// The microfacet slab (BSDF_TYPE 1; no shader node reports it): a thin
// dielectric slab between two rough GGX interfaces whose microfacet heights
// spread uniformly over a band of half-height kSlabBandHalfHeight around each
// interface plane. For a fraction of the samples equal to the closure's
// metalness the bottom interface is a rough conductor instead, which only
// reflects and tints the path with an artist-friendly metallic Fresnel term.
// Sampling runs one stochastic walk through the two bands and returns where
// it leaves: the direction, the throughput as weight with pdf 1 (a delta
// sample, evaluation is zero) and a ray origin moved by the walk's lateral
// travel.
//
// Closure members read: normal, metalnessTransmissionSheen.x (metalness),
// specularRoughness (the conductor), extraRoughness (both dielectric
// interfaces), specularIOR, baseColor (conductor reflectivity) and
// specularColor (its edge tint); from the shading point position, tangent and
// backFacing. Every random number is one get1D of the second sampler.

#include "Integrator/Internal/BSDF/BSDF.h"

#include <orvane/compute/Math.h>

namespace orvane::bsdf {

inline constexpr float kSlabBandHalfHeight = 0.01f; // H: a band spans its plane +- H
inline constexpr float kSlabThickness = 0.02f;      // T: top plane z = 0, bottom plane z = -T
// Scatterings plus band-to-band crossings of one walk. A walk cut off here
// returns its current direction, even one pointing into the surface.
inline constexpr int kSlabMaxEvents = 16;

class MicrofacetSlab final : public BSDF {
public:
    SurfaceSample SampleClosure(SamplerState &sampler, SamplerState &secondSampler, const compute::float3 &wo,
                                const SurfaceClosure *closure, const ShaderGlobals *sg, SubsurfaceProfile &profile,
                                bool flag) const override;
    // Zero: the slab is sample-only.
    SurfaceEvaluation EvaluateClosure(const SurfaceClosure *closure, const compute::float3 &wi,
                                      const compute::float3 &wo, const SubsurfaceProfile &profile,
                                      const ShaderGlobals *sg) const override;
    void TransformClosure(const ShaderGlobals *, SurfaceClosure *) const override {}
};

// Smith Lambda of GGX for |cos| c and width alpha.
float SlabGGXLambda(float c, float alpha) noexcept;
// Heights of a band [-H, H] mapped onto [0, 1].
float SlabHeightCdf(float h) noexcept;
// A slope visible from polar angle theta on the alpha = 1 surface.
compute::float2 SlabSampleGGXSlope(float theta, float u1, float u2) noexcept;
// A normal of the GGX distribution visible from w (upper hemisphere).
compute::float3 SlabSampleVisibleNormal(const compute::float3 &w, float alpha, float u1, float u2) noexcept;
// Fresnel reflectance of a dielectric facet m seen from w, 1 under total
// internal reflection.
float SlabFresnelDielectric(const compute::float3 &w, const compute::float3 &m, float eta) noexcept;
// One dielectric event for w pointing away from the facet: the new direction,
// and in outsideAfter the side it continues on.
compute::float3 SlabScatterDielectric(const compute::float3 &w, float alpha, float eta, bool outside,
                                      bool &outsideAfter, float u1, float u2, float uf) noexcept;
// One conductor reflection; c receives |dot(w, m)| for the Fresnel term.
compute::float3 SlabReflectConductor(const compute::float3 &w, float alpha, float u1, float u2, float &c) noexcept;
// Gulbrandsen's artist-friendly metallic Fresnel ("Artist Friendly Metallic
// Fresnel", JCGT 2014) of reflectivity r and edge tint g at cosine c; r at
// normal incidence.
compute::float3 SlabMetalFresnel(float c, const compute::float3 &r, const compute::float3 &g) noexcept;

} // namespace orvane::bsdf
