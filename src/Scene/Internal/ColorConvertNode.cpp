/*
 * Converts a colour between RGB and HSV and splits the result into channels on demand. Execute
 * picks the conversion from stored integers while building and emits one ConvertStep, then adds a
 * ChannelStep for each connected channel output. Those steps read the slot the conversion wrote,
 * so they must be emitted after it.
 */
#include "Scene/Internal/ColorConvertNode.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Utility/Hsv.h"

namespace orvane {

namespace {

// None still emits a step, one that copies the input, so "out" is published whatever the settings.
enum class Conversion { None, RgbToHsv, HsvToRgb };

// ops: input, out
template <Conversion C>
void ConvertStep(const uint32_t *ops, const PlanLane &l) {
    const float3 c = l.Read<float3>(ops[0]);
    if constexpr (C == Conversion::RgbToHsv) l.Store(ops[1], rgbtohsv(c));
    else if constexpr (C == Conversion::HsvToRgb) l.Store(ops[1], hsvtorgb(c));
    else l.Store(ops[1], c);
}

// ops: converted colour, channel (a number), out
void ChannelStep(const uint32_t *ops, const PlanLane &l) { l.Store(ops[2], l.Read<float3>(ops[0])[ops[1]]); }

const node_registry::AutoRegister colorConvertNodeRegistration{
    "color_convert", [](const std::string &name) -> ShaderNode * { return new ColorConvertNode(name); }};

} // namespace

ColorConvertNode::ColorConvertNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("input", float3{1.0f, 1.0f, 1.0f});
    AddInput("from", 0);
    AddInput("to", 0);
    AddOutput("out", float3{0.0f, 0.0f, 0.0f});
    AddOutput("out_x", 0.0f);
    AddOutput("out_y", 0.0f);
    AddOutput("out_z", 0.0f);
}

const std::string &ColorConvertNode::TypeToken() const {
    static const std::string token = "color_convert";
    return token;
}

void ColorConvertNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                               VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    const Var<float3> input = GetParam<float3>("input", plan, variables, label);
    // These come from the stored inputs and not through GetParam, because they select a template
    // instantiation and must be known before the plan runs.
    const int from = Inputs().at("from").intValue, to = Inputs().at("to").intValue;
    ComputeVariable &out = Output(variables, plan, "out", label);
    const uint32_t result = out.Publish<float3>(plan);
    // Just the pairs 0,1 and 1,0 convert; 1,1 or 2,0, for example, fall through to the copy.
    if (from == 0 && to == 1) plan.Emit<&ConvertStep<Conversion::RgbToHsv>>({input, result});
    else if (from == 1 && to == 0) plan.Emit<&ConvertStep<Conversion::HsvToRgb>>({input, result});
    else plan.Emit<&ConvertStep<Conversion::None>>({input, result});
    const char *channels[] = {"out_x", "out_y", "out_z"};
    for (uint32_t c = 0; c < 3; ++c) {
        if (!OutputLinks().count(channels[c])) continue;
        // The channel step uses the slot of "out" directly instead of obtaining it through
        // GetParam, so the read is noted on the plan here.
        plan.NoteRead(out.value);
        ComputeVariable &channel = Output(variables, plan, channels[c], label);
        // c is passed as a plain number that ChannelStep uses as the component index: 0 for out_x,
        // 2 for out_z.
        plan.Emit<&ChannelStep>({out.value, c, channel.Publish<float>(plan)});
    }
}

} // namespace orvane
