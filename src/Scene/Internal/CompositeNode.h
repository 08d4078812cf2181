#pragma once
// "composite_value": eight colour layers "layer_0".."layer_7" composited in
// order, each with the blend mode of its stored "mode_<i>" and its
// "opacity_<i>" (unclamped); a layer takes part when its colour is linked or
// stored non-black, decided while building, so the plan holds steps for the
// layers and modes in use only. The normal blend (mode 0 and every mode
// without a formula of its own) uses the opacity of the last composited
// layer, not an accumulated coverage, as the hosts' layer shaders expect.
// "mask_<i>" is declared and used by nothing.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class CompositeNode : public ExecutableNode {
public:
    explicit CompositeNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
