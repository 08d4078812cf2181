/*
 * Answers shadow-ray queries by running the shared shadow walk in its binary mode, with the
 * resource and opacity data held by the base class. The two overloads differ only in whether a
 * time is passed on to the walk.
 */
#include "Integrator/Internal/VisibilityTester/BinaryVisibilityTester.h"

#include "Integrator/Internal/Kernels/Visibility.h"

namespace orvane {

BinaryVisibilityTester::BinaryVisibilityTester(const DeviceResource *resource) : VisibilityTester{resource} {}

compute::float3 BinaryVisibilityTester::Visibility(compute::float3 origin, const compute::float3 &direction,
                                                    float distance, const compute::uint4 &depthData,
                                                    uint32_t instance, uint32_t primitive, const float &time,
                                                    SamplerState &sampler, const RayTracer *tracer) const {
    // The tracer is dereferenced here, so the caller must pass a valid pointer. The sampler goes
    // in by reference, so draws made by the walk advance the caller's sequence.
    return detail::ShadowWalk<detail::ShadowWalkMode::Binary, true>(
        *tracer, resource, opacity, sampler, origin, direction, distance, depthData, instance, primitive, time);
}

compute::float3 BinaryVisibilityTester::Visibility(compute::float3 origin, const compute::float3 &direction,
                                                    float distance, const compute::uint4 &depthData,
                                                    uint32_t instance, uint32_t primitive, SamplerState &sampler,
                                                    const RayTracer *tracer) const {
    // The false flag selects the walk without motion blur, and 0.0f merely fills its time
    // parameter.
    return detail::ShadowWalk<detail::ShadowWalkMode::Binary, false>(
        *tracer, resource, opacity, sampler, origin, direction, distance, depthData, instance, primitive, 0.0f);
}

} // namespace orvane
