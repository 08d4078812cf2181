/*
 * Inverts a colour by subtracting it from one in each channel. Execute lets the base class
 * evaluate what feeds the node, then emits a step that reads the input register and writes the
 * published output.
 */
#include "Scene/Internal/ComplementNode.h"

#include "Internal/NodeRegistry.h"

namespace orvane {

namespace {

// ops: in, out
void ComplementStep(const uint32_t *ops, const PlanLane &l) { l.Store(ops[1], float3{1.0f} - l.Read<float3>(ops[0])); }

const node_registry::AutoRegister complementNodeRegistration{
    "complement", [](const std::string &name) -> ShaderNode * { return new ComplementNode(name); }};

} // namespace

// With nothing set, the step gives 1 - 1 = 0, black, although the output is declared with a
// default of white.
ComplementNode::ComplementNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("in", float3{1.0f, 1.0f, 1.0f});
    AddOutput("out", float3{1.0f, 1.0f, 1.0f});
}

const std::string &ComplementNode::TypeToken() const {
    static const std::string token = "complement";
    return token;
}

void ComplementNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                             VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    const Var<float3> in = GetParam<float3>("in", plan, variables, label);
    ComputeVariable &out = Output(variables, plan, "out", label);
    // Operand order must match ComplementStep. An input channel of 1.5 comes out as -0.5.
    plan.Emit<&ComplementStep>({in, out.Publish<float3>(plan)});
}

} // namespace orvane
