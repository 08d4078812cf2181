/*
 * Evaluates fractal noise at a scaled position and publishes it as a float3, optionally mapped
 * onto a colour ramp. Execute settles the channel layout, the ramp and the position source while
 * the plan is built, and picks the matching instance of one step template. The remaining
 * parameters stay registers that the step reads in each lane. All variants share one operand
 * layout, so the call that emits the step is the same for all of them.
 */
#include "Scene/Internal/CompositeNoiseNode.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Utility/NoiseFractal.h"

#include <algorithm>

namespace orvane {

namespace {

// The octave count comes from an input: bounded before the noise's loop.
constexpr int32_t kMaxOctaves = 64;

// ops: position source (the linked "in", or the globals), tiling, amplitude,
// distortion, lacunarity, octaves, color1, color2 (when Ramp), out
template <int Channel, bool Ramp, bool Linked>
void CompositeNoiseStep(const uint32_t *ops, const PlanLane &l) {
    // ops[0] means a float3 register when Linked and the globals otherwise; the template flag must
    // agree with what Execute passed.
    const float3 position = Linked ? l.Read<float3>(ops[0]) : l.Globals(ops[0]).objectPosition;
    const float3 p = position * l.Read<float3>(ops[1]);
    // A count of -3 becomes 0 and 1000 becomes 64, whatever a linked node delivers at run time.
    const int32_t octaves = std::clamp(l.Read<int>(ops[5]), 0, kMaxOctaves);
    float3 n = noise::CompositeNoise(p, octaves, l.Read<float>(ops[3]), l.Read<float>(ops[4]), Channel) *
               l.Read<float>(ops[2]);
    if constexpr (Ramp) {
        const float3 c1 = l.Read<float3>(ops[6]), c2 = l.Read<float3>(ops[7]);
        // With color1 = 0.2, color2 = 0.6 and n = 0.5 a channel gives 0.4; n = 1.5 goes past
        // color2 to 0.8.
        n = c1 + n * (c2 - c1);
    }
    // The output stays at index 8 without a ramp too, which is why Execute fills slots 6 and 7 in
    // every case.
    l.Store(ops[8], n);
}

// Whether "in" is linked is a run-time value here, so both instances are compiled and one is
// picked.
template <int Channel, bool Ramp>
StepFunction StepOf(bool linked) {
    return linked ? &PlanBuilder::ForLanes<&CompositeNoiseStep<Channel, Ramp, true>>
                  : &PlanBuilder::ForLanes<&CompositeNoiseStep<Channel, Ramp, false>>;
}

const node_registry::AutoRegister compositeNoiseNodeRegistration{
    "composite_noise", [](const std::string &name) -> ShaderNode * { return new CompositeNoiseNode(name); }};

} // namespace

// The default channel 1 with a black to white ramp leaves the noise as it is. The output is
// declared as a float4, but Execute publishes a float3.
CompositeNoiseNode::CompositeNoiseNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("amplitude", 1.0f);
    AddInput("distortion", 0.0f);
    AddInput("lacunarity", 1.92f);
    AddInput("octaves", 1);
    AddInput("output_channel", 1);
    AddInput("tiling", float3{1.0f, 1.0f, 1.0f});
    AddInput("color1", float3{0.0f, 0.0f, 0.0f});
    AddInput("color2", float3{1.0f, 1.0f, 1.0f});
    AddInput("in", float3{1.0f, 1.0f, 1.0f});
    AddOutput("out", float4{0.0f, 0.0f, 0.0f, 0.0f});
}

const std::string &CompositeNoiseNode::TypeToken() const {
    static const std::string token = "composite_noise";
    return token;
}

void CompositeNoiseNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                                 VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    const Var<float> amplitude = GetParam<float>("amplitude", plan, variables, label);
    const Var<float> distortion = GetParam<float>("distortion", plan, variables, label);
    const Var<float> lacunarity = GetParam<float>("lacunarity", plan, variables, label);
    const Var<int> octaves = GetParam<int>("octaves", plan, variables, label);
    const Var<float3> tiling = GetParam<float3>("tiling", plan, variables, label);
    const int channel = Inputs().at("output_channel").intValue;
    ComputeVariable &out = Output(variables, plan, "out", label);
    // An unlinked "in" is never read: its stored value means nothing.
    const bool linked = InputLinks().count("in") != 0;
    // Both kinds of operand are reduced to a plain index, so the type no longer tells them apart;
    // the same linked flag must also go to StepOf.
    const uint32_t position = linked ? uint32_t{GetParam<float3>("in", plan, variables, label)} : uint32_t{sg};
    // The zeros are placeholders that the steps without a ramp do not read.
    uint32_t color1 = 0, color2 = 0;
    StepFunction step;
    if (channel == 1) {
        color2 = GetParam<float3>("color2", plan, variables, label);
        color1 = GetParam<float3>("color1", plan, variables, label);
        step = StepOf<1, true>(linked);
    } else if (channel == 2) {
        step = StepOf<2, false>(linked);
    } else if (channel == 3) {
        step = StepOf<3, false>(linked);
    } else {
        // Any other stored number, such as 0 or 7, lands here.
        step = StepOf<0, false>(linked); // one channel, no colours
    }
    plan.Emit(step, {position, tiling, amplitude, distortion, lacunarity, octaves, color1, color2,
                     out.Publish<float3>(plan)});
}

} // namespace orvane
