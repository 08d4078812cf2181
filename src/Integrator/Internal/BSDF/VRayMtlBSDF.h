#pragma once
// The V-Ray-style layered BSDF (BSDF_TYPE 4), for closures of the vray_mat
// node: a clear coat over a reflection layer (a Fresnel dielectric reflection
// with an optional metal part, or, with Fresnel reflections off, a plain
// conductor-like reflection), over refraction, sheen and a diffuse /
// subsurface base. It samples and evaluates the same six-lobe mixture as the
// standard-surface BSDF, with a smaller subsurface selection weight, a
// refraction that always reports a transmission event, and a subsurface walk
// entered in the closure's own frame. Every closure it sees is solid.

#include "Integrator/Internal/BSDF/BSDF.h"

namespace orvane::bsdf {

class VRayMtlBSDF final : public BSDF {
public:
    // Draws exactly one get1D and one get2D from `sampler`; `secondSampler`
    // and `flag` are not used. Clears profile.active on every call (the
    // profile has been consumed) and sets it again when a walk or an interior
    // starts here.
    SurfaceSample SampleClosure(SamplerState &sampler, SamplerState &secondSampler, const compute::float3 &wo,
                                const SurfaceClosure *closure, const ShaderGlobals *sg, SubsurfaceProfile &profile,
                                bool flag) const override;

    SurfaceEvaluation EvaluateClosure(const SurfaceClosure *closure, const compute::float3 &wi,
                                      const compute::float3 &wo, const SubsurfaceProfile &profile,
                                      const ShaderGlobals *sg) const override;

    void PathRegularization(const float &factor, const compute::uint4 &depthRecord,
                            SurfaceClosure *closure) const override;

    void TransformClosure(const ShaderGlobals *sg, SurfaceClosure *closure) const override;
};

} // namespace orvane::bsdf
