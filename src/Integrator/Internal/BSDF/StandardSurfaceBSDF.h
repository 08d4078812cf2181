#pragma once
// The layered standard-surface BSDF, the default BSDF (BSDF_TYPE 0): a coat
// over a metal and a dielectric specular layer, over transmission, sheen and a
// diffuse / subsurface base. TransformClosure turns the node's parameters
// into lobe weights; sampling and evaluation treat the six lobes as a
// one-sample mixture. Subsurface scattering hands a random walk on through the
// SubsurfaceProfile (solid materials) or transmits diffusely (thin-walled);
// a deep transmissive surface hands on its interior medium the same way.
// A closure that is one lobe (a lambert, a plain conductor: SingleLobe.h)
// is sampled and evaluated by that lobe directly, with the mixture's results.

#include "Integrator/Internal/BSDF/BSDF.h"

namespace orvane {

class StandardSurfaceBSDF final : public bsdf::BSDF {
public:
    // compensatedDiffuse is the "QVM_COMP" render setting as it stands when
    // the kernels are built: the diffuse weight becomes
    // min(base_color * base, 1 - subsurface weight) instead of
    // base_color * (1 - subsurface) * base.
    // singleLobes false sends every closure through the mixture: the form
    // that the direct one-lobe forms are held to (tests, benchmarks).
    explicit StandardSurfaceBSDF(bool compensatedDiffuse = false, bool singleLobes = true) noexcept
        : _compensatedDiffuse{compensatedDiffuse}, _singleLobes{singleLobes} {}

    bool CompensatedDiffuse() const noexcept { return _compensatedDiffuse; }

    // Draws exactly one get1D and one get2D from `sampler`; `secondSampler`
    // and `flag` are not used.
    SurfaceSample SampleClosure(SamplerState &sampler, SamplerState &secondSampler, const compute::float3 &wo,
                                const SurfaceClosure *closure, const ShaderGlobals *sg, SubsurfaceProfile &profile,
                                bool flag) const override;

    // The transmission lobe takes part in the normalization but is never
    // evaluated (a refraction is only ever sampled).
    SurfaceEvaluation EvaluateClosure(const SurfaceClosure *closure, const compute::float3 &wi,
                                      const compute::float3 &wo, const SubsurfaceProfile &profile,
                                      const ShaderGlobals *sg) const override;

    // EvaluateClosure(closure, wi, wo, profile, sg) into `evaluation`, then
    // SampleClosure(sampler, _, wo, closure, sg, profile) into `sample`, with
    // the same results and draws; the closure frames and lobe weights are
    // computed once for both. Both results are written in place; neither
    // may overlap an input.
    void EvaluateAndSample(SamplerState &sampler, const compute::float3 &wi, const compute::float3 &wo,
                           const SurfaceClosure *closure, const ShaderGlobals *sg, SubsurfaceProfile &profile,
                           SurfaceEvaluation &evaluation, SurfaceSample &sample) const;

    void PathRegularization(const float &factor, const compute::uint4 &depthRecord,
                            SurfaceClosure *closure) const override;

    void TransformClosure(const ShaderGlobals *sg, SurfaceClosure *closure) const override;

    // A closure with nothing above its base (a lambert): its transform reads
    // nothing of the hit.
    bool TransformClosureAhead(SurfaceClosure *closure) const override;

private:
    bool _compensatedDiffuse;
    bool _singleLobes;
};

} // namespace orvane
