#pragma once
// "color_correct": "in" corrected by one of three formula sets, chosen by the
// stored "mode" while building (exact, case-sensitive; links have no effect):
// "max" (the default), "ai", and "maya" for any other value. Hue shifts are
// in turns for "max" and "ai" and in degrees for "maya"; "ai" can invert the
// input first (stored "invert" 1) and blends by "mask"; "max" adds
// "brightness" (one float, to every channel), clamps and applies a
// normalized contrast, or with a stored "gammaMode" above 0 applies gamma and
// gain instead. Published as the float3 "out"; "out_x" to "out_z", "value"
// and "blend" are declared for hosts and computed by nothing.

#include "Scene/ShaderGraph/ExecutableNode.h"

#include <orvane/compute/Math.h>

namespace orvane {

// The formula sets, for one colour: "ai", "maya" and "max".
compute::float3 aiCC(compute::float3 c, float gamma, float hueShift, float saturation, float contrast, float pivot,
                     float exposure, compute::float3 gain, compute::float3 add, float mask) noexcept;
compute::float3 mCC(compute::float3 c, float gamma, float hueShift, float saturation, float contrast, float pivot,
                    float exposure, compute::float3 gain, compute::float3 add) noexcept;
compute::float3 maxCC(compute::float3 c, float gamma, float hueShift, float saturation, float contrast, float pivot,
                      float exposure, compute::float3 gain, compute::float3 brightness, bool gammaVariant) noexcept;

class ColorCorrectionNode : public ExecutableNode {
public:
    explicit ColorCorrectionNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
