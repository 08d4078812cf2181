/*
 * Picks and blanks colour channels entirely while the plan is being built. Execute reads the
 * stored inputs, works out four numbers and stores them as plan constants, so this node emits no
 * step of its own and a changed selector takes effect only in a newly built plan.
 */
#include "Scene/Internal/ShuffleNode.h"

#include "Internal/NodeRegistry.h"

namespace orvane {

namespace {

const node_registry::AutoRegister shuffleNodeRegistration{
    "shuffle", [](const std::string &name) -> ShaderNode * { return new ShuffleNode(name); }};

} // namespace

ShuffleNode::ShuffleNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("color", float3{0.0f, 0.0f, 0.0f});
    AddInput("alpha", 0.0f);
    // A selector of 0 means the first colour component, so an untouched node copies red into all
    // four channels.
    for (const char *selector : {"r", "g", "b", "a", "nr", "ng", "nb", "na"}) AddInput(selector, 0);
    AddOutput("out", float3{0.0f, 0.0f, 1.0f});
    AddOutput("alpha_out", 0.0f);
}

const std::string &ShuffleNode::TypeToken() const {
    static const std::string token = "shuffle";
    return token;
}

void ShuffleNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                          VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    // Everything from the stored values: the node's channels are plan
    // constants, whatever is linked into it.
    const float4 &color = Inputs().at("color").vectorValue;
    const float alpha = Inputs().at("alpha").floatValue;
    // Leaves the channel untouched for a selector outside 0 to 3, so the zeros set below are what
    // such a channel ends up with.
    const auto source = [&](const char *selector, float &channel) {
        const int s = Inputs().at(selector).intValue;
        if (s >= 0 && s <= 2) channel = color[s];
        else if (s == 3) channel = alpha;
    };
    float3 o{0.0f};
    float a = 0.0f;
    source("r", o.x);
    source("g", o.y);
    source("b", o.z);
    source("a", a);
    // The masks come after the selectors and therefore win. Colour (0.2, 0.4, 0.6) and alpha 1
    // with r = 2, g = 3, b = 7 and a = 0 give (0.6, 1, 0) and alpha 0.2; setting nr to 1 then
    // turns the first channel to 0.
    if (Inputs().at("nr").intValue != 0) o.x = 0.0f;
    if (Inputs().at("ng").intValue != 0) o.y = 0.0f;
    if (Inputs().at("nb").intValue != 0) o.z = 0.0f;
    if (Inputs().at("na").intValue != 0) a = 0.0f;
    Output(variables, plan, "out", label).Store(plan, plan.Constant(o));
    Output(variables, plan, "alpha_out", label).Store(plan, plan.Constant(a));
}

} // namespace orvane
