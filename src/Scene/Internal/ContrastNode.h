#pragma once
// "contrast": "pivot" + ("in" - "pivot") x "amount" per channel, as the float3
// "out": amount 1 keeps the colour, 0 gives the pivot.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class ContrastNode : public ExecutableNode {
public:
    explicit ContrastNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
