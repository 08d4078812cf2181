#pragma once
// "mix_value": lerp("X", "Y", "alpha") per channel, alpha neither clamped nor
// tested, published as the float3 "out".

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class MixValueNode : public ExecutableNode {
public:
    explicit MixValueNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
