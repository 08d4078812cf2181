#include "Scene/Internal/FalloffNode.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Utility/Curves.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace orvane {

namespace {

float Facing(const ShaderGlobals &sg) { return std::clamp(compute::dot(sg.normal, -sg.rayDirection), 0.0f, 1.0f); }

// ops: globals, X, linked X, Y, linked Y, out; immediates 6: x amount, 7: y
// amount (float bits), 8: X linked, 9: Y linked, 10: invert
void ColourStep(const uint32_t *ops, const PlanLane &l) {
    float e = 1.0f - Facing(l.Globals(ops[0]));
    float3 a = l.Read<float3>(ops[1]), b = l.Read<float3>(ops[3]);
    if (ops[8]) a = compute::lerp(a, l.Read<float3>(ops[2]), float3{std::bit_cast<float>(ops[6])});
    if (ops[9]) b = compute::lerp(b, l.Read<float3>(ops[4]), float3{std::bit_cast<float>(ops[7])});
    if (ops[10]) e = 1.0f - e;
    l.Store(ops[5], compute::lerp(a, b, float3{e}));
}

// Bias and gain shape the ratio through 1 / b and 1 / (1 - g): a parameter at
// either end of [0, 1] divides by zero, and gives 0 / 0 where the ratio is 0
// or 1. Both are kept just inside the interval, which holds every
// denominator of the curves above 0 on the ratio's range; a NaN reads as
// 0.5, the identity.
float InsideUnitInterval(float v) {
    constexpr float kEdge = 1e-6f;
    if (std::isnan(v)) return 0.5f;
    return std::clamp(v, kEdge, 1.0f - kEdge);
}

// ops: globals, bias, gain, out; immediates 4: linear, 5: invert
void RatioStep(const uint32_t *ops, const PlanLane &l) {
    float f = Facing(l.Globals(ops[0]));
    if (ops[4]) f = 1.0f - std::acos(f) / 1.57079637f;
    f = kernel_math::PerlinGain(f, InsideUnitInterval(l.Read<float>(ops[2])));
    f = kernel_math::PerlinBias(f, InsideUnitInterval(l.Read<float>(ops[1])));
    if (ops[5]) f = 1.0f - f;
    l.Store(ops[3], f);
}

const node_registry::AutoRegister falloffNodeRegistration{
    "fall_off", [](const std::string &name) -> ShaderNode * { return new FalloffNode(name); }};

} // namespace

FalloffNode::FalloffNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("X", float3{0.0f, 0.0f, 0.0f});
    AddInput("Y", float3{1.0f, 1.0f, 1.0f});
    AddInput("x_amount", 1.0f);
    AddInput("y_amount", 1.0f);
    AddInput("bias", 0.5f);
    AddInput("gain", 0.5f);
    AddInput("mode", 1);
    AddInput("invert", 0);
    AddInput("linear", 0);
    AddOutput("out", float3{1.0f, 1.0f, 1.0f});
}

const std::string &FalloffNode::TypeToken() const {
    static const std::string token = "fall_off";
    return token;
}

void FalloffNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                          VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    const auto stored = [&](const char *name) -> const NodeParam & { return Inputs().at(name); };
    const int mode = stored("mode").intValue;
    const uint32_t invert = stored("invert").intValue == 1 ? 1u : 0u;
    if (mode == 0) {
        const bool xLinked = InputLinks().count("X") != 0, yLinked = InputLinks().count("Y") != 0;
        const Var<float3> zero = plan.Constant(float3{0.0f});
        const Var<float3> x = plan.Constant(stored("X").vectorValue.xyz());
        const Var<float3> y = plan.Constant(stored("Y").vectorValue.xyz());
        const Var<float3> xl = xLinked ? GetParam<float3>("X", plan, variables, label) : zero;
        const Var<float3> yl = yLinked ? GetParam<float3>("Y", plan, variables, label) : zero;
        ComputeVariable &out = Output(variables, plan, "out", label);
        plan.Emit<&ColourStep>({sg, x, xl, y, yl, out.Publish<float3>(plan),
                                std::bit_cast<uint32_t>(stored("x_amount").floatValue),
                                std::bit_cast<uint32_t>(stored("y_amount").floatValue), xLinked ? 1u : 0u,
                                yLinked ? 1u : 0u, invert});
    } else if (mode == 1) {
        const uint32_t linear = stored("linear").intValue == 1 ? 1u : 0u;
        const Var<float> bias = GetParam<float>("bias", plan, variables, label);
        const Var<float> gain = GetParam<float>("gain", plan, variables, label);
        ComputeVariable &out = Output(variables, plan, "out", label);
        plan.Emit<&RatioStep>({sg, bias, gain, out.Publish<float>(plan), linear, invert});
    }
}

} // namespace orvane
