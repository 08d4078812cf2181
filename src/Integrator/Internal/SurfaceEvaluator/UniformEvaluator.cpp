/*
 * Looks up the hit's BSDF by its tag and hands evaluation and sampling to the shared helper, with
 * no guiding and no use of the path's slot.
 */
#include "Integrator/Internal/SurfaceEvaluator/UniformEvaluator.h"

#include "Integrator/Internal/SurfaceEvaluator/GuidedSampling.h"

namespace orvane {

void UniformEvaluator::EvaluateSurface(const DeviceResource *resource, const SurfaceClosure &closure,
                                       const ShaderGlobals &sg, const compute::float3 &wi, const compute::float3 &wo,
                                       SamplerState &lcgSampler, SamplerState &pathSampler, uint32_t bsdfType,
                                       SubsurfaceProfile &profile, SurfaceSample &sample,
                                       SurfaceEvaluation &evaluation, EvaluatorPathState &) const {
    const bsdf::BSDF *b = BSDFOf(resource, bsdfType);
    // Returning here leaves sample and evaluation with whatever the caller put in them.
    if (!b) return;
    EvaluateAndSampleBSDF(*b, closure, sg, wi, wo, lcgSampler, pathSampler, profile, sample, evaluation);
}

} // namespace orvane
