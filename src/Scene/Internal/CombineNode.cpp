/*
 * Packs two to four scalars into one vector by way of a step in the plan. Execute runs while the
 * plan is built and picks the width there, and the chosen pack function later reads its operands
 * lane by lane. Changing a stored input between zero and non-zero can therefore call for a
 * different step, not just different data.
 */
#include "Scene/Internal/CombineNode.h"

#include "Internal/NodeRegistry.h"

namespace orvane {

namespace {

// ops: in1, in2, [in3, [in4]], out
void Pack2(const uint32_t *ops, const PlanLane &l) { l.Store(ops[2], float2{l.Read<float>(ops[0]), l.Read<float>(ops[1])}); }
// The output register follows the inputs, so its index grows with the width: ops[2], ops[3], then
// ops[4].
void Pack3(const uint32_t *ops, const PlanLane &l) {
    l.Store(ops[3], float3{l.Read<float>(ops[0]), l.Read<float>(ops[1]), l.Read<float>(ops[2])});
}
void Pack4(const uint32_t *ops, const PlanLane &l) {
    l.Store(ops[4], float4{l.Read<float>(ops[0]), l.Read<float>(ops[1]), l.Read<float>(ops[2]), l.Read<float>(ops[3])});
}

const node_registry::AutoRegister combineNodeRegistration{
    "combine", [](const std::string &name) -> ShaderNode * { return new CombineNode(name); }};

} // namespace

CombineNode::CombineNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("in1", 0.0f);
    AddInput("in2", 0.0f);
    AddInput("in3", 0.0f);
    AddInput("in4", 0.0f);
    AddOutput("out", float4{1.0f, 1.0f, 1.0f, 1.0f});
}

const std::string &CombineNode::TypeToken() const {
    static const std::string token = "combine";
    return token;
}

void CombineNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                          VariableMap &variables, const std::string &label) const {
    // The base call comes first so that linked inputs have been evaluated before GetParam refers
    // to them.
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    const Var<float> in1 = GetParam<float>("in1", plan, variables, label);
    const Var<float> in2 = GetParam<float>("in2", plan, variables, label);
    // The stored value decides, not what the plan will read: an animated
    // input stored as 0 is not set. NaN is not 0, so it is set.
    const auto set = [this](const char *name) {
        // A stored -0 equals 0 and so is not set, while a link counts whatever value it delivers.
        return InputLinks().count(name) != 0 || !(Inputs().at(name).floatValue == 0.0f);
    };
    ComputeVariable &out = Output(variables, plan, "out", label);
    // "in3" is tested first: with "in3" stored as 0 and "in4" as 0.5 the result is still a float2,
    // and "in4" is dropped.
    if (!set("in3")) {
        plan.Emit<&Pack2>({in1, in2, out.Publish<float2>(plan)});
    } else if (!set("in4")) {
        const Var<float> in3 = GetParam<float>("in3", plan, variables, label);
        plan.Emit<&Pack3>({in1, in2, in3, out.Publish<float3>(plan)});
    } else {
        const Var<float> in3 = GetParam<float>("in3", plan, variables, label);
        const Var<float> in4 = GetParam<float>("in4", plan, variables, label);
        plan.Emit<&Pack4>({in1, in2, in3, in4, out.Publish<float4>(plan)});
    }
}

} // namespace orvane
