#pragma once
// "normal_map": a tangent-space normal given as a colour ("normal") carried
// into world space in the frame of the shading normal and tangent (x along
// the tangent, y along N x T, z along N), its tilt scaled by "intensity" and
// corrected so that the view's mirror direction stays above the geometric
// surface; published as the float3 "out". The stored "color_to_signed"
// (exactly 1) decodes the colour with 2 c - 1 while the plan is built.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class NormalMapNode : public ExecutableNode {
public:
    explicit NormalMapNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

// The world-space normal of tangent-space `c` in the frame of base normal n
// and tangent t, corrected against geometric normal g for incident direction
// i; the normal-map node's and the bump node's normal mode share it (the bump
// node does not normalise after the rotation).
float3 TangentSpaceNormal(const float3 &n, const float3 &t, const float3 &g, const float3 &i, float3 c,
                          float intensity, bool decode, bool normalizeResult);

} // namespace orvane
