#pragma once
// One DLSS evaluation as a command of the DirectX backend: when the backend
// runs it on its command list, it tags the four images for Streamline
// (colour, output, depth, motion vectors), sets the DLSS options and the
// frame's constants and evaluates DLSS. Failures are printed to the
// standard output and the frame goes on.
//
// It keeps a copy of the constants, pointers to the bridge's viewport and
// options (read when the command runs, so the options in force are the
// bridge's at that moment) and references to the integrator's images; all
// of them outlive the command.
//
// Our kernel layer runs every command on the stream in order and has no
// resource states: StreamCommand wraps the command into a stream command
// that calls execute, and the declared states are only kept, for Streamline
// and for whoever inspects them.

#include <streamline/sl.h>

#include <orvane/compute/Command.h>
#include <orvane/compute/Image.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

class DLSSCommand {
public:
    // An image the command uses and the D3D12 state it needs it in.
    struct ResourceUsage {
        const compute::Image<float> *image = nullptr;
        uint32_t state = 0;
    };

    DLSSCommand(const sl::Constants &constants, const sl::ViewportHandle &viewport, const sl::DLSSOptions &options,
                compute::Image<float> &colour, compute::Image<float> &output, compute::Image<float> &motionVectors,
                compute::Image<float> &depth);
    ~DLSSCommand() = default;
    DLSSCommand(const DLSSCommand &) = delete;
    DLSSCommand &operator=(const DLSSCommand &) = delete;

    void execute(IDXGIAdapter1 *adapter, IDXGIFactory2 *factory, ID3D12Device *device,
                 ID3D12GraphicsCommandList4 *commandList) const;
    // Colour, motion vectors and depth to be read, the output to be written.
    const std::vector<ResourceUsage> &get_resource_usages() const noexcept { return resourceUsages; }
    const sl::Constants &Constants() const noexcept { return constants; }

    // The command as our stream runs it: execute with the given device and
    // no adapter, factory or D3D12 command list, which this platform lacks.
    static compute::Command StreamCommand(std::unique_ptr<DLSSCommand> command, ID3D12Device *device);

private:
    std::vector<ResourceUsage> resourceUsages;
    sl::Constants constants;
    const sl::ViewportHandle *viewport;
    const sl::DLSSOptions *options;
    compute::Image<float> &colour;
    compute::Image<float> &output;
    compute::Image<float> &motionVectors;
    compute::Image<float> &depth;
};

} // namespace orvane
