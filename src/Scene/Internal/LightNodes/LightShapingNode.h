#pragma once
// "light_shaping": shapes a light's colour by the direction it leaves in, as
// USD's light shaping defines it: a cone about the light's axis (T, the
// light's "dir") with a soft edge, and a focus that pulls the light toward
// the axis. The emission direction is -I. Hosts link it into the root's
// "emission" with their colour in "color"; directions that the shaping
// leaves alone read the colour unchanged.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class LightShapingNode : public ExecutableNode {
public:
    explicit LightShapingNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

// The factor on the colour of light leaving along the unit `w` from a light
// of unit `axis`:
//  - focus f > 0: g = |dot(axis, w)|^f, factor tint + (1 - tint) g (the
//    tint is the colour left off the axis; black gives g itself);
//  - cone of `coneAngle` degrees off the axis (180 or more: no cone): 0
//    beyond it; within it 1 - smoothstep(a (1 - s), a, off-axis angle) for
//    the softness s clamped to [0, 1], a hard edge at s = 0.
compute::float3 LightShapingFactor(const compute::float3 &axis, const compute::float3 &w, float coneAngle,
                                   float softness, float focus, const compute::float3 &focusTint) noexcept;

} // namespace orvane
