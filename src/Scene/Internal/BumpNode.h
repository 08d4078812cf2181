#pragma once
// "bump": bends the shading normal, published as the float3 "out". The stored
// "mode" chooses while the plan is built:
//   0 height: "bump" is a height; the upstream graph is evaluated again one
//     texel along u and along v (positions moved along the frame's axes by
//     the same step), under the labels name + "_dx_" and name + "_dy_"
//     followed by the caller's label, so that a bump node evaluated under
//     several labels (below a triplanar node, say) gets its own offset
//     heights each time. The texel is that of the first texture of the node
//     linked into "bump" (a UDIM set's tile 1001), else 1/512. The slopes,
//     times 100 "intensity", tilt the frame's normal;
//   1 normal: "bump" is a colour-encoded tangent-space normal (the linked
//     node's "out"), decoded, scaled by "intensity" and carried into world
//     space like the normal-map node's, without normalising.
// The frame's normal is the linked "bias" (unlinked: the shading normal);
// the result is corrected so the view's mirror direction stays above the
// geometric surface. Any other mode, or normal mode without a published
// "out" upstream, records nothing and publishes no "out".
//
// A "bias" link whose node is not in the graph but whose output is
// published under the caller's label (the closure normal that a material's
// auto-bump provides) reads that published value.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class BumpNode : public ExecutableNode {
public:
    explicit BumpNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;

private:
    Var<float3> Bias(PlanBuilder &plan, const NodeMap &nodes, const VariableMap &variables,
                     const std::string &label) const;
    bool BiasLinked() const { return InputLinks().count("bias") != 0; }
};

// The shading normal bent by two slopes along the surface's u and v
// directions, blended with the unbent normal by `amount` (at least 0).
float3 Bump(const ShaderGlobals &sg, float amount, float slopeU, float slopeV);

} // namespace orvane
