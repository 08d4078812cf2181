#pragma once
// The hair BSDF (BSDF_TYPE 2, the "hair" node): the fibre model of
// HairFibre.h mixed with a Lambertian diffuse part by the closure's diffuse
// weight w. The fibre is evaluated at the offset across the fibre where the
// ray hit it (near field, ShaderGlobals::barycentrics.x), or averaged over
// the whole width by a 16-node Gauss-Legendre rule (far field, where the
// shading point's far_field is above 0; only the hair pre-pass sets it).
//
// The local frame has x along the fibre (the shading tangent T), z along the
// closure normal N and y along cross(N, T); neither is normalized or made
// orthogonal here, directions are normalized after the projection. Results
// carry the cosine factor |wi.z|: glossy_value the fibre part times (1 - w),
// diffuse_value the diffuse part; the glossy event is always 3
// (transmission), the diffuse event 1 while the diffuse part can be seen.
// The pdf is the mixture's, and sampling reports the very pdf that
// evaluation gives for the sampled direction, in both fields.
//
// The fibre parameters come from the closure through ConstHairClosureAccessor.

#include "Integrator/Internal/BSDF/BSDF.h"
#include "Integrator/Internal/BSDF/HairFibre.h"
#include "Internal/Records/HairClosureAccessor.h"

#include <orvane/compute/Math.h>

namespace orvane {

// What every offset and direction of one fibre shares: derived once per
// closure from its roughnesses (each floored at 0.01), index, cuticle tilt
// (degrees) and absorption.
struct HairFibreParameters {
    float v[4];          // longitudinal variance per lobe (TRT's for the residual)
    float s;             // scale of the azimuthal logistic
    float sin2kAlpha[3]; // the cuticle tilt, doubled k times
    float cos2kAlpha[3];
    float eta;
    compute::float3 sigmaA;
    HairTints tints;
};

HairFibreParameters MakeHairFibre(float roughnessX, float roughnessY, float eta, float alpha,
                                  const compute::float3 &sigmaA, const HairTints &tints) noexcept;

// The fibre's value (without the cosine factor) and pdf for the local
// directions wi, wo at the offset v2h(uv.x).
void EvaluateHair(float &pdf, compute::float3 &value, const compute::float3 &wi, const compute::float3 &wo,
                  const HairFibreParameters &fibre, compute::float2 uv) noexcept;
// The same averaged over the fibre width.
void EvaluateHairFarField(float &pdf, compute::float3 &value, const compute::float3 &wi, const compute::float3 &wo,
                          const HairFibreParameters &fibre) noexcept;
// Samples a lobe by its probability, then its longitudinal and azimuthal
// terms, from two independent 2-D numbers; returns the local direction and
// adds the fibre pdf for it to `pdf` (which the caller passes at 0); `value`
// is set.
compute::float3 SampleHair(compute::float2 u0, compute::float2 u1, float &pdf, compute::float3 &value,
                           const HairFibreParameters &fibre, compute::float2 uv, const compute::float3 &wo) noexcept;
// SampleHair at the offset drawn from uh instead of the hit's.
compute::float3 SampleHairFarField(compute::float2 u0, compute::float2 u1, float uh, float &pdf,
                                   compute::float3 &value, const HairFibreParameters &fibre,
                                   const compute::float3 &wo) noexcept;

namespace bsdf {

class HairBSDF final : public BSDF {
public:
    // Draws one get1D (diffuse or fibre) and two get2D from `sampler`; the far
    // field draws the fibre offset with one get1D of `secondSampler`. A
    // far-field fibre sample reports the width-averaged value and pdf for the
    // drawn direction: the offset is drawn, so that average is the density
    // the direction was sampled with, and the same that evaluation reports,
    // which weighing light samples against BSDF samples needs.
    SurfaceSample SampleClosure(SamplerState &sampler, SamplerState &secondSampler, const compute::float3 &wo,
                                const SurfaceClosure *closure, const ShaderGlobals *sg, SubsurfaceProfile &profile,
                                bool flag) const override;
    SurfaceEvaluation EvaluateClosure(const SurfaceClosure *closure, const compute::float3 &wi,
                                      const compute::float3 &wo, const SubsurfaceProfile &profile,
                                      const ShaderGlobals *sg) const override;
    // After any bounce the azimuthal roughness widens to
    // max(roughnessY, 0.1)^(1 / (6 depth)), depth the path's total bounce
    // count; the longitudinal roughness stays. `factor` is not read.
    void PathRegularization(const float &factor, const compute::uint4 &depthRecord,
                            SurfaceClosure *closure) const override;
    void TransformClosure(const ShaderGlobals *, SurfaceClosure *) const override {}
};

} // namespace bsdf
} // namespace orvane
