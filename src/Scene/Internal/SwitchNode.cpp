/*
 * Forwards one of the colour inputs to the output, settling the choice while the plan is built, so
 * the node itself emits no switch per hit. Execute tries links first, then the stored index, then
 * black, and returns after a single store. The constructor and Execute share ColorName, so the
 * declared and looked-up input names agree.
 */
#include "Scene/Internal/SwitchNode.h"

#include "Internal/NodeRegistry.h"

#include <fmt/format.h>

#include <array>
#include <string>

namespace orvane {

namespace {

constexpr int kColors = 20;

// Built once, on the first call, and kept until exit. The array access is unchecked, so `i` must
// lie in 0 to 19.
const std::string &ColorName(int i) {
    static const auto names = [] {
        std::array<std::string, kColors> n;
        for (int k = 0; k < kColors; ++k) n[k] = "color_" + std::to_string(k);
        return n;
    }();
    return names[i];
}

const node_registry::AutoRegister switchNodeRegistration{
    "switch_rgba", [](const std::string &name) -> ShaderNode * { return new SwitchNode(name); }};

} // namespace

SwitchNode::SwitchNode(std::string name) : ExecutableNode{std::move(name)} {
    for (int i = 0; i < kColors; ++i) AddInput(ColorName(i), float3{0.0f, 0.0f, 0.0f});
    AddInput("index", 0);
    AddOutput("out", float4{0.0f, 0.0f, 0.0f, 0.0f});
}

const std::string &SwitchNode::TypeToken() const {
    static const std::string token = "switch_rgba";
    return token;
}

void SwitchNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                         VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    ComputeVariable &out = Output(variables, plan, "out", label);
    // Counting upwards makes the lowest link win: with color_3 and color_7 linked, color_3 is
    // stored whatever the index says.
    for (int i = 0; i < kColors; ++i) {
        if (!InputLinks().count(ColorName(i))) continue;
        out.Store(plan, GetParam<float3>(ColorName(i), plan, variables, label));
        return;
    }
    // Nothing linked: the stored index chooses (a link on it is not followed).
    const int index = Inputs().at("index").intValue;
    // Also keeps ColorName within its array: 19 passes, 20 and -1 do not.
    if (index < 0 || index >= kColors) {
        plan.Diagnostics().Report(ShaderDiagnostics::Kind::UnresolvedLink,
                                  fmt::format("input 'index' of node '{}' is {}, outside 0 to {}; the node gives "
                                              "(0, 0, 0)",
                                              Id(), index, kColors - 1));
        out.Store(plan, plan.Constant(float3{0.0f}));
        return;
    }
    out.Store(plan, GetParam<float3>(ColorName(index), plan, variables, label));
}

} // namespace orvane
