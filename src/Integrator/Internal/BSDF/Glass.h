#pragma once
// The smooth glass of the GI-caching integrator, whose own BSDF factory makes
// it its type 1 (the factory of this build maps type 1 to the microfacet
// slab, so GlassBSDF does not register). Like the gem it is sample-only:
// reflection and refraction are delta lobes and evaluation is zero. The two
// sampling functions of a smooth interface work in the local frame (z the
// normal, wo above it) and return the sampled local direction with the
// weight (to divide by pdf) and the pdf of the choice.

#include "Integrator/Internal/BSDF/BSDF.h"

#include <orvane/compute/Math.h>

namespace orvane::bsdf {

// Closure members read: backFacing (inside the glass), transmissionColor
// and transmissionIOR. Reflections are white.
class GlassBSDF final : public BSDF {
public:
    // SampleGlass with one get2D of `sampler`, a reflectance scale of 1 and a
    // white reflection colour; `secondSampler` and `flag` are not used. The
    // weight goes to glossy_value, glossy_event is 2 above the surface and 3
    // below.
    SurfaceSample SampleClosure(SamplerState &sampler, SamplerState &secondSampler, const compute::float3 &wo,
                                const SurfaceClosure *closure, const ShaderGlobals *sg, SubsurfaceProfile &profile,
                                bool flag) const override;
    // Zero: the BSDF is sample-only.
    SurfaceEvaluation EvaluateClosure(const SurfaceClosure *closure, const compute::float3 &wi,
                                      const compute::float3 &wo, const SubsurfaceProfile &profile,
                                      const ShaderGlobals *sg) const override;
    void TransformClosure(const ShaderGlobals *, SurfaceClosure *) const override {}
};

// Reflection with probability R / (R + T), R = s * F, T = 1 - R, F the
// reflectance at |wo.z| as seen from outside (also when backface is set: the
// cosine is always positive, so F knows no total internal reflection; a
// refraction that finds none returns the mirror direction with the
// refraction's weight and pdf).
compute::float3 SampleGlass(compute::float2 u, bool backface, float ior, const compute::float3 &wo, float s,
                            const compute::float3 &reflectionColour, const compute::float3 &transmissionColour,
                            compute::float3 &weight, float &pdf);

// The reciprocal form: the reflectance is taken at the refracted cosine,
// reflection and refraction are chosen half and half, and total internal
// reflection is its own branch (mirror, weight 1, pdf 1). With dispersion
// (> 0) a refraction picks one of the three colour bands by u.y, scales it by
// 3 and shifts the index by -0.001, 0 or +0.001 times the dispersion, with
// which it refracts again. With `bend` false transmitted light passes
// straight on, in every band, without the 1 / eta^2 of a bent refraction.
compute::float3 SampleGlassReciprocal(compute::float2 u, bool backface, float ior, const compute::float3 &wo,
                                      compute::float3 colour, compute::float3 &weight, float &pdf, float dispersion,
                                      bool bend);

} // namespace orvane::bsdf
