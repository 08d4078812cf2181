#pragma once
// "random_value": lerp("min", "max", r) with r one draw of rng_next from
// rng_init((float("seed") + "in") / 2^28): seeds whose 16 (seed + in) share
// the integer part give the same number. Published as the float "out".

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class RandomValueNode : public ExecutableNode {
public:
    explicit RandomValueNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
