#pragma once
// "standard_surface": the general-purpose layered surface (diffuse base,
// specular layer with IOR and anisotropy, metalness, transmission with a
// medium of some depth behind it, subsurface, sheen, coat, emission and
// opacity), shaded by the standard-surface BSDF.
//
// Decided while building: which inputs are linked, the constants of
// "transmission", "transmission_depth" (whether there is transmission, and a
// medium), "thin_walled", "opacity" and "opacity_threshold", and the
// glossyFilter setting. A threshold above 0 makes the surface a cut-out: its
// opacity is 1 where the (mean) opacity reaches the threshold and 0 below
// it, for every ray that asks for the opacity (camera, shadow, bounce).
// Everything else is read per hit. The closure fill is one step over all its
// inputs; the coat color, coat IOR, anisotropy, rotation and normal and the
// thin-film inputs are declared (files store them) but drive nothing.

#include "Scene/Internal/IgnoredInputs.h"
#include "Scene/ShaderGraph/BSDFNode.h"

#include <vector>

namespace orvane {

class StandardSurfaceNode : public BSDFNode {
public:
    explicit StandardSurfaceNode(std::string name);

    const std::string &TypeToken() const override;
    using ExecutableNode::Execute;

    BSDF_TYPE BSDFId() const override { return BSDF_STANDARD_SURFACE; }
    Var<uint> FillClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;
    Var<float3> EvaluateOpacity(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;
    bool EvaluateOpacity(const NodeMap &nodes) const override;
    void FillTransmissionClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;

protected:
    bool IsGlass() const { return false; }

private:
    bool HasTransmission() const;
    bool HasDepth() const;
    // The stored "opacity_threshold", 0 when not above 0.
    float OpacityThreshold() const;
    // The declared inputs that nothing shades, with their defaults
    // (IgnoredInputs.h).
    std::vector<IgnoredInput> ignoredInputs;
};

// The color of light after `b` units of a medium that reaches `color` at
// depth `a`: white when not `enabled`; a linear blend from white below the
// depth, 2 exp(-b / a) x color from it on.
float3 TransmissionColor(float3 color, float a, float b, bool enabled);

} // namespace orvane
