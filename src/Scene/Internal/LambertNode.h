#pragma once
// "lambert": a purely diffuse surface with cut-out transparency, shaded by
// the standard-surface BSDF with every lobe but the base switched off. The
// color is clamped, weighted and then normalized so that its largest
// channel is 1, the base weight carrying its brightness; the opacity is one
// minus the clamped "transmission_color", which reaches no closure member.

#include "Scene/ShaderGraph/BSDFNode.h"

namespace orvane {

class LambertNode : public BSDFNode {
public:
    explicit LambertNode(std::string name);

    const std::string &TypeToken() const override;
    using ExecutableNode::Execute;

    BSDF_TYPE BSDFId() const override { return BSDF_STANDARD_SURFACE; }
    Var<uint> FillClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;
    Var<float3> EvaluateOpacity(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;
    bool EvaluateOpacity(const NodeMap &nodes) const override;
    void FillTransmissionClosure(PlanBuilder &, Var<float2>, GlobalsRef, const NodeMap &) const override {}
};

} // namespace orvane
