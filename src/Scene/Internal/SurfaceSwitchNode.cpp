/*
 * Builds the plan of a surface that stands for one of several linked surfaces, picked by "index".
 * When the index is a constant, the choice is made at build time and only the chosen surface adds
 * steps. When it is linked, the plan gets a switch with one case per linked surface, and each lane
 * takes its own. The operations share one pattern: enter the cycle guard, settle how the index is
 * given, then delegate to the surface. With nothing selected, the closure is 0, the opacity white
 * and the transmission closure left unfilled.
 */
#include "Scene/Internal/SurfaceSwitchNode.h"

#include "Internal/NodeRegistry.h"
#include "Scene/Internal/SurfaceLinks.h"

#include <fmt/format.h>

namespace orvane {

namespace {

const node_registry::AutoRegister surfaceSwitchNodeRegistration{
    "surface_switch", [](const std::string &name) -> ShaderNode * { return new SurfaceSwitchNode(name); }};

} // namespace

const std::array<std::string, SurfaceSwitchNode::kInputCount> &SurfaceSwitchNode::InputNames() {
    // Built once, on first use, and only read afterwards (thread-safe static
    // initialization), so switch nodes may be made on any thread.
    static const std::array<std::string, kInputCount> names = [] {
        std::array<std::string, kInputCount> n;
        // The position in the array is the index value that selects the input: names[1] is
        // "input_1".
        for (int i = 0; i < kInputCount; ++i) n[i] = "input_" + std::to_string(i);
        return n;
    }();
    return names;
}

SurfaceSwitchNode::SurfaceSwitchNode(std::string name) : BSDFNode{std::move(name)} {
    for (const std::string &input : InputNames()) AddInput(input, NodeParam{GRAPH_DATA_CLOSURE});
    // An integer, so that ConstantSelection can read intValue; left alone, it selects "input_0".
    AddInput("index", 0);
    AddOutput("out", NodeParam{GRAPH_DATA_CLOSURE});
}

const std::string &SurfaceSwitchNode::TypeToken() const {
    static const std::string token = "surface_switch";
    return token;
}

bool SurfaceSwitchNode::IndexIsLinked(const NodeMap &nodes, PlanBuilder &plan) const {
    // The count test comes first, so an index that was not linked skips the look-up. A link that
    // leads nowhere is reported there and yields false, and the stored constant then selects.
    return InputLinks().count("index") && LinkedNode<ExecutableNode>("index", nodes, plan) != nullptr;
}

const BSDFNode *SurfaceSwitchNode::ConstantSelection(const NodeMap &nodes, PlanBuilder &plan) const {
    const int k = Inputs().at("index").intValue;
    // Guards the array subscript below: an index of -1 is reported and selects nothing. Null can
    // also come from the look-up, when the chosen input has no surface, so callers test the
    // result.
    if (k < 0 || k >= kInputCount) {
        plan.Diagnostics().Report(ShaderDiagnostics::Kind::UnresolvedLink,
                                  fmt::format("input 'index' of node '{}' is {}, outside 0 to {}; no surface is "
                                              "selected",
                                              Id(), k, kInputCount - 1));
        return nullptr;
    }
    return LinkedNode<BSDFNode>(InputNames()[k], nodes, plan);
}

// Calls `body` at build time, once per linked surface, with that surface's case open, so whatever
// it emits runs only for lanes that chose it. `fallback` does the same for the default case.
template <typename Body, typename Fallback>
void SurfaceSwitchNode::SwitchOnIndex(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, Body body,
                                      Fallback fallback) const {
    VariableMap variables{nodes};
    ExecutedSet executed;
    // Restricted to "index": the surfaces execute their own inputs inside their cases. It precedes
    // BeginSwitch because the switch needs the value already computed.
    Execute(ParamSet{"index"}, plan, sg, nodes, executed, variables, "default");
    // An upstream int selects by value, and so does a float, truncated
    // toward zero (1.9 selects input 1).
    const Var<int> k = GetParam<int>("index", plan, variables, "default");
    const PlanBuilder::Switch sw = plan.BeginSwitch(k);
    for (int i = 0; i < kInputCount; ++i) {
        // An input without a surface gets no case, so a lane whose index names it ends in the
        // default, like one whose index is out of range.
        if (const BSDFNode *surface = LinkedNode<BSDFNode>(InputNames()[i], nodes, plan)) {
            plan.Case(sw, i);
            body(*surface);
        }
    }
    plan.Default(sw);
    fallback();
    plan.EndSwitch(sw);
}

Var<uint> SurfaceSwitchNode::FillClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const {
    // Lives until the method returns and so spans the nested calls below. If surface A leads
    // through B back to A, the second entry finds A active and returns 0 instead of recursing.
    const CombiningGuard guard{*this};
    if (guard.Reentered(plan)) return plan.Constant<uint>(0u);
    if (!IndexIsLinked(nodes, plan)) {
        if (const BSDFNode *surface = ConstantSelection(nodes, plan)) return surface->FillClosure(plan, u, sg, nodes);
        return plan.Constant<uint>(0u);
    }
    const Var<uint> result = plan.New<uint>(); // 0 in the default case
    SwitchOnIndex(
        plan, sg, nodes,
        [&](const BSDFNode &surface) {
            // The argument is evaluated first, so the surface's own steps come before the copy,
            // within the same case.
            plan.Emit<&AssignStep<uint>>({surface.FillClosure(plan, u, sg, nodes), result});
        },
        [] {});
    return result;
}

Var<float3> SurfaceSwitchNode::EvaluateOpacity(PlanBuilder &plan, Var<float2> u, GlobalsRef sg,
                                               const NodeMap &nodes) const {
    const CombiningGuard guard{*this};
    if (guard.Reentered(plan)) return plan.Constant(float3{1.0f, 1.0f, 1.0f});
    if (!IndexIsLinked(nodes, plan)) {
        if (const BSDFNode *surface = ConstantSelection(nodes, plan))
            return surface->EvaluateOpacity(plan, u, sg, nodes);
        return plan.Constant(float3{1.0f, 1.0f, 1.0f});
    }
    // This register starts at 0 in each lane, which as an opacity would mean fully transparent, so
    // the fallback below has to write white explicitly.
    const Var<float3> opacity = plan.New<float3>();
    SwitchOnIndex(
        plan, sg, nodes,
        [&](const BSDFNode &surface) {
            plan.Emit<&AssignStep<float3>>({surface.EvaluateOpacity(plan, u, sg, nodes), opacity});
        },
        [&] { plan.Emit<&AssignStep<float3>>({plan.Constant(float3{1.0f, 1.0f, 1.0f}), opacity}); });
    return opacity;
}

// Host-side answer, with no plan and no reports. A linked index has no known value here, so one
// linked surface answering true is enough; a constant index asks only the surface it selects.
bool SurfaceSwitchNode::EvaluateOpacity(const NodeMap &nodes) const {
    const CombiningGuard guard{*this};
    if (guard.Reentered()) return false;
    if (LinkedNodeOf<ExecutableNode>(*this, "index", nodes)) {
        bool any = false;
        for (const std::string &input : InputNames())
            if (const BSDFNode *surface = LinkedNodeOf<BSDFNode>(*this, input, nodes))
                any = surface->EvaluateOpacity(nodes) || any; // every linked input is asked
        return any;
    }
    const int k = Inputs().at("index").intValue;
    // The same range rule as ConstantSelection, applied silently; it also protects the subscript
    // below.
    if (k < 0 || k >= kInputCount) return false;
    const BSDFNode *surface = LinkedNodeOf<BSDFNode>(*this, InputNames()[k], nodes);
    return surface && surface->EvaluateOpacity(nodes);
}

void SurfaceSwitchNode::FillTransmissionClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg,
                                                const NodeMap &nodes) const {
    const CombiningGuard guard{*this};
    if (guard.Reentered(plan)) return;
    if (!IndexIsLinked(nodes, plan)) {
        if (const BSDFNode *surface = ConstantSelection(nodes, plan))
            surface->FillTransmissionClosure(plan, u, sg, nodes);
        return;
    }
    // The surfaces fill the closure themselves, so there is no result to copy, and the empty
    // fallback leaves lanes without a matching case untouched.
    SwitchOnIndex(
        plan, sg, nodes, [&](const BSDFNode &surface) { surface.FillTransmissionClosure(plan, u, sg, nodes); }, [] {});
}

} // namespace orvane
