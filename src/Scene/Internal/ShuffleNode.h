#pragma once
// "shuffle": a colour "out" and an alpha "alpha_out" whose channels take the
// stored "color" components or the stored "alpha" as the stored selectors
// "r", "g", "b", "a" say (0 to 2 a colour component, 3 the alpha, anything
// else 0), with "nr" to "na" non-zero forcing a channel to 0. Everything is
// read while building and baked into the plan: links and animation are not
// followed and no parameter slot is taken.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class ShuffleNode : public ExecutableNode {
public:
    explicit ShuffleNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
