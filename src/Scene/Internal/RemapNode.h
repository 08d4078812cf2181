#pragma once
// "remap": maps each component of "in" from ["input_min", "input_max"]
// (either order) to ["output_min", "output_max"] (in the order given), with
// a gamma curve per component ("gamma") or, with the stored "smoothstep" 1,
// a smoothstep instead, and with the stored "doclamp" 1 a clamp to the
// output range. Equal input bounds divide by zero, as the hosts' remap does.
// "contrast", "pivot", "bias" and "gain" are declared and read by nothing.
// Published as the float3 "out".

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class RemapNode : public ExecutableNode {
public:
    explicit RemapNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
