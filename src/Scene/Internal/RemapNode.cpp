/*
 * Turns a range remap into one plan step, picked from four instances of the same template. Execute
 * resolves the numeric inputs to operand slots but settles the two switches while building, so the
 * lanes never test them. RemapStep then normalizes each component against the input bounds, shapes
 * it by gamma or smoothstep and scales it to the output bounds.
 */
#include "Scene/Internal/RemapNode.h"

#include "Internal/NodeRegistry.h"

#include <cmath>

namespace orvane {

using namespace compute;

namespace {

// The gamma curve of a normalized component: a gamma of 0 or below keeps
// positive values, a value at or below 0 under a positive gamma becomes 0.
float RemapGamma(float a, float g) {
    // For a finite a, a gamma of 0 makes the product 0 and returns here, so 1 / g below does not
    // divide by zero. With a = 0.5 and g = -1 the value stays 0.5; with a = -0.5 and g = 2 it
    // becomes 0.
    if (a * g <= 0.0f) return std::max(0.0f, a);
    if (g == 1.0f) return a;
    // A gamma above 1 brightens values between 0 and 1: a = 0.25 with g = 2 gives 0.5.
    return std::pow(a, 1.0f / g);
}

// Positions in the operand list that Execute fills and RemapStep reads. kOut has to stay last,
// because Execute sizes the list as kOut + 1.
enum Operand { kIn, kInputMin, kInputMax, kGamma, kOutputMin, kOutputMax, kOut };

template <bool Smoothstep, bool Clamp>
void RemapStep(const uint32_t *ops, const PlanLane &l) {
    const float3 in = l.Read<float3>(ops[kIn]);
    const float a = l.Read<float>(ops[kInputMin]), b = l.Read<float>(ops[kInputMax]);
    // Sorting means reversed input bounds do not invert the result: bounds 1 and 0 still map an
    // input of 0.25 to 0.25. Only reversed output bounds invert, so 0.25 mapped to an output range
    // of 1 to 0 gives 0.75.
    const float lo = std::min(a, b), hi = std::max(a, b);
    float3 x;
    if constexpr (Smoothstep) {
        x = smoothstep(float3{lo}, float3{hi}, in);
    } else {
        // Equal bounds divide by zero: +-inf or NaN, as the hosts' remap.
        x = (in - lo) / (hi - lo);
        const float3 g = l.Read<float3>(ops[kGamma]);
        x = float3{RemapGamma(x.x, g.x), RemapGamma(x.y, g.y), RemapGamma(x.z, g.z)};
    }
    const float outMin = l.Read<float>(ops[kOutputMin]), outMax = l.Read<float>(ops[kOutputMax]);
    float3 out = outMin + x * (outMax - outMin);
    if constexpr (Clamp) out = min(max(out, float3{outMin}), float3{outMax});
    l.Store(ops[kOut], out);
}

const node_registry::AutoRegister remapNodeRegistration{
    "remap", [](const std::string &name) -> ShaderNode * { return new RemapNode(name); }};

} // namespace

RemapNode::RemapNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("input_min", 0.0f);
    AddInput("input_max", 1.0f);
    AddInput("output_min", 0.0f);
    AddInput("output_max", 1.0f);
    AddInput("contrast", 1.0f);
    AddInput("pivot", 0.5f);
    AddInput("bias", 0.5f);
    AddInput("gain", 0.5f);
    AddInput("gamma", float3{1.0f, 1.0f, 1.0f});
    AddInput("smoothstep", 0);
    AddInput("doclamp", 0);
    AddInput("in", float3{1.0f, 1.0f, 1.0f});
    AddOutput("out", float3{1.0f, 1.0f, 1.0f});
}

const std::string &RemapNode::TypeToken() const {
    static const std::string token = "remap";
    return token;
}

void RemapNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                        VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    std::vector<uint32_t> ops(kOut + 1, 0u);
    ops[kIn] = GetParam<float3>("in", plan, variables, label);
    ops[kInputMin] = GetParam<float>("input_min", plan, variables, label);
    ops[kInputMax] = GetParam<float>("input_max", plan, variables, label);
    // Fetched even when smoothstep is on, although that variant of the step does not read it.
    ops[kGamma] = GetParam<float3>("gamma", plan, variables, label);
    // Only the stored value 1 switches a feature on; links are not followed.
    const bool clamp = Inputs().at("doclamp").intValue == 1;
    const bool smooth = Inputs().at("smoothstep").intValue == 1;
    ops[kOutputMin] = GetParam<float>("output_min", plan, variables, label);
    ops[kOutputMax] = GetParam<float>("output_max", plan, variables, label);
    ComputeVariable &out = Output(variables, plan, "out", label);
    ops[kOut] = out.Publish<float3>(plan);
    // Both switches end up as template arguments, so changing either one takes effect only when
    // the plan is built again.
    if (smooth) plan.Emit(clamp ? &PlanBuilder::ForLanes<&RemapStep<true, true>> : &PlanBuilder::ForLanes<&RemapStep<true, false>>, ops);
    else plan.Emit(clamp ? &PlanBuilder::ForLanes<&RemapStep<false, true>> : &PlanBuilder::ForLanes<&RemapStep<false, false>>, ops);
}

} // namespace orvane
