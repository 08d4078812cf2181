#pragma once
// "hsv_adjust": shifts the hue of "in" by "amount".x turns (wrapped to
// [0, 1)) and scales saturation and value by "amount".y and .z, each clamped
// to [0, 1] afterwards, published as the float3 "out".

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class HsvAdjustNode : public ExecutableNode {
public:
    explicit HsvAdjustNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
