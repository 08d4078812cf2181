/*
 * Maps an evaluator type to a newly built object held through the SurfaceEvaluator base, so
 * callers need not know the concrete classes.
 */
#include "Integrator/Internal/SurfaceEvaluator/SurfaceEvaluator.h"

#include "Integrator/Internal/SurfaceEvaluator/FocalGuidingEvaluator.h"
#include "Integrator/Internal/SurfaceEvaluator/GuidedEvaluator.h"
#include "Integrator/Internal/SurfaceEvaluator/NASGGuidedEvaluator.h"
#include "Integrator/Internal/SurfaceEvaluator/PolynomialG3DEvaluator.h"
#include "Integrator/Internal/SurfaceEvaluator/UniformEvaluator.h"

namespace orvane {

// The caller owns the result, which is never null because the default case also builds an
// evaluator. A new type needs its own case here, or it silently samples as the uniform one.
std::unique_ptr<SurfaceEvaluator> SurfaceEvaluator::Create(SurfaceEvaluatorType type, compute::Device &device) {
    switch (type) {
    case SURFACE_EVALUATOR_GUIDED: return std::make_unique<GuidedEvaluator>(device);
    case SURFACE_EVALUATOR_FOCAL_GUIDING: return std::make_unique<FocalGuidingEvaluator>(device);
    case SURFACE_EVALUATOR_PG3D: return std::make_unique<PG3DEvaluator>(device);
    case SURFACE_EVALUATOR_NASG_GUIDED: return std::make_unique<NASGGuidedEvaluator>(device);
    default: return std::make_unique<UniformEvaluator>(); // 0 and every unknown value
    }
}

} // namespace orvane
