#pragma once
// The subsurface walker: continues a path that has entered a subsurface
// medium (a SubsurfaceProfile set by BSDF sampling) by a volumetric random
// walk inside the object, and returns the hit where the path leaves it.
//
// Type 0 is the uniform walk (UniformSubsurfaceWalker.h), type 1 the guided
// walk (GuidedSubsurfaceWalker.h). Distances are drawn from one colour
// channel's exponential, the channel chosen in proportion to the path's
// throughput, and weighted by the channel-averaged density (the one-sample
// balance heuristic over the three channels, SelectSubsurfaceChannel).
//
// Kernel-side operations are const and run on many threads at once; what a
// walker keeps along one path lives in the path's walker slot
// (ComponentPathState.h), which every hook takes and the integrators carry
// with the path.

#include "Integrator/Internal/BSDF/SubsurfaceProfile.h"
#include "Integrator/Internal/Kernels/Path/ComponentPathState.h"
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

// The colour channel that draws a walk's distance: channel k with
// probability p[k] = weight[k] / (sum of weight), or 1/3 each when the sum is
// not positive; p receives the probabilities.
inline int SelectSubsurfaceChannel(const compute::float3 &weight, float u, compute::float3 &p) noexcept {
    const float s = weight.x + weight.y + weight.z;
    p = s > 0.0f ? weight / s : compute::float3{0.33333334f, 0.33333334f, 0.33333334f};
    if (u < p.x) return 0;
    return u < p.x + p.y ? 1 : 2;
}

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

    // The bytes of the walker slot that its paths carry from one kernel to
    // the next; 0 for a walker that keeps nothing per path.
    uint32_t PathStateBytes() const noexcept { return pathStateBytes; }

    // Per-path start and end hooks.
    virtual void InKernelInitialize(WalkerPathState &path) const { (void)path; }
    virtual void InKernelFinalize(WalkerPathState &path) const { (void)path; }

    // Walks the medium of `profile` from `origin` (entered along `direction`);
    // both are updated to the walk's last vertex and direction. `throughput`
    // is the path's combined throughput (it steers only the channel choice).
    // The walk multiplies its weights into `weight` (the caller passes
    // (1, 1, 1) and multiplies its throughputs by it) and adds the light its
    // next-event estimates find to `emission` (the caller passes 0 and
    // records it as volume light), and returns the record of its last probe
    // ray: the exit hit, where the path is shaded next, or a miss, which ends
    // the path.
    compute::CommittedHit RandomWalk(const DeviceResource *resource, const LightSampler *lightSampler,
                                     SamplerState &sampler, const RayTracer *rayTracer,
                                     const VisibilityTester *visibilityTester, SubsurfaceProfile &profile,
                                     compute::float3 &origin, compute::float3 &direction,
                                     const compute::float3 &throughput, compute::float3 &weight,
                                     compute::float3 &emission, WalkerPathState &path) const {
        return Walk(nullptr, {resource, lightSampler, rayTracer, visibilityTester}, sampler, profile, origin,
                    direction, throughput, weight, emission, path);
    }
    // The same at shutter time `time` (motion blur).
    compute::CommittedHit RandomWalk(float time, const DeviceResource *resource, const LightSampler *lightSampler,
                                     SamplerState &sampler, const RayTracer *rayTracer,
                                     const VisibilityTester *visibilityTester, SubsurfaceProfile &profile,
                                     compute::float3 &origin, compute::float3 &direction,
                                     const compute::float3 &throughput, compute::float3 &weight,
                                     compute::float3 &emission, WalkerPathState &path) const {
        return Walk(&time, {resource, lightSampler, rayTracer, visibilityTester}, sampler, profile, origin,
                    direction, throughput, weight, emission, path);
    }

    // The unweighted direct-light radiance of each surface light sample of
    // the path that arrives (a guided walk learns from it).
    virtual void RecordRadiance(const compute::float3 &radiance, WalkerPathState &path) const {
        (void)radiance;
        (void)path;
    }

protected:
    SubsurfaceWalker() = default;
    // `time` is null without motion blur.
    virtual compute::CommittedHit Walk(const float *time, const SubsurfaceWalkContext &context, SamplerState &sampler,
                                       SubsurfaceProfile &profile, compute::float3 &origin,
                                       compute::float3 &direction, const compute::float3 &throughput,
                                       compute::float3 &weight, compute::float3 &emission,
                                       WalkerPathState &path) const = 0;
    // The record type a walker keeps in its paths' slots; a walker holds
    // one such view as a member (built with pathStateBytes).
    template <typename Record>
    using RecordView = PathRecordView<Record, WalkerPathState::kCapacity>;
    uint32_t pathStateBytes = 0;
};

} // namespace orvane
