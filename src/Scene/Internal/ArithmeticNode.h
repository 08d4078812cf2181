#pragma once
// "arithmetic": one of 43 operations on two float3 operands X and Y (mode 29
// rotates X by "x_amount" degrees), published as the float3 "out". The mode
// is read while building: each mode is a step function of its own.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class ArithmeticNode : public ExecutableNode {
public:
    explicit ArithmeticNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;

    // The operation of `mode` on X and Y with the rotation angle `degrees`
    // (what one step computes).
    static float3 Apply(int mode, float3 x, float3 y, float degrees);
};

} // namespace orvane
