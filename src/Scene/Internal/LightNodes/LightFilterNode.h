#pragma once
// "light_filter": distance attenuation of a light, a quadratic ramp-in near
// it and a ramp-out far from it, over the query's hit distance t (the
// distance from the lit point to the sampled point on the light). "out" is
// "in" times the attenuation, so filters chained through "in" all act.
// "type", "use_near_atten" and "use_far_atten" are taken when the plan is
// built; only "type" 0 attenuates.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class LightFilterNode : public ExecutableNode {
public:
    explicit LightFilterNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

// The near ramp t^2 and the far ramp (1 - t)^2, t = clamp((d - lo) / (hi -
// lo), 0, 1) with lo and hi the smaller and larger of the two distances; a
// range of no width is a step at that distance.
float LightNearAttenuation(float d, float start, float end) noexcept;
float LightFarAttenuation(float d, float start, float end) noexcept;

} // namespace orvane
