/*
 * Limits a float3 per channel through a single plan step, ClampStep, whose operands Execute reads
 * and emits in the order the step expects.
 */
#include "Scene/Internal/ClampNode.h"

#include "Internal/NodeRegistry.h"

namespace orvane {

namespace {

// ops: val, high, low, out
void ClampStep(const uint32_t *ops, const PlanLane &l) {
    // Operands hold high before low, while clamp takes low first, hence the swapped indices. With
    // val 0.5, low 0.8 and high 0.2 the result is 0.2.
    l.Store(ops[3], compute::clamp(l.Read<float3>(ops[0]), l.Read<float3>(ops[2]), l.Read<float3>(ops[1])));
}

const node_registry::AutoRegister clampNodeRegistration{
    "clamp", [](const std::string &name) -> ShaderNode * { return new ClampNode(name); }};

} // namespace

ClampNode::ClampNode(std::string name) : ExecutableNode{std::move(name)} {
    // With the default bounds the node limits its input to 0..1.
    AddInput("high", float3{1.0f, 1.0f, 1.0f});
    AddInput("low", float3{0.0f, 0.0f, 0.0f});
    AddInput("val", float3{0.0f, 0.0f, 0.0f});
    AddOutput("out", float3{1.0f, 1.0f, 1.0f});
}

const std::string &ClampNode::TypeToken() const {
    static const std::string token = "clamp";
    return token;
}

void ClampNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                        VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    const Var<float3> val = GetParam<float3>("val", plan, variables, label);
    const Var<float3> high = GetParam<float3>("high", plan, variables, label);
    const Var<float3> low = GetParam<float3>("low", plan, variables, label);
    ComputeVariable &out = Output(variables, plan, "out", label);
    // This order has to match the indices in ClampStep; all three inputs are float3, so a swap
    // would still compile.
    plan.Emit<&ClampStep>({val, high, low, out.Publish<float3>(plan)});
}

} // namespace orvane
