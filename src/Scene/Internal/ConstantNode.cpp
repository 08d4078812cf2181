/*
 * Copies its input to its output without arithmetic or a step function of its own: Execute
 * evaluates what feeds the node, then stores the input's register in the output variable.
 */
#include "Scene/Internal/ConstantNode.h"

#include "Internal/NodeRegistry.h"

namespace orvane {

namespace {

const node_registry::AutoRegister constantNodeRegistration{
    "constant_value", [](const std::string &name) -> ShaderNode * { return new ConstantNode(name); }};

} // namespace

ConstantNode::ConstantNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("in", float3{1.0f, 1.0f, 1.0f});
    AddOutput("out", float3{1.0f, 1.0f, 1.0f});
}

const std::string &ConstantNode::TypeToken() const {
    static const std::string token = "constant_value";
    return token;
}

void ConstantNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                           VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    ComputeVariable &out = Output(variables, plan, "out", label);
    // GetParam covers both cases, a linked value and the stored one, so no test for a link is
    // needed here.
    out.Store(plan, GetParam<float3>("in", plan, variables, label));
}

} // namespace orvane
