#pragma once
// A tester that answers both Visibility calls with one of the shadow walks
// of Kernels/Visibility.h; the binary and transparent testers differ only in
// the walk.

#include "Integrator/Internal/Kernels/Hit/Visibility.h"
#include "Integrator/Internal/VisibilityTester/VisibilityTester.h"

namespace orvane {

template <detail::ShadowWalkMode Mode>
class ShadowWalkTester : public VisibilityTester {
public:
    explicit ShadowWalkTester(const DeviceResource *resource) : VisibilityTester{resource} {}

    // The binary walk without transparent-shadow materials is one occlusion
    // query.
    bool DrawsNothing() const noexcept override {
        return Mode == detail::ShadowWalkMode::Binary && opacity.Empty();
    }

    compute::float3 Visibility(compute::float3 origin, const compute::float3 &direction, float distance,
                               const compute::uint4 &depthData, uint32_t instance, uint32_t primitive,
                               const float &time, SamplerState &sampler, const RayTracer *tracer) const override {
        return detail::ShadowWalk<Mode, true>(*tracer, resource, opacity, sampler, origin, direction, distance,
                                              depthData, instance, primitive, time);
    }
    compute::float3 Visibility(compute::float3 origin, const compute::float3 &direction, float distance,
                               const compute::uint4 &depthData, uint32_t instance, uint32_t primitive,
                               SamplerState &sampler, const RayTracer *tracer) const override {
        return detail::ShadowWalk<Mode, false>(*tracer, resource, opacity, sampler, origin, direction, distance,
                                               depthData, instance, primitive, 0.0f);
    }
};

} // namespace orvane
