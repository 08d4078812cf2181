/*
 * Declares a node whose Execute adds the inversion to a plan instead of computing a colour itself,
 * and leaves the node unchanged, being const.
 */
#pragma once
// "complement": (1, 1, 1) - "in", unclamped, as the float3 "out".

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class ComplementNode : public ExecutableNode {
public:
    explicit ComplementNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
