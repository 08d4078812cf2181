#pragma once
// "fall_off": the facing ratio f = clamp(dot(N, -I), 0, 1) of the shading
// point turned into a value, by the stored "mode":
//   0 a colour from the facing colour "X" (f = 1) to the edge colour "Y"
//     (f = 0); a linked "X" or "Y" is mixed over the stored one by the stored
//     "x_amount" or "y_amount"; float3;
//   1 f itself (with the stored "linear" 1: the angle mapped linearly),
//     shaped by "gain" and then "bias"; a float.
// The stored "invert" 1 turns the ratio over. Any other mode publishes
// nothing.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class FalloffNode : public ExecutableNode {
public:
    explicit FalloffNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
