#pragma once
// "displacement": a scalar height along the shading normal. As the root of a
// displacement graph it gives the offset of a hit position,
// "global_scale" x "scale" x "displacement" along ShaderGlobals::normal (no
// vector displacement, no midpoint: height 0 leaves the point in place). As
// an ordinary node it publishes the float "out" = "displacement" x "scale" x
// 16, without "global_scale". "auto_bump" is read by the surface material
// (whether it derives a bump from the displacement graph), not here.

#include "Scene/ShaderGraph/GeometryNode.h"

#include <string>

namespace orvane {

class DisplacementNode : public GeometryNode {
public:
    explicit DisplacementNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;

    Var<float3> PositionOffset(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes) const override;
};

} // namespace orvane
