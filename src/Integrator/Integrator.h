#pragma once
// The interface through which a render core drives its integrator: component
// set-up and kernel compilation for the current options and scene, clearing
// the accumulation, resizing the per-pixel state, and adding samples to the
// AOV buffers. Integrators are chosen by number with CreateIntegrator.

#include "Internal/Records/BSDFType.h"

#include <orvane/compute/Vector.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace orvane::compute {
class Device;
class Stream;
} // namespace orvane::compute

namespace orvane {

class DeviceResource;
class PostProcessor;
struct IntegratorOptions;
struct KernelCamera;
namespace bsdf {
class BSDF;
}

// 1 wavefront, 3 separable photon mapping, 4 GI caching (the system's own
// number: hosts reach that integrator by it), 0 and any other value
// mega-kernel.
enum INTEGRATOR_TYPE : int32_t {
    INTEGRATOR_MEGA_KERNEL = 0,
    INTEGRATOR_WAVEFRONT = 1,
    INTEGRATOR_SEPARABLE = 3,
    INTEGRATOR_GI_CACHING = 4,
};

class Integrator {
public:
    virtual ~Integrator();

    // True once CompileShaders has completed.
    virtual bool Compiled() const = 0;
    // Creates the components from the options and "renderer.ini", records and
    // compiles every kernel (the variance pass too with adaptive sampling),
    // and marks the integrator compiled. Shader nodes append their parameters
    // to the process-wide parameter block meanwhile.
    virtual void CompileShaders(compute::Device &device, const DeviceResource *resource,
                                const IntegratorOptions &options) = 0;
    // The integrator's BSDF object of that type; empty for an unknown type.
    virtual std::shared_ptr<bsdf::BSDF> CreateBSDF(BSDF_TYPE type) = 0;

    // A new integrator of that type for the device; nothing compiled yet.
    static std::unique_ptr<Integrator> CreateIntegrator(compute::Device *device, INTEGRATOR_TYPE type);

    // Clears the accumulated values of the AOV buffers on the stream.
    virtual void Reset(compute::Stream &stream, const DeviceResource *resource) = 0;
    // Records the resolution and whether the variance pass is needed, and
    // (re)creates the per-pixel device state of that size.
    virtual void Resize(compute::Device *device, compute::uint2 resolution, bool varianceNeeded) = 0;
    // Runs `count` sample passes numbered from `firstSample` up, each handed
    // `targetSamples`, adds the camera model's coefficient of every sample to
    // the pixel's entry of `pixelWeights`, and synchronizes the stream.
    virtual void Sample(uint32_t firstSample, const KernelCamera *camera, compute::Device &device,
                        compute::Stream &stream, uint32_t count, uint32_t targetSamples,
                        PostProcessor *progressiveProcessor) = 0;

    // What CreateIntegrator uses instead of the built-in integrators, for
    // tests that drive the frame loop with an integrator of their own; an
    // empty function restores the built-in ones.
    using Factory = std::function<std::unique_ptr<Integrator>(compute::Device *, INTEGRATOR_TYPE)>;
    static void OverrideFactory(Factory factory);
};

} // namespace orvane
