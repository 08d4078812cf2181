#pragma once
// The base of displacement nodes, the roots of displacement graphs.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class GeometryNode : public ExecutableNode {
public:
    using ExecutableNode::ExecutableNode;

    // The offset to add to the hit position.
    virtual Var<float3> PositionOffset(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes) const = 0;
};

} // namespace orvane
