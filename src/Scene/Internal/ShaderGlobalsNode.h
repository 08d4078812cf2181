#pragma once
// "shader_globals": publishes one quantity of the hit's shading globals on
// "out", chosen by the int "type" while building and scaled by
// "emission_color" (types 0-10 and 14); as a surface it fills an
// emission-only closure, "emission" x "emission_color".
//
// "type": 0 uv (a float2), 1 position, 2 ray direction, 4 shading normal,
// 6 render time, 7-10 |cos| between the shading normal and the direction of
// the attached light sample (nothing without one), 11 object position,
// 12 tangent, 13 binormal, 14 render time x 24 (frames at 24 per second);
// every other value publishes nothing.

#include "Scene/ShaderGraph/BSDFNode.h"

namespace orvane {

class ShaderGlobalsNode : public BSDFNode {
public:
    explicit ShaderGlobalsNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;

    BSDF_TYPE BSDFId() const override { return BSDF_STANDARD_SURFACE; }
    Var<float3> EvaluateOpacity(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;
    bool EvaluateOpacity(const NodeMap &nodes) const override { return false; }
    Var<uint> FillClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;
    void FillTransmissionClosure(PlanBuilder &, Var<float2>, GlobalsRef, const NodeMap &) const override {}
};

} // namespace orvane
