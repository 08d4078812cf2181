#pragma once
// The root of a material's AOV graph (GraphMaterial::GetAOVGraph): a node
// that computes values for custom AOVs of the render at a shading point.
// Abstract and registered under no token; CustomAOVNode is the one kind.

#include "Scene/ShaderGraph/ExecutableNode.h"

#include <array>

namespace orvane {

class AOVOutputNode : public ExecutableNode {
public:
    static constexpr int kSlots = 8;
    using AOVIds = std::array<Var<int>, kSlots>;
    using AOVValues = std::array<Var<float3>, kSlots>;

    using ExecutableNode::ExecutableNode;

    // Builds into `plan` the values of up to eight AOVs at the shading point
    // `sg`, resolving the node's links in `nodes` (the material's shading
    // graph) and the AOV names in the plan's resource: slot k gets the AOV's
    // first element in the AOV buffer in ids[k] and its colour in
    // values[k]. A slot the node does not fill keeps the caller's handles.
    virtual void OutputToAOVs(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, AOVIds &ids,
                              AOVValues &values) const = 0;
};

} // namespace orvane
