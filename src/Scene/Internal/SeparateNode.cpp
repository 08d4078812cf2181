/*
 * Splits a four-component value into separate floats, with one plan step per published component.
 * Execute resolves the input once and lets each step share that slot, and it looks at the output
 * links to decide which steps to emit.
 */
#include "Scene/Internal/SeparateNode.h"

#include "Internal/NodeRegistry.h"

namespace orvane {

namespace {

// ops: in, component (a number), out
void ComponentStep(const uint32_t *ops, const PlanLane &l) { l.Store(ops[2], l.Read<float4>(ops[0])[ops[1]]); }

const node_registry::AutoRegister separateNodeRegistration{
    "separate", [](const std::string &name) -> ShaderNode * { return new SeparateNode(name); }};

} // namespace

SeparateNode::SeparateNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("in", float4{0.0f, 0.0f, 0.0f, 0.0f});
    AddOutput("outx", 0.0f);
    AddOutput("outy", 0.0f);
    AddOutput("outz", 0.0f);
    AddOutput("outw", 0.0f);
}

const std::string &SeparateNode::TypeToken() const {
    static const std::string token = "separate";
    return token;
}

void SeparateNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                           VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    const Var<float4> in = GetParam<float4>("in", plan, variables, label);
    // The component index goes into the operand list as a plain number, between two slots.
    // ComponentStep must use it directly as a subscript and not read it through the lane.
    const auto publish = [&](const char *output, uint32_t component) {
        ComputeVariable &out = Output(variables, plan, output, label);
        plan.Emit<&ComponentStep>({in, component, out.Publish<float>(plan)});
    };
    publish("outx", 0);
    publish("outy", 1);
    // The links are inspected while building, so connecting "outz" or "outw" later needs a new
    // plan.
    const bool w = OutputLinks().count("outw") != 0;
    if (w || OutputLinks().count("outz")) publish("outz", 2);
    if (w) publish("outw", 3);
}

} // namespace orvane
