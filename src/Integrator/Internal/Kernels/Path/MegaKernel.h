#pragma once
// The mega-kernel path tracer: one 2-D kernel, one thread per pixel, one
// whole path per pass. Built by IntegratorImpl::CompileShaders from the
// integrator's components and the options of that moment (every "host"
// decision is frozen into the object), and run once per sample pass.

#include <orvane/compute/Vector.h>

#include <memory>

namespace orvane::compute {
class Device;
class Stream;
} // namespace orvane::compute

namespace orvane {

class DeviceResource;
class InKernelClockBasedProfiler;
class IntegratorImpl;
struct HairPassBuffers;
struct IntegratorOptions;
struct KernelCamera;

class MegaKernel {
public:
    virtual ~MegaKernel() = default;
    // One sample pass over the whole resolution. frame = (pass index, seed
    // pair, target sample count).
    virtual void Run(compute::Stream &stream, compute::uint4 frame, const KernelCamera &camera) = 0;
};

// Records (builds) the mega-kernel for the integrator's current components.
// Never null: with no top-level accel or no instance the kernel body is empty.
std::unique_ptr<MegaKernel> CreateMegaKernel(const IntegratorImpl &integrator, compute::Device &device,
                                             const DeviceResource *resource, const IntegratorOptions &options);
// The same, continuing every pixel's path from the results of the hair
// pre-pass in `hairPass` when the integrator has a hair shader (see
// HairKernel.h); the buffers must outlive the kernel.
std::unique_ptr<MegaKernel> CreateMegaKernel(const IntegratorImpl &integrator, compute::Device &device,
                                             const DeviceResource *resource, const IntegratorOptions &options,
                                             const HairPassBuffers *hairPass);
// The kernel with the path's time split by stage (PathStages.h) on `stages`,
// which must outlive it: a second kernel object, so that the kernel built
// without the split carries no trace of it. The integrator's own profiler
// asks for the same split when it is a clock-based one.
std::unique_ptr<MegaKernel> CreateStageProfiledMegaKernel(const IntegratorImpl &integrator, compute::Device &device,
                                                          const DeviceResource *resource,
                                                          const IntegratorOptions &options,
                                                          InKernelClockBasedProfiler &stages);

} // namespace orvane
