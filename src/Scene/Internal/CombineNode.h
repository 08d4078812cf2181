#pragma once
// "combine": packs "in1" to "in4" into the output "out", whose width follows
// from which inputs are set (linked, or a stored value other than 0, NaN
// counting as set), decided while building: a float2 (in1, in2) unless
// "in3" is set, a float3 (in1, in2, in3) when "in4" is not set too, else a
// float4. Readers see the width through the published type.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class CombineNode : public ExecutableNode {
public:
    explicit CombineNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
