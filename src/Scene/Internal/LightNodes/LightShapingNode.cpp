/*
 * Turns the cone and focus inputs of a light into a colour factor for one direction, and runs that
 * as a step of the plan. Execute emits Shape with its operands in a fixed order, and Shape gathers
 * them per lane into a LightShaping. ConstantInputs gives the same five values without a plan, but
 * only when none of them is linked or animated.
 */
#include "Scene/Internal/LightNodes/LightShapingNode.h"

#include "Internal/NodeRegistry.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// The key is the same string that TypeToken returns, so the two have to change together.
const node_registry::AutoRegister lightShapingNodeRegistration{
    "light_shaping", [](const std::string &name) -> ShaderNode * { return new LightShapingNode(name); }};

// ops: color, globals, cone angle, softness, focus, focus tint, out
void Shape(const uint32_t *ops, const PlanLane &lane) {
    const ShaderGlobals &g = lane.Globals(ops[1]);
    const LightShaping shaping{lane.Read<float3>(ops[0]), lane.Read<float>(ops[2]), lane.Read<float>(ops[3]),
                               lane.Read<float>(ops[4]), lane.Read<float3>(ops[5])};
    lane.Store(ops[6], ShapedColor(shaping, g.tangent, -g.rayDirection));
}

// ConstantInputs tests exactly these names for links and animation, so an input added to the
// constructor has to be added here too, or a link into it would go unnoticed.
const char *const kInputs[] = {"color", "cone_angle", "cone_softness", "focus", "focus_tint"};

} // namespace

// Both directions are expected at unit length, so that their dot product is the cosine of the
// angle between them. With focus 0 and a cone of 180 degrees or more neither block runs and the
// factor stays 1.
float3 LightShapingFactor(const float3 &axis, const float3 &w, float coneAngle, float softness, float focus,
                          const float3 &focusTint) noexcept {
    // Rounding can push the dot product just past 1, where acos would return NaN.
    const float c = std::clamp(compute::dot(axis, w), -1.0f, 1.0f);
    float3 factor{1.0f, 1.0f, 1.0f};
    if (focus > 0.0f) {
        // The absolute value keeps the base of pow non-negative, so directions behind the light
        // are focused like those in front. With focus 2 and c = 0.5, g is 0.25, and a black tint
        // leaves a factor of 0.25.
        const float g = std::pow(std::abs(c), focus);
        factor = focusTint + (float3{1.0f, 1.0f, 1.0f} - focusTint) * g;
    }
    if (coneAngle < 180.0f) {
        const float cutoff = std::max(coneAngle, 0.0f) * (3.14159265f / 180.0f);
        const float offAxis = std::acos(c);
        // With softness 0 start equals cutoff, so the middle branch below cannot be reached and
        // its division never sees a zero width.
        const float start = cutoff * (1.0f - std::clamp(softness, 0.0f, 1.0f));
        float edge = 0.0f;
        if (offAxis > cutoff) {
            edge = 1.0f;
        } else if (offAxis > start) {
            // For a cone of 60 degrees and softness 0.5 the edge runs from 30 to 60 degrees; at
            // 45, t is 0.5, edge is 0.5 and half the light remains.
            const float t = (offAxis - start) / (cutoff - start);
            edge = t * t * (3.0f - 2.0f * t);
        }
        factor = factor * (1.0f - edge);
    }
    return factor;
}

LightShapingNode::LightShapingNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("color", float3{1.0f, 1.0f, 1.0f});
    AddInput("cone_angle", 180.0f);
    AddInput("cone_softness", 0.0f);
    AddInput("focus", 0.0f);
    AddInput("focus_tint", float3{0.0f, 0.0f, 0.0f});
    AddOutput("out", float3{1.0f, 1.0f, 1.0f});
}

std::optional<LightShaping> LightShapingNode::ConstantInputs() const {
    for (const char *name : kInputs)
        if (InputLinks().count(name) || IsAnimated(name)) return std::nullopt;
    // As the plan reads them (ExecutableNode::GetParam).
    const auto value = [this](const char *name) -> const NodeParam & { return Inputs().at(name); };
    return LightShaping{value("color").vectorValue.xyz(), value("cone_angle").floatValue,
                        value("cone_softness").floatValue, value("focus").floatValue,
                        value("focus_tint").vectorValue.xyz()};
}

const std::string &LightShapingNode::TypeToken() const {
    static const std::string token = "light_shaping";
    return token;
}

void LightShapingNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                               VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    ComputeVariable &out = Output(variables, plan, "out", label);
    // The operands must stay in the order in which Shape indexes them, with the globals second and
    // the published output last.
    plan.Emit<&Shape>({GetParam<float3>("color", plan, variables, label), sg,
                       GetParam<float>("cone_angle", plan, variables, label),
                       GetParam<float>("cone_softness", plan, variables, label),
                       GetParam<float>("focus", plan, variables, label),
                       GetParam<float3>("focus_tint", plan, variables, label), out.Publish<float3>(plan)});
}

} // namespace orvane
