#pragma once
// "triplanar_projection": texturing without uvs. The nodes upstream are
// evaluated three times, with the uv replaced by the world position
// projected onto each axis plane ((P.y, P.z), (P.z, P.x), (P.x, P.y), times
// "scale") under the labels name + "_x_", "_y_", "_z_" followed by the
// caller's label, so that each evaluation under a label of its own (a bump's
// shifted ones) records the upstream nodes anew; "X" is read from the first,
// "Y" and "Z" from the others (each falling back to "X" when not linked).
// "out" is the dominant axis's value blended by "blend" toward the mix
// weighted by |N| (float3).
//
// Nodes linked to "scale" and "blend" are evaluated first under the caller's
// label, with the caller's globals, so that the node reads their values.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class TriplanarProjectionNode : public ExecutableNode {
public:
    explicit TriplanarProjectionNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

// (x n.x + y n.y) + z n.z over n.x + n.y + n.z: the three values weighted by
// the normal's absolute components; their mean for a zero normal.
float3 TriplanarBlend(const float3 &x, const float3 &y, const float3 &z, const float3 &n);

} // namespace orvane
