#pragma once
// "color_convert": "input" converted from RGB to HSV ("from" 0, "to" 1) or
// back ("from" 1, "to" 0), hue in turns, published as the float3 "out";
// every other choice (the defaults 0 and 0 among them) publishes the input
// unchanged. "from" and "to" are the stored values, taken while building.
// "out_x", "out_y" and "out_z" carry the channels of "out", each published
// only when something is connected to it.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class ColorConvertNode : public ExecutableNode {
public:
    explicit ColorConvertNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
