#pragma once
// "saturate": lerp(luma, "in", "amount") per channel with luma = dot("in",
// "lumacoeffs"), unclamped, published as the float3 "out": amount 0 gives the
// grey, 1 the colour, above 1 pushes the channels away from the luma.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class SaturateNode : public ExecutableNode {
public:
    explicit SaturateNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
