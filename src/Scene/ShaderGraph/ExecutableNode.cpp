/*
 * Builds the part of a plan that connects shader nodes: Execute walks the input links and runs
 * upstream nodes first, then GetParam hands a node the plan value of each input. The two share an
 * ExecutedSet, which stops a node from running twice under one label, and a VariableMap, where
 * upstream results are looked up by node, output and label. Upstream nodes must therefore have run
 * under the same label before GetParam reads them. Inputs without a usable link fall back to the
 * node's own value, either as a plan constant or as a parameter slot.
 */
#include "Scene/ShaderGraph/ExecutableNode.h"

#include "Internal/Utility/KernelConversion.h"
#include "Scene/ShaderGraph/ParameterBlock.h"

#include <fmt/format.h>

namespace orvane {

namespace {

// The single-precision value nearest to one third.
constexpr float kOneThird = 0.33333334f;

// ops: source, destination register
void MeanOfXyz(const uint32_t *ops, const PlanLane &lane) {
    // The fourth component is ignored: (0.25, 0.5, 0.75, 1) gives 0.5.
    const float4 v = lane.Read<float4>(ops[0]);
    lane.Store(ops[1], (v.x + v.y + v.z) * kOneThird);
}

// An int output read as a float or a vector: x becomes the int's number, the
// other components stay. ops: source, destination register
void IntToFloat(const uint32_t *ops, const PlanLane &lane) {
    // The whole register is copied before x is replaced, so a vector read still finds y, z and w.
    // An int 3 in x becomes 3.0, where reading its bits as a float would give a tiny number.
    float4 v = lane.Read<float4>(ops[0]);
    v.x = static_cast<float>(lane.Read<int>(ops[0]));
    lane.Register(ops[1]) = v;
}

// A float or vector output read as an int: x truncated toward zero by the
// kernels' one conversion rule. ops: source, destination register
void FloatToInt(const uint32_t *ops, const PlanLane &lane) {
    lane.Store(ops[1], float_to_int(lane.Read<float>(ops[0])));
}

// Ties each input type to its slot kind and to the NodeParam member that holds it, so the constant
// and slot paths of GetParam agree. The primary template has no definition, so an unsupported type
// fails to compile.
template <typename T>
struct InputValue;
template <>
struct InputValue<int> {
    static constexpr auto kind = ParameterBlock::SlotKind::Int;
    static int Of(const NodeParam &p) { return p.intValue; }
};
template <>
struct InputValue<float> {
    static constexpr auto kind = ParameterBlock::SlotKind::Float;
    static float Of(const NodeParam &p) { return p.floatValue; }
};
template <>
struct InputValue<float2> {
    static constexpr auto kind = ParameterBlock::SlotKind::Float2;
    static float2 Of(const NodeParam &p) { return p.vectorValue.xy(); }
};
template <>
struct InputValue<float3> {
    static constexpr auto kind = ParameterBlock::SlotKind::Float3;
    static float3 Of(const NodeParam &p) { return p.vectorValue.xyz(); }
};
template <>
struct InputValue<float4> {
    static constexpr auto kind = ParameterBlock::SlotKind::Float4;
    static float4 Of(const NodeParam &p) { return p.vectorValue; }
};

} // namespace

ExecutableNode::ExecutableNode(std::string name) : ShaderNode{std::move(name)} {}

ExecutableNode::~ExecutableNode() = default;

// Runs only the upstream nodes behind the inputs named in params, so links a caller does not need
// add no steps to the plan.
void ExecutableNode::Execute(const ParamSet &params, PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes,
                             ExecutedSet &executed, VariableMap &variables, const std::string &label) const {
    // Marked before any link is followed: a link that leads back here then finds the node started
    // but not finished, which ends the recursion.
    executed.Mark(Id(), label);
    for (const auto &[input, link] : InputLinks())
        if (params.count(input)) RunUpstream(link, plan, sg, nodes, executed, variables, label);
}

void ExecutableNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                             VariableMap &variables, const std::string &label) const {
    executed.Mark(Id(), label);
    for (const auto &[input, link] : InputLinks()) RunUpstream(link, plan, sg, nodes, executed, variables, label);
}

// Looks the link up again by link.param, which must therefore equal its key in InputLinks(). A
// failed cast covers both an absent node and one that is not executable.
void ExecutableNode::RunUpstream(const Link &link, PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes,
                                 ExecutedSet &executed, VariableMap &variables, const std::string &label) const {
    const auto *upstream = dynamic_cast<const ExecutableNode *>(LinkedGraphNode(link.param, nodes));
    if (!upstream) {
        ReportUnresolved(link.param, nodes, plan);
        return;
    }
    // Started and finished means a shared node whose results can be reused. Started but unfinished
    // means it is still on the call path: if A reads B and B reads A, running A reaches B, whose
    // link back to A is reported here.
    if (upstream->Executed(executed, label)) {
        if (!executed.Finished(upstream->Id(), label))
            plan.Diagnostics().Report(
                ShaderDiagnostics::Kind::Cycle,
                fmt::format("the link from input '{}' of node '{}' to node '{}' closes a cycle; that input reads zero",
                            link.param, Id(), upstream->Id()));
        return;
    }
    upstream->Execute(plan, sg, nodes, executed, variables, label);
    // Finished only after the node's own upstream work has returned; marking it earlier would hide
    // cycles through it.
    executed.Finish(upstream->Id(), label);
}

