/*
 * Scales the distance of a colour from its own luma. Execute resolves colour, amount and luma
 * weights to slots and emits SaturateStep, which hands the values of each lane to Saturation.
 */
#include "Scene/Internal/SaturateNode.h"

#include "Internal/NodeRegistry.h"

namespace orvane {

namespace {

// Nothing bounds the result. Colour (1, 0.5, 0) with weights (0.25, 0.5, 0.25) has luma 0.5;
// amount 0 gives (0.5, 0.5, 0.5) and amount 2 gives (1.5, 0.5, -0.5).
inline float3 Saturation(const float3 &color, float amount, const float3 &coefficients) {
    const float luma = compute::dot(color, coefficients);
    return compute::lerp(float3{luma}, color, float3{amount});
}

// ops: in, amount, lumacoeffs, out
void SaturateStep(const uint32_t *ops, const PlanLane &l) {
    l.Store(ops[3], Saturation(l.Read<float3>(ops[0]), l.Read<float>(ops[1]), l.Read<float3>(ops[2])));
}

const node_registry::AutoRegister saturateNodeRegistration{
    "saturate", [](const std::string &name) -> ShaderNode * { return new SaturateNode(name); }};

} // namespace

SaturateNode::SaturateNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("in", float3{0.0f, 0.0f, 0.0f});
    AddInput("amount", 1.0f);
    // With these zero weights the luma is 0, so the node just multiplies the colour by the amount
    // until weights are set or linked.
    AddInput("lumacoeffs", float3{0.0f, 0.0f, 0.0f});
    AddOutput("out", float3{1.0f, 1.0f, 1.0f});
}

const std::string &SaturateNode::TypeToken() const {
    static const std::string token = "saturate";
    return token;
}

void SaturateNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                           VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    const Var<float3> in = GetParam<float3>("in", plan, variables, label);
    const Var<float> amount = GetParam<float>("amount", plan, variables, label);
    const Var<float3> coefficients = GetParam<float3>("lumacoeffs", plan, variables, label);
    ComputeVariable &out = Output(variables, plan, "out", label);
    plan.Emit<&SaturateStep>({in, amount, coefficients, out.Publish<float3>(plan)});
}

} // namespace orvane
