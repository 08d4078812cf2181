#pragma once
// The bridge between the GI-caching integrator and NVIDIA DLSS, reached
// through Streamline on the DirectX backend: it hands the device to
// Streamline, answers which render size DLSS wants for a display size, and
// builds one DLSS command per sample.
//
// It holds the Streamline viewport (the default handle for its whole life)
// and the DLSS option and optimal-setting records. The options change with
// every size query and every SuperSampling; a command reads them when it
// runs. Streamline itself is started by the render core's start-up on "dx";
// the bridge never starts or stops it. Failures of Streamline calls are
// printed to the standard output and rendering goes on.

#include "Integrator/Internal/Integrators/AurenRT/DLSSCommand.h"

#include <streamline/sl.h>

#include <orvane/compute/Image.h>
#include <orvane/compute/Vector.h>

#include <memory>

namespace orvane::compute {
class Device;
}

namespace orvane {

class AurenStreamlinePlugins {
public:
    // Hands the device to Streamline; logs the outcome.
    explicit AurenStreamlinePlugins(compute::Device &device);
    AurenStreamlinePlugins(const AurenStreamlinePlugins &) = delete;
    AurenStreamlinePlugins &operator=(const AurenStreamlinePlugins &) = delete;

    // Whether Streamline took the device: without it no DLSS call can work.
    bool DeviceSet() const noexcept { return deviceSet; }

    // The render size DLSS wants for the display size `output` at maximum
    // quality, or `output` when Streamline cannot tell.
    compute::uint2 GetDLSSInputResolution(const compute::uint2 &output);

    // The DLSS command of one sample: the colour, depth and (zero) motion
    // vectors at render size into the output image.
    std::unique_ptr<DLSSCommand> SuperSampling(compute::float2 jitter, compute::Image<float> &colour,
                                               compute::Image<float> &output, compute::Image<float> &motionVectors,
                                               compute::Image<float> &depth);

    // The command as the stream runs it, with the device handed over.
    compute::Command StreamCommand(std::unique_ptr<DLSSCommand> command) const;

    const sl::ViewportHandle &Viewport() const noexcept { return viewport; }
    const sl::DLSSOptions &Options() const noexcept { return options; }

private:
    sl::ViewportHandle viewport;
    sl::DLSSOptimalSettings optimalSettings;
    sl::DLSSOptions options;
    // On this platform the native device is the kernel layer's device
    // object, which the render core keeps for the integrator's life.
    ID3D12Device *nativeDevice = nullptr;
    bool deviceSet = false;
};

} // namespace orvane
