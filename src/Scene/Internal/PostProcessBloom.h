#pragma once
// The bloom node of the post-process graph: its parameters ("in" image,
// "intensity", "threshold", "scale", "out" image). Its device objects and
// what it runs per frame belong to the post-processing stack.

#include "Scene/Internal/PostProcessNode.h"

namespace orvane {

class PostProcessBloom : public PostProcessNode {
public:
    explicit PostProcessBloom(std::string name);
    ~PostProcessBloom() override;

    void Initialize(compute::Device &device, const DeviceResource *resource, uint32_t width, uint32_t height,
                    const NodeMap &nodes) override;
    void Execute(const KernelCamera &camera, uint32_t frameIndex, compute::Stream &stream,
                 uint32_t sampleCount) override;
    PostProcessNodeType Type() const override { return POST_PROCESS_BLOOM; }
};

} // namespace orvane
