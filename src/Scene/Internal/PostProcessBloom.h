#pragma once
// The bloom node of the post-process graph: makes bright parts of "beauty"
// glow. Per pixel, in place in the render core's AOV buffer:
//   beauty.rgb += intensity * blur(max(beauty - (threshold, threshold,
//   threshold, 0), 0)).rgb, alpha unchanged,
// the blur a fast blur of radius 2^(8 x scale) pixels. Parameters: "in"
// (image), "intensity" (1), "threshold" (0), "scale" (1), "out" (image); they
// are read at every Execute, so a change needs no new Initialize.
//
// Owns its shaders, work buffer, working image and fast blur, made by
// Initialize for one size; the beauty view refers to the render core's
// buffer, which outlives it.

#include "Internal/ImageKernels/BloomKernels.h"
#include "Internal/ImageKernels/FastBlur.h"
#include "Scene/PostProcessNode.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Image.h>

#include <memory>

namespace orvane {

class PostProcessBloom : public PostProcessNode {
public:
    explicit PostProcessBloom(std::string name);
    ~PostProcessBloom() override;

    // Needs "beauty" at width x height in the resource's AOV buffer; without
    // it the node logs an error and does nothing.
    void Initialize(compute::Device &device, const DeviceResource *resource, uint32_t width, uint32_t height,
                    const NodeMap &nodes) override;
    // Records the bloom into a command list of its own and submits it on
    // `stream` without waiting. Nothing before a successful Initialize.
    void Execute(const KernelCamera &camera, uint32_t firstSample, compute::Stream &stream,
                 uint32_t sampleCount) override;
    PostProcessNodeType Type() const override { return POST_PROCESS_BLOOM; }

private:
    BloomShader brightPassShader;
    BloomShader compositeShader;
    std::unique_ptr<FastBlur> fastBlur;
    compute::Buffer<compute::float4> workBuffer;
    compute::Image<float> workingImage;
    compute::BufferView<compute::float4> beautyView;
    uint32_t width = 0;
    uint32_t height = 0;
};

} // namespace orvane
