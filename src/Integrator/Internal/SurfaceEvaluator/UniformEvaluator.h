#pragma once
// The evaluator that guides nothing: it evaluates and samples the hit's BSDF
// as the BSDF itself defines it, and ignores recorded radiance.

#include "Integrator/Internal/SurfaceEvaluator/SurfaceEvaluator.h"

namespace orvane {

class UniformEvaluator : public SurfaceEvaluator {
public:
    UniformEvaluator() = default;

    void EvaluateSurface(const DeviceResource *resource, const SurfaceClosure &closure, const ShaderGlobals &sg,
                         const compute::float3 &wi, const compute::float3 &wo, SamplerState &lcgSampler,
                         SamplerState &pathSampler, uint32_t bsdfType, SubsurfaceProfile &profile,
                         SurfaceSample &sample, SurfaceEvaluation &evaluation,
                         EvaluatorPathState &path) const override;
};

} // namespace orvane
