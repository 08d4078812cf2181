#pragma once
// The subsurface walker: continues a path that has entered a subsurface
// medium (a SubsurfaceProfile set by BSDF sampling) by a random walk inside
// it, and returns the hit where the path leaves the medium.
//
// Type 0 is the uniform walk, type 1 the guided walk. Both walkers of this
// build perform no walk yet: RandomWalk consumes the pending profile and
// returns a miss with weight (0, 0, 0), so the caller ends the path, as it
// does for a walk that escapes into nothing.
//
// Kernel-side operations are const and run on many threads at once; a path
// runs on one thread from InKernelInitialize to InKernelFinalize, so per-path
// state is kept per thread.

#include "Integrator/Internal/BSDF/SubsurfaceProfile.h"
#include "Integrator/Internal/Sampler/SamplerState.h"

#include <orvane/compute/Math.h>
#include <orvane/compute/Ray.h>

#include <cstdint>
#include <memory>

namespace orvane::compute {
class Device;
class Stream;
} // namespace orvane::compute

namespace orvane {

class DeviceResource;
class LightSampler;
class RayTracer;
class VisibilityTester;

enum SubsurfaceWalkerType : uint32_t {
    SUBSURFACE_WALKER_UNIFORM = 0, // UniformSubsurfaceWalker
    SUBSURFACE_WALKER_GUIDED = 1,  // GuidedSubsurfaceWalker
};

// Everything a walk reads besides the profile and the ray.
struct SubsurfaceWalkContext {
    const DeviceResource *resource = nullptr;
    const LightSampler *lightSampler = nullptr;
    const RayTracer *rayTracer = nullptr;
    const VisibilityTester *visibilityTester = nullptr;
};

class SubsurfaceWalker {
public:
    // 0 a uniform walker, 1 a guided walker, any other value empty.
    static std::unique_ptr<SubsurfaceWalker> CreateSubsurfaceWalker(SubsurfaceWalkerType type,
                                                                    compute::Device &device);

    virtual ~SubsurfaceWalker() = default;

    // Host hooks before and after every sample pass.
    virtual void PreSampling(uint32_t frameIndex, compute::Stream *stream) {
        (void)frameIndex;
        (void)stream;
    }
    virtual void PostSampling(uint32_t frameIndex, compute::Stream *stream) {
        (void)frameIndex;
        (void)stream;
    }

    // Per-path start and end hooks.
    virtual void InKernelInitialize() const {}
    virtual void InKernelFinalize() const {}

    // Walks the medium of `profile` from `origin` (entered along `direction`);
    // both are updated to the exit point and exit direction. `throughput` is
    // the path's combined throughput. Writes the walk's weight (the caller
    // multiplies its throughputs by it) and the emission gathered inside
    // (recorded as volume emission when positive somewhere), and returns the
    // hit of the exit ray, a miss when the walk leaves into nothing.
    compute::CommittedHit RandomWalk(const DeviceResource *resource, const LightSampler *lightSampler,
                                     SamplerState &sampler, const RayTracer *rayTracer,
                                     const VisibilityTester *visibilityTester, SubsurfaceProfile &profile,
                                     compute::float3 &origin, compute::float3 &direction,
                                     const compute::float3 &throughput, compute::float3 &weight,
                                     compute::float3 &emission) const {
        return Walk(nullptr, {resource, lightSampler, rayTracer, visibilityTester}, sampler, profile, origin,
                    direction, throughput, weight, emission);
    }
    // The same at shutter time `time` (motion blur).
    compute::CommittedHit RandomWalk(float time, const DeviceResource *resource, const LightSampler *lightSampler,
                                     SamplerState &sampler, const RayTracer *rayTracer,
                                     const VisibilityTester *visibilityTester, SubsurfaceProfile &profile,
                                     compute::float3 &origin, compute::float3 &direction,
                                     const compute::float3 &throughput, compute::float3 &weight,
                                     compute::float3 &emission) const {
        return Walk(&time, {resource, lightSampler, rayTracer, visibilityTester}, sampler, profile, origin,
                    direction, throughput, weight, emission);
    }

    // The unweighted direct-light radiance of each surface light sample of
    // the current path (a guided walk learns from it).
    virtual void RecordRadiance(const compute::float3 &radiance) const { (void)radiance; }

protected:
    SubsurfaceWalker() = default;
    // `time` is null without motion blur.
    virtual compute::CommittedHit Walk(const float *time, const SubsurfaceWalkContext &context, SamplerState &sampler,
                                       SubsurfaceProfile &profile, compute::float3 &origin,
                                       compute::float3 &direction, const compute::float3 &throughput,
                                       compute::float3 &weight, compute::float3 &emission) const;
};

} // namespace orvane
