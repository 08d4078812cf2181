#pragma once
// The gem BSDF (BSDF_TYPE 3, the "gem" node): a perfectly smooth dielectric
// that reflects or refracts, optionally with dispersion. With dispersion a
// camera-path sample picks one wavelength in [400, 700) nm, shifts the index
// of refraction for it and tints the refracted colour by the colour of that
// wavelength, so that over many samples refraction splits white light into
// its spectrum while a white gem keeps an expected tint of (1, 1, 1). Both
// lobes are delta lobes: the BSDF is sample-only and evaluates to zero.
//
// Closure members read: backFacing (the path is inside the gem),
// transmissionColor (tint of every refraction), transmissionIOR (the gem's
// index relative to the outside) and dispersion (0 or less: none; larger
// values disperse less). The frame is built from the shading point's normal.

#include "Integrator/Internal/BSDF/BSDF.h"

#include <orvane/compute/Math.h>

namespace orvane::bsdf {

class GemBSDF final : public BSDF {
public:
    // One get2D of `sampler`; `secondSampler` is not used. `flag` (light
    // paths) fixes the reflection probability at 0.5, turns dispersion off
    // and scales refracted weights by eta^2. The weight goes to glossy_value,
    // glossy_event is 2 above the surface and 3 below.
    SurfaceSample SampleClosure(SamplerState &sampler, SamplerState &secondSampler, const compute::float3 &wo,
                                const SurfaceClosure *closure, const ShaderGlobals *sg, SubsurfaceProfile &profile,
                                bool flag) const override;
    // Zero: the BSDF is sample-only.
    SurfaceEvaluation EvaluateClosure(const SurfaceClosure *closure, const compute::float3 &wi,
                                      const compute::float3 &wo, const SubsurfaceProfile &profile,
                                      const ShaderGlobals *sg) const override;
    void TransformClosure(const ShaderGlobals *, SurfaceClosure *) const override {}
};

// Samples the gem in its local frame (z the normal, wo above it): reflection
// with probability P, refraction otherwise, writing the weight (to divide by
// pdf) and pdf, and returning the local direction. On camera paths P is the
// Fresnel reflectance held to [0.3, 0.8], or 1 under total internal
// reflection, so that neither lobe starves; `ior` and `colour` are the
// caller's copies, shifted by dispersion when it is on.
compute::float3 SampleGem(compute::float2 u, bool backface, float ior, const compute::float3 &wo,
                          compute::float3 colour, compute::float3 &weight, float &pdf, float dispersion, bool flag);

// The index of refraction at wavelength `lambda` (nm) for a dispersion of
// 1 / inverseDispersion: unchanged at 550 nm, up to 0.5 * inverseDispersion
// higher towards 400 nm and lower towards 700 nm, quadratic in between.
inline float IORAtWavelength(float ior, float lambda, float inverseDispersion) noexcept {
    const float x = (lambda - 550.0f) / 150.0f;
    const float a = std::abs(x);
    return ior - ((inverseDispersion * 0.5f) * std::copysign(1.0f, x)) * (a * a);
}

// The colour of a wavelength (nm): a piecewise-linear spectrum fading at both
// ends of the visible range, divided by its mean over [400, 700) nm so that a
// uniform wavelength has an expected colour of (1, 1, 1).
inline compute::float3 WavelengthToRGB(float lambda) noexcept {
    compute::float3 rgb{0.0f};
    if (lambda >= 380.0f && lambda <= 440.0f) rgb = compute::float3{-(lambda - 440.0f) / 60.0f, 0.0f, 1.0f};
    else if (lambda >= 440.0f && lambda <= 490.0f) rgb = compute::float3{0.0f, (lambda - 440.0f) / 50.0f, 1.0f};
    else if (lambda >= 490.0f && lambda <= 510.0f) rgb = compute::float3{0.0f, 1.0f, -(lambda - 510.0f) / 20.0f};
    else if (lambda >= 510.0f && lambda <= 580.0f) rgb = compute::float3{(lambda - 510.0f) / 70.0f, 1.0f, 0.0f};
    else if (lambda >= 580.0f && lambda <= 645.0f) rgb = compute::float3{1.0f, -(lambda - 645.0f) / 65.0f, 0.0f};
    else if (lambda >= 645.0f && lambda <= 780.0f) rgb = compute::float3{1.0f, 0.0f, 0.0f};
    float f = 0.0f;
    if (lambda >= 380.0f && lambda <= 420.0f) f = 0.3f + (0.7f * (lambda - 380.0f)) / 40.0f;
    else if (lambda >= 420.0f && lambda <= 645.0f) f = 1.0f;
    else if (lambda >= 645.0f && lambda <= 780.0f) f = 0.3f + (0.7f * (780.0f - lambda)) / 135.0f;
    return (rgb * f) / compute::float3{0.52848768f, 0.49166667f, 0.32166666f};
}

} // namespace orvane::bsdf
