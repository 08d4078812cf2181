#pragma once
// "composite_noise": the kernel maths' fractal noise (noise::CompositeNoise)
// of the linked "in" or, unlinked, of the object-space position, times
// "tiling", with "octaves" (clamped to [0, 64]), "distortion" and
// "lacunarity", times "amplitude". The stored "output_channel" chooses while
// building: 2 a two-channel noise (third component 0), 3 a three-channel
// one, any other value one channel in all three components, which for 1 is
// mapped onto lerp("color1", "color2", n), unclamped.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class CompositeNoiseNode : public ExecutableNode {
public:
    explicit CompositeNoiseNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
