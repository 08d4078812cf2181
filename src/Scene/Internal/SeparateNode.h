#pragma once
// "separate": the components of the float4 "in" as the floats "outx" to
// "outw". x and y are always published; z only when "outz" or "outw" is
// connected, w only when "outw" is, decided while building.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class SeparateNode : public ExecutableNode {
public:
    explicit SeparateNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