// Null means either that the input has no link or that the linked node is not in the map. The
// result is owned by the map.
const GraphNode *ExecutableNode::LinkedGraphNode(const std::string &input, const NodeMap &nodes) const {
    const auto link = InputLinks().find(input);
    if (link == InputLinks().end()) return nullptr;
    const auto node = nodes.find(link->second.otherNode);
    return node == nodes.end() ? nullptr : node->second.get();
}

// The input must have a link, since at() throws otherwise.
void ExecutableNode::ReportUnresolved(const std::string &input, const NodeMap &nodes, PlanBuilder &plan) const {
    const Link &link = InputLinks().at(input);
    const bool missing = LinkedGraphNode(input, nodes) == nullptr;
    plan.Diagnostics().Report(
        ShaderDiagnostics::Kind::UnresolvedLink,
        fmt::format("input '{}' of node '{}' is linked to node '{}', which {}; the input uses its own value", input,
                    Id(), link.otherNode, missing ? "is not in the graph" : "cannot drive this input"));
}

// A usable link wins over the node's own value, and the output's tag decides whether a conversion
// step is emitted. A float input linked to a float3 output gets the mean of x, y and z, while one
// linked to a float2 output gets x.
template <typename T>
Var<T> ExecutableNode::GetParam(const std::string &name, PlanBuilder &plan, const VariableMap &variables,
                                const std::string &label) const {
    if (const auto link = InputLinks().find(name); link != InputLinks().end()) {
        if (dynamic_cast<const ExecutableNode *>(LinkedGraphNode(name, variables.Nodes()))) {
            const ComputeVariable *v =
                variables.Find(VariableKey{link->second.otherNode, link->second.otherParam, label});
            // Not run under this label, closing a cycle, or no such output.
            if (!v) return plan.Constant<T>(T{});
            // Noted before the conversions branch off, so each return path below has recorded the
            // read.
            plan.NoteRead(v->value);
            if constexpr (std::is_same_v<T, int>) {
                if (v->tag != GRAPH_DATA_INT) {
                    const Var<int> truncated = plan.Temporary<int>();
                    plan.Emit<&FloatToInt>({v->value, truncated});
                    return truncated;
                }
            } else {
                if (v->tag == GRAPH_DATA_INT) {
                    const Var<T> number = plan.Temporary<T>();
                    plan.Emit<&IntToFloat>({v->value, number});
                    return number;
                }
                if constexpr (std::is_same_v<T, float>) {
                    if (v->tag == GRAPH_DATA_FLOAT3 || v->tag == GRAPH_DATA_FLOAT4) {
                        const Var<float> mean = plan.Temporary<float>();
                        plan.Emit<&MeanOfXyz>({v->value, mean});
                        return mean;
                    }
                }
            }
            // Every other conversion takes the leading bytes of the register.
            return Var<T>{v->value.operand};
        }
        // Reported but not fatal: control falls through to the node's own value.
        ReportUnresolved(name, variables.Nodes(), plan);
    }

    const auto input = Inputs().find(name);
    if (input == Inputs().end()) {
        // The zero constant gives the caller a valid value to go on building with after the plan
        // has been failed.
        plan.Fail(fmt::format("node '{}' ({}) reads input '{}', which it does not declare", Id(), TypeToken(), name));
        return plan.Constant<T>(T{});
    }
    // With jit on, an input that is not animated becomes a constant of the plan. Animated inputs,
    // and all inputs without jit, are read from the parameter block instead.
    if (plan.Settings().jit && !IsAnimated(name)) return plan.Constant<T>(InputValue<T>::Of(input->second));
    return plan.ParameterSlot<T>(plan.Parameters().Append(input->second, InputValue<T>::kind));
}

// Appends the raw four bytes, so uint and float share one path and 1.0f is stored as 0x3F800000.
// Unlike GetParam, this uses a slot even with jit on.
template <typename T>
Var<T> ExecutableNode::CreateAndLoad(PlanBuilder &plan, T constant) const {
    static_assert(sizeof(T) == 4);
    uint32_t bits;
    std::memcpy(&bits, &constant, 4);
    return plan.ParameterSlot<T>(plan.Parameters().AppendConstant(bits));
}

// The template bodies are visible only here, so other source files can link only to the types
// listed. A new input type needs a line here and an InputValue specialization.
template Var<int> ExecutableNode::GetParam<int>(const std::string &, PlanBuilder &, const VariableMap &,
                                                const std::string &) const;
template Var<float> ExecutableNode::GetParam<float>(const std::string &, PlanBuilder &, const VariableMap &,
                                                    const std::string &) const;
template Var<float2> ExecutableNode::GetParam<float2>(const std::string &, PlanBuilder &, const VariableMap &,
                                                      const std::string &) const;
template Var<float3> ExecutableNode::GetParam<float3>(const std::string &, PlanBuilder &, const VariableMap &,
                                                      const std::string &) const;
template Var<float4> ExecutableNode::GetParam<float4>(const std::string &, PlanBuilder &, const VariableMap &,
                                                      const std::string &) const;
template Var<uint> ExecutableNode::CreateAndLoad<uint>(PlanBuilder &, uint) const;
template Var<float> ExecutableNode::CreateAndLoad<float>(PlanBuilder &, float) const;

} // namespace orvane
