/*
 * Registers the "mix_value" node and builds its work: Execute resolves the three inputs to
 * operands, publishes "out" and emits a single MixStep, which later reads those operands and
 * stores the blend lane by lane.
 */
#include "Scene/Internal/MixValueNode.h"

#include "Internal/NodeRegistry.h"

namespace orvane {

namespace {

// ops: alpha, X, Y, out
void MixStep(const uint32_t *ops, const PlanLane &l) {
    const float a = l.Read<float>(ops[0]);
    l.Store(ops[3], compute::lerp(l.Read<float3>(ops[1]), l.Read<float3>(ops[2]), float3{a, a, a}));
}

const node_registry::AutoRegister mixValueNodeRegistration{
    "mix_value", [](const std::string &name) -> ShaderNode * { return new MixValueNode(name); }};

} // namespace

MixValueNode::MixValueNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("X", float3{0.0f, 0.0f, 0.0f});
    AddInput("Y", float3{1.0f, 1.0f, 1.0f});
    AddInput("alpha", 0.0f);
    AddOutput("out", float3{1.0f, 1.0f, 1.0f});
}

const std::string &MixValueNode::TypeToken() const {
    static const std::string token = "mix_value";
    return token;
}

void MixValueNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                           VariableMap &variables, const std::string &label) const {
    // Comes before the GetParam calls because they look their values up in the same `variables`
    // that this call is handed.
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    const Var<float> alpha = GetParam<float>("alpha", plan, variables, label);
    const Var<float3> x = GetParam<float3>("X", plan, variables, label);
    const Var<float3> y = GetParam<float3>("Y", plan, variables, label);
    ComputeVariable &out = Output(variables, plan, "out", label);
    // The order here is MixStep's ops[0] to ops[3]. X and Y are both float3, so swapping them
    // would still compile and just reverse the blend.
    plan.Emit<&MixStep>({alpha, x, y, out.Publish<float3>(plan)});
}

} // namespace orvane
