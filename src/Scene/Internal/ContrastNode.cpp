/*
 * Scales a colour's distance from a pivot, channel by channel. Execute has the upstream nodes
 * evaluated, gathers the three inputs as registers and emits one step that computes the result in
 * each lane.
 */
#include "Scene/Internal/ContrastNode.h"

#include "Internal/NodeRegistry.h"

namespace orvane {

namespace {

// ops: in, amount, pivot, out
void ContrastStep(const uint32_t *ops, const PlanLane &l) {
    const float3 pivot = l.Read<float3>(ops[2]);
    // With pivot 0.5, input 0.8 and amount 2, d is 0.3 and the result 1.1; nothing clamps it. A
    // negative amount mirrors the colour about the pivot.
    const float3 d = l.Read<float3>(ops[0]) - pivot;
    l.Store(ops[3], pivot + d * l.Read<float3>(ops[1]));
}

const node_registry::AutoRegister contrastNodeRegistration{
    "contrast", [](const std::string &name) -> ShaderNode * { return new ContrastNode(name); }};

} // namespace

// The default amount of 0 collapses any input onto the pivot, so an untouched node yields black
// when executed, not its declared white.
ContrastNode::ContrastNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("in", float3{1.0f, 1.0f, 1.0f});
    AddInput("amount", float3{0.0f, 0.0f, 0.0f});
    AddInput("pivot", float3{0.0f, 0.0f, 0.0f});
    AddOutput("out", float3{1.0f, 1.0f, 1.0f});
}

const std::string &ContrastNode::TypeToken() const {
    static const std::string token = "contrast";
    return token;
}

void ContrastNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                           VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    const Var<float3> in = GetParam<float3>("in", plan, variables, label);
    const Var<float3> amount = GetParam<float3>("amount", plan, variables, label);
    const Var<float3> pivot = GetParam<float3>("pivot", plan, variables, label);
    ComputeVariable &out = Output(variables, plan, "out", label);
    plan.Emit<&ContrastStep>({in, amount, pivot, out.Publish<float3>(plan)});
}

} // namespace orvane
