#include "Integrator/Internal/SurfaceEvaluator/SurfaceEvaluator.h"

#include "Integrator/Internal/SurfaceEvaluator/UniformEvaluator.h"
#include "Internal/Logger.h"

namespace orvane {

std::unique_ptr<SurfaceEvaluator> SurfaceEvaluator::Create(SurfaceEvaluatorType type, compute::Device &) {
    switch (type) {
    case SURFACE_EVALUATOR_UNIFORM: break;
    case SURFACE_EVALUATOR_GUIDED:
    case SURFACE_EVALUATOR_FOCAL_GUIDING:
    case SURFACE_EVALUATOR_PG3D:
    case SURFACE_EVALUATOR_NASG_GUIDED:
        logger::warning("surface evaluator type {} is not available in this build; using the uniform evaluator",
                        static_cast<uint32_t>(type));
        break;
    default: break; // any other value means the uniform evaluator
    }
    return std::make_unique<UniformEvaluator>();
}

} // namespace orvane
