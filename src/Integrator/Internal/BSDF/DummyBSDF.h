#pragma once
// The placeholder of BSDF-table positions that no material uses: it samples
// and evaluates to zero records and leaves the closure alone.

#include "Integrator/Internal/BSDF/BSDF.h"

namespace orvane::bsdf {

class DummyBSDF final : public BSDF {
public:
    SurfaceSample SampleClosure(SamplerState &, SamplerState &, const compute::float3 &, const SurfaceClosure *,
                                const ShaderGlobals *, SubsurfaceProfile &, bool) const override {
        return SurfaceSample{};
    }
    SurfaceEvaluation EvaluateClosure(const SurfaceClosure *, const compute::float3 &, const compute::float3 &,
                                      const SubsurfaceProfile &, const ShaderGlobals *) const override {
        return SurfaceEvaluation{};
    }
    void TransformClosure(const ShaderGlobals *, SurfaceClosure *) const override {}
};

} // namespace orvane::bsdf
