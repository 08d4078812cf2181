/*
 * Scales a light's incoming factor by ramps over the hit distance. Execute decides from the stored
 * switches which ramps apply and either forwards "in" unchanged or emits one Attenuate step. That
 * step multiplies in the near and far factors, both of which rest on the same clamped ramp
 * parameter.
 */
#include "Scene/Internal/LightNodes/LightFilterNode.h"

#include "Internal/NodeRegistry.h"

#include <algorithm>

namespace orvane {

namespace {

const node_registry::AutoRegister lightFilterNodeRegistration{
    "light_filter", [](const std::string &name) -> ShaderNode * { return new LightFilterNode(name); }};

// The order of the two distances doesn't matter: start 10 and end 2 give lo 2 and hi 10, so d = 4
// yields 2 / 8 = 0.25.
float RampParameter(float d, float start, float end) noexcept {
    const float lo = std::min(start, end), hi = std::max(start, end);
    // A range of no width divides by zero: +-inf (or NaN at d == lo), which
    // the clamp turns into the step.
    const float t = (d - lo) / (hi - lo);
    // NaN fails both comparisons and gives 0, so at d == lo a range of no width still counts as
    // before the step. A library clamp could let the NaN through.
    return t >= 1.0f ? 1.0f : (t > 0.0f ? t : 0.0f);
}

// ops: in, globals, near start, near end, far start, far end, near on, far on, out
void Attenuate(const uint32_t *ops, const PlanLane &lane) {
    const float d = lane.Globals(ops[1]).hitDistance;
    float factor = lane.Read<float>(ops[0]);
    // Slots 6 and 7 hold plain flags, not registers, so they are tested directly and not through
    // Read.
    if (ops[6] != 0u) factor *= LightNearAttenuation(d, lane.Read<float>(ops[2]), lane.Read<float>(ops[3]));
    if (ops[7] != 0u) factor *= LightFarAttenuation(d, lane.Read<float>(ops[4]), lane.Read<float>(ops[5]));
    lane.Store(ops[8], factor);
}

} // namespace

// With a range of 0 to 4 and d = 1, t is 0.25 and the factor 0.0625; it reaches 1 at the far end
// of the range.
float LightNearAttenuation(float d, float start, float end) noexcept {
    const float t = RampParameter(d, start, end);
    return t * t;
}

// The same range and distance give (1 - 0.25)^2 = 0.5625 here, falling to 0 at the far end.
float LightFarAttenuation(float d, float start, float end) noexcept {
    const float t = 1.0f - RampParameter(d, start, end);
    return t * t;
}

LightFilterNode::LightFilterNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("type", 0);
    AddInput("in", 1.0f);
    AddInput("use_near_atten", 0);
    AddInput("use_far_atten", 0);
    AddInput("near_start", 0.0f);
    AddInput("near_end", 0.0f);
    AddInput("far_start", 0.0f);
    AddInput("far_end", 0.0f);
    AddOutput("out", 1.0f);
}

const std::string &LightFilterNode::TypeToken() const {
    static const std::string token = "light_filter";
    return token;
}

void LightFilterNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                              VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    // Reads the node's own stored integer and ignores links, because the choice is made before any
    // value is computed. A missing input reads as 0.
    const auto stored = [this](const char *name) {
        const auto p = Inputs().find(name);
        return p == Inputs().end() ? 0 : p->second.intValue;
    };
    // "in" carries the filters chained behind this one (or 1).
    const Var<float> in = GetParam<float>("in", plan, variables, label);
    ComputeVariable &out = Output(variables, plan, "out", label);
    const bool near = stored("type") == 0 && stored("use_near_atten") != 0;
    const bool far = stored("type") == 0 && stored("use_far_atten") != 0;
    // Without a ramp no step is emitted, and the output is simply the upstream value.
    if (!near && !far) {
        out.Store(plan, in);
        return;
    }
    // Fills the operand slots of a ramp that is off, so the slot positions stay fixed; Attenuate
    // doesn't read them while the flag is 0.
    const Var<float> zero = plan.Constant<float>(0.0f);
    plan.Emit<&Attenuate>({in, sg, near ? GetParam<float>("near_start", plan, variables, label) : zero,
                           near ? GetParam<float>("near_end", plan, variables, label) : zero,
                           far ? GetParam<float>("far_start", plan, variables, label) : zero,
                           far ? GetParam<float>("far_end", plan, variables, label) : zero, near ? 1u : 0u,
                           far ? 1u : 0u, out.Publish<float>(plan)});
}

} // namespace orvane
