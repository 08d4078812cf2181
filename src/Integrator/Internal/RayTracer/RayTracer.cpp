/*
 * Turns a tracer type into a tracer object that the caller owns; which bending tracers can be
 * created is settled at compile time by whether their headers are found.
 */
#include "Integrator/Internal/RayTracer/RayTracer.h"

#include "Integrator/Internal/RayTracer/LinearRayTracer.h"

// The bending tracers live in their own folders; the factory creates them
// once they are part of the build.
#if __has_include("Integrator/Internal/RayTracer/RelativisticRayTracer/RelativisticRayTracer.h")
#include "Integrator/Internal/RayTracer/RelativisticRayTracer/RelativisticRayTracer.h"
#define ORVANE_HAS_RELATIVISTIC_TRACER 1
#else
#define ORVANE_HAS_RELATIVISTIC_TRACER 0
#endif
#if __has_include("Integrator/Internal/RayTracer/VectorFieldRayTracer/VectorFieldRayTracer.h")
#include "Integrator/Internal/RayTracer/VectorFieldRayTracer/VectorFieldRayTracer.h"
#define ORVANE_HAS_VECTOR_FIELD_TRACER 1
#else
#define ORVANE_HAS_VECTOR_FIELD_TRACER 0
#endif

namespace orvane {

std::unique_ptr<RayTracer> RayTracer::CreateTracer(compute::Device *device, RAY_TRACER_TYPE type) {
    switch (type) {
    case RAY_TRACER_LINEAR: return std::make_unique<LinearRayTracer>();
    case RAY_TRACER_RELATIVISTIC:
#if ORVANE_HAS_RELATIVISTIC_TRACER
        return std::make_unique<RelativisticRayTracer>();
#else
        // A known type whose tracer is not built in gives the same empty pointer as an unknown
        // value, so callers have to test the result before tracing.
        return nullptr;
#endif
    case RAY_TRACER_VECTOR_FIELD:
#if ORVANE_HAS_VECTOR_FIELD_TRACER
        return std::make_unique<VectorFieldRayTracer>(device);
#else
        (void)device;
        return nullptr;
#endif
    // The enum has a fixed uint32_t base, so a value such as 3 can legally be cast to it and ends
    // here.
    default: return nullptr;
    }
}

} // namespace orvane
