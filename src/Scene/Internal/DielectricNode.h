#pragma once
// "dielectric": a rough glass-like interface (tint, index of refraction,
// roughness), shaded by the multiple-scattering dielectric BSDF. Its closure
// fill clears every lobe the BSDF does not use, so that nothing a previous
// layer left behind leaks into the hit; its opacity is the clamped "opacity"
// alone. Only x of the float2 "roughness" is read.

#include "Scene/ShaderGraph/BSDFNode.h"

namespace orvane {

class DielectricNode : public BSDFNode {
public:
    explicit DielectricNode(std::string name);

    const std::string &TypeToken() const override;
    using ExecutableNode::Execute;

    BSDF_TYPE BSDFId() const override { return BSDF_MULTISCATTER_DIELECTRIC; }
    Var<uint> FillClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;
    Var<float3> EvaluateOpacity(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;
    bool EvaluateOpacity(const NodeMap &nodes) const override;
    // No transmission record: the BSDF refracts by itself.
    void FillTransmissionClosure(PlanBuilder &, Var<float2>, GlobalsRef, const NodeMap &) const override {}
};

} // namespace orvane
