#pragma once
// The tester for scenes with transparent-shadow materials: ends the walk as
// soon as a surface is outside the set or opaque in every channel, else
// multiplies the transmission by (1 - opacity). Gives the same transmission
// as the binary tester.

#include "Integrator/Internal/VisibilityTester/VisibilityTester.h"

namespace orvane {

class TransparentVisibilityTester : public VisibilityTester {
public:
    explicit TransparentVisibilityTester(const DeviceResource *resource);

    compute::float3 Visibility(compute::float3 origin, const compute::float3 &direction, float distance,
                               const compute::uint4 &depthData, uint32_t instance, uint32_t primitive,
                               const float &time, SamplerState &sampler, const RayTracer *tracer) const override;
    compute::float3 Visibility(compute::float3 origin, const compute::float3 &direction, float distance,
                               const compute::uint4 &depthData, uint32_t instance, uint32_t primitive,
                               SamplerState &sampler, const RayTracer *tracer) const override;
};

} // namespace orvane
