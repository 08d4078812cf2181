#pragma once
// The separable integrator's camera pass: one 2-D kernel, one thread per
// pixel, one camera path per pass. It runs the mega-kernel's path steps
// (camera sample, tracing, opacity, light sampling, BSDF sampling, alpha,
// first-hit AOVs) with the photon-mapping split of caustics:
//
// - at every caustic receiver (object flag 0x400) of an odd pass the path
//   adds twice the photon map's estimate of the reflected radiance (the
//   photons are gathered only every other pass), weighted by its throughput
//   once a bounce has typed it, (1, 1, 1) before;
// - what the photons already carry is left out of the path: light along a
//   segment that follows a delta bounce once the path has met both a
//   receiver and a caster (0x200), and next-event estimation at a caster
//   after a receiver.
//
// Camera rays see the lights and the dome as in the other integrators, and
// the path's end is theirs (PathLifecycle.h): the splats no surface hid,
// "background" behind a pixel the path left transparent, the pixel weight
// and "beauty". Everything stays an accumulated sum.

#include <orvane/compute/Vector.h>

#include <memory>

namespace orvane::compute {
class Device;
class Stream;
} // namespace orvane::compute

namespace orvane {

class DeviceResource;
class IntegratorImpl;
class PhotonMapper;
struct IntegratorOptions;
struct KernelCamera;

// The heat colour of a density for debug views: black at 0 and below, from
// green through yellow (0.5) to red (1); not clamped above 1.
inline compute::float3 DensityHeatColour(float density) noexcept {
    if (!(density > 0.0f)) return compute::float3{0.0f};
    if (density > 0.5f) return compute::float3{1.0f, 1.0f - 2.0f * (density - 0.5f), 0.0f};
    return compute::float3{2.0f * density, 1.0f, 0.0f};
}

class SeparableKernel {
public:
    virtual ~SeparableKernel() = default;
    // One pass over the resolution; frame = (pass index, seed pair, target).
    virtual void Run(compute::Stream &stream, compute::uint4 frame, const KernelCamera &camera,
                     uint32_t photonRange) = 0;
};

// Records the camera pass over the integrator's current components and the
// mapper (both must outlive it). Never null; without instances to trace it
// does nothing.
std::unique_ptr<SeparableKernel> CreateSeparableKernel(const IntegratorImpl &integrator, const PhotonMapper &mapper,
                                                       compute::Device &device, const DeviceResource *resource,
                                                       const IntegratorOptions &options);

} // namespace orvane
