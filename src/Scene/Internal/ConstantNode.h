#pragma once
// "constant_value": passes "in" on unchanged as the float3 "out". The UV
// transform injection node shares this body (ConstantNode::Execute).

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class ConstantNode : public ExecutableNode {
public:
    explicit ConstantNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
