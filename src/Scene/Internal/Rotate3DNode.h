#pragma once
// "rotate3d": "in" rotated about "axis" (normalized here; a zero axis gives
// NaN) by "amount" degrees, right-handed, published as the float3 "out".

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class Rotate3DNode : public ExecutableNode {
public:
    explicit Rotate3DNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
