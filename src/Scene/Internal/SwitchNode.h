#pragma once
// "switch_rgba": passes one of the twenty colours "color_0".."color_19" on
// as "out", chosen while building: the lowest-numbered linked colour, or
// when none is linked the one the stored "index" names. A stored index
// outside 0 to 19 publishes (0, 0, 0), with one warning per material.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class SwitchNode : public ExecutableNode {
public:
    explicit SwitchNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
