/*
 * Applies a hue, saturation and value adjustment as one plan step. Execute first runs the base,
 * then resolves both inputs and emits HsvAdjustStep, which does the colour arithmetic when the
 * plan runs.
 */
#include "Scene/Internal/HsvAdjustNode.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Utility/Hsv.h"

#include <cmath>

namespace orvane {

namespace {

// ops: in, amount, out
void HsvAdjustStep(const uint32_t *ops, const PlanLane &l) {
    const float3 hsv = rgbtohsv(l.Read<float3>(ops[0]));
    const float3 amount = l.Read<float3>(ops[1]);
    const float shifted = hsv.x + amount.x;
    // Subtracting the floor wraps in both directions: a hue of 0.9 shifted by 0.3 gives 1.2 and
    // wraps to 0.2, while a sum of -0.25 wraps to 0.75.
    float h = shifted - std::floor(shifted);
    if (h < 0.0f) h += 1.0f;
    const float s = compute::clamp(hsv.y * amount.y, 0.0f, 1.0f);
    const float v = compute::clamp(hsv.z * amount.z, 0.0f, 1.0f);
    l.Store(ops[2], hsvtorgb(float3{h, s, v}));
}

const node_registry::AutoRegister hsvAdjustNodeRegistration{
    "hsv_adjust", [](const std::string &name) -> ShaderNode * { return new HsvAdjustNode(name); }};

} // namespace

HsvAdjustNode::HsvAdjustNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("in", float3{0.0f, 0.0f, 0.0f});
    // The neutral adjustment: no hue shift, with saturation and value scaled by 1.
    AddInput("amount", float3{0.0f, 1.0f, 1.0f});
    AddOutput("out", float3{1.0f, 1.0f, 1.0f});
}

const std::string &HsvAdjustNode::TypeToken() const {
    static const std::string token = "hsv_adjust";
    return token;
}

void HsvAdjustNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                            VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    const Var<float3> in = GetParam<float3>("in", plan, variables, label);
    const Var<float3> amount = GetParam<float3>("amount", plan, variables, label);
    ComputeVariable &out = Output(variables, plan, "out", label);
    // The operand order is the step's contract: HsvAdjustStep reads its slots by position.
    plan.Emit<&HsvAdjustStep>({in, amount, out.Publish<float3>(plan)});
}

} // namespace orvane
