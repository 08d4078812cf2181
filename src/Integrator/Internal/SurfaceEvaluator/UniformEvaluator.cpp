#include "Integrator/Internal/SurfaceEvaluator/UniformEvaluator.h"

#include "Integrator/Internal/BSDF/BSDF.h"
#include "Integrator/Internal/BSDF/StandardSurfaceBSDF.h"
#include "Internal/Records/DeviceResource.h"

#include <typeinfo>

namespace orvane {

void UniformEvaluator::EvaluateSurface(const DeviceResource *resource, const SurfaceClosure &closure,
                                       const ShaderGlobals &sg, const compute::float3 &wi, const compute::float3 &wo,
                                       SamplerState &lcgSampler, SamplerState &pathSampler, uint32_t bsdfType,
                                       SubsurfaceProfile &profile, SurfaceSample &sample,
                                       SurfaceEvaluation &evaluation) const {
    if (!resource || !resource->bsdfs) return;
    const bsdf::BSDF *b = (*resource->bsdfs)[bsdfType];
    if (!b) return;
    // The default BSDF does both in one pass over the same frames.
    if (typeid(*b) == typeid(StandardSurfaceBSDF)) {
        static_cast<const StandardSurfaceBSDF *>(b)->EvaluateAndSample(pathSampler, wi, wo, &closure, &sg, profile,
                                                                       evaluation, sample);
        return;
    }
    // Evaluation first: the sampling may write the profile, which the
    // evaluation must see as the path arrived with it.
    evaluation = b->EvaluateClosure(&closure, wi, wo, profile, &sg);
    sample = b->SampleClosure(pathSampler, lcgSampler, wo, &closure, &sg, profile, false);
}

} // namespace orvane
