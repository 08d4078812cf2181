#pragma once
// "refract": the direction "in" (toward the surface) refracted through a
// boundary of normal "normal" with index ratio "ior" (incident side over far
// side), or its mirror direction under total internal reflection; published
// as the float3 "out". Nothing is normalised on the way in.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class RefractNode : public ExecutableNode {
public:
    explicit RefractNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
