#pragma once
// "vray_mat": a V-Ray-style material (diffuse layer, reflection described by
// glossiness and a Fresnel switch, refraction with color, depth and scatter,
// coat, sheen, subsurface, emission and a scalar opacity with a multiplier),
// shaded by the V-Ray-style BSDF.
//
// Decided while building: which inputs are linked, the switches
// "fresnel_reflections" and "use_roughness" (glossiness inputs hold
// roughness when non-zero, else roughness = 1 - glossiness), whether there is
// refraction (a linked weight or color, or a weight above 0) and a medium
// depth, and the glossyFilter setting. A refraction or sheen color that is
// linked while its weight is unlinked and 0 drives the weight itself: the
// weight becomes the color's largest channel and the color is normalized.

#include "Scene/Internal/IgnoredInputs.h"
#include "Scene/ShaderGraph/BSDFNode.h"

#include <vector>

namespace orvane {

class VrayMtlNode : public BSDFNode {
public:
    explicit VrayMtlNode(std::string name);

    const std::string &TypeToken() const override;
    using ExecutableNode::Execute;

    BSDF_TYPE BSDFId() const override { return BSDF_VRAY_MATERIAL; }
    Var<uint> FillClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;
    Var<float3> EvaluateOpacity(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;
    // True when transmission may lower the opacity, when "opacity" or
    // "opacity_multiplier" is linked, or when their constants multiply to
    // less than 1.
    bool EvaluateOpacity(const NodeMap &nodes) const override;
    void FillTransmissionClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;

private:
    bool HasTransmission() const;
    bool HasDepth() const;
    bool UsesRoughness() const;
    // A linked color with an unlinked weight whose constant is 0.
    bool ColorDrivesWeight(const char *color, const char *weight) const;
    // The declared inputs that nothing shades, with their defaults
    // (IgnoredInputs.h).
    std::vector<IgnoredInput> ignoredInputs;
};

} // namespace orvane
