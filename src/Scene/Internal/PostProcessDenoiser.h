#pragma once
// The denoiser node of the post-process graph: denoises "beauty" in place
// after every sampling call with the device's denoiser extension
// (DenoiserExt), guided by "albedo" and "normal". The noisy color, the
// guides and the result are views of the render core's AOV buffer, so no
// pixel leaves the device; alpha is neither read nor written. Parameters:
// "in" (image), "blend" (1; kept with the graph, not read), "out" (image).
//
// On a device without the extension, or without a "beauty" of the frame's
// size, Initialize says so and Execute does nothing; a missing guide is
// left out of the filter, with a warning.

#include "Scene/PostProcessNode.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Denoiser.h>

namespace orvane {

class PostProcessDenoiser : public PostProcessNode {
public:
    explicit PostProcessDenoiser(std::string name);
    ~PostProcessDenoiser() override;

    void Initialize(compute::Device &device, const DeviceResource *resource, uint32_t width, uint32_t height,
                    const NodeMap &nodes) override;
    // Denoises on `stream` and returns when the stream is idle.
    void Execute(const KernelCamera &camera, uint32_t firstSample, compute::Stream &stream,
                 uint32_t sampleCount) override;
    PostProcessNodeType Type() const override { return POST_PROCESS_DENOISER; }
    // "normal", then "albedo".
    void GetRequiredAOVs(std::unordered_set<std::string> &aovs) const override;

private:
    uint32_t width = 0;
    uint32_t height = 0;
    compute::DenoiserExt *denoiserExtension = nullptr;
    compute::BufferView<compute::float4> colorView;
    compute::BufferView<compute::float4> normalView;
    compute::BufferView<compute::float4> albedoView;
    compute::BufferView<compute::float4> outputView;
    bool hasNormal = false;
    bool hasAlbedo = false;
};

} // namespace orvane
