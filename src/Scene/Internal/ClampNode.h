#pragma once
// "clamp": "val" clamped per channel to ["low", "high"] (with a lower bound
// above the upper one, the upper bound wins), published as the float3 "out".

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class ClampNode : public ExecutableNode {
public:
    explicit ClampNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
