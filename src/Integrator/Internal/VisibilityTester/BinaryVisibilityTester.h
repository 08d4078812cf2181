#pragma once
// The default tester: multiplies the transmission by (1 - opacity) at each
// transparent-shadow surface and drops it to zero at any other surface. With
// no transparent-shadow material it is one trace: any hit blocks, and no
// sample is drawn.

#include "Integrator/Internal/VisibilityTester/VisibilityTester.h"

namespace orvane {

class BinaryVisibilityTester : public VisibilityTester {
public:
    explicit BinaryVisibilityTester(const DeviceResource *resource);

    compute::float3 Visibility(compute::float3 origin, const compute::float3 &direction, float distance,
                               const compute::uint4 &depthData, uint32_t instance, uint32_t primitive,
                               const float &time, SamplerState &sampler, const RayTracer *tracer) const override;
    compute::float3 Visibility(compute::float3 origin, const compute::float3 &direction, float distance,
                               const compute::uint4 &depthData, uint32_t instance, uint32_t primitive,
                               SamplerState &sampler, const RayTracer *tracer) const override;
};

} // namespace orvane
