#pragma once
// The shadow-ray question of the kernels: how much of the light leaving a
// point in a direction arrives at a given distance. A tester walks the
// segment from hit to hit (shadow mask 2) through the surfaces of the
// resource's transparent-shadow materials and returns the transmission:
// (1, 1, 1) when free, (0, 0, 0) when an opaque surface blocks, else the
// product of (1 - opacity) over the surfaces crossed.
//
// The opacity code of those materials is taken when the tester is built (the
// integrator builds its components again when the scene's materials change).
// Visibility is kernel-side: const, any thread; every surface reached while
// there are transparent-shadow materials draws one get2D from the sampler.

#include "Integrator/Internal/Kernels/Hit/ShadowOpacity.h"

#include <orvane/compute/Math.h>

#include <cstdint>
#include <memory>

namespace orvane {

class DeviceResource;
class RayTracer;
class SamplerState;
struct IntegratorOptions;

class VisibilityTester {
public:
    virtual ~VisibilityTester() = default;
    VisibilityTester(const VisibilityTester &) = delete;
    VisibilityTester &operator=(const VisibilityTester &) = delete;

    // The segment [origin, origin + distance * direction] with motion-blurred
    // geometry at `time`, leaving the surface (instance, primitive)
    // (0xFFFFFFFF each for none). depthData goes to the shading-record fill.
    virtual compute::float3 Visibility(compute::float3 origin, const compute::float3 &direction, float distance,
                                       const compute::uint4 &depthData, uint32_t instance, uint32_t primitive,
                                       const float &time, SamplerState &sampler, const RayTracer *tracer) const = 0;
    // The same without motion blur.
    virtual compute::float3 Visibility(compute::float3 origin, const compute::float3 &direction, float distance,
                                       const compute::uint4 &depthData, uint32_t instance, uint32_t primitive,
                                       SamplerState &sampler, const RayTracer *tracer) const = 0;

    // Whether a walk never draws from its sampler (no surface it meets is
    // shaded for its opacity): leaving such a walk out moves no later draw.
    virtual bool DrawsNothing() const noexcept { return false; }

    const DeviceResource *Resource() const noexcept { return resource; }
    const ShadowOpacity &Opacity() const noexcept { return opacity; }

    // The transparent tester when the resource has transparent-shadow
    // materials and options.glossyFilter > 0, else the binary one.
    static std::unique_ptr<VisibilityTester> CreateVisibilityTester(const IntegratorOptions &options,
                                                                    const DeviceResource *resource);

protected:
    explicit VisibilityTester(const DeviceResource *resource);

    const DeviceResource *resource;
    ShadowOpacity opacity;
};

} // namespace orvane
