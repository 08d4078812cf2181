/*
 * Shifts a colour in HSV by three random amounts seeded from the object's id hash. Execute
 * evaluates the upstream nodes, resolves the inputs to operands and emits one RandomColorStep,
 * which converts to HSV, draws and applies the offsets, and converts back. The seed holds neither
 * position nor frame, so the draws depend on the id hash alone.
 */
#include "Scene/Internal/RandomColorNode.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Utility/Hsv.h"
#include "Internal/Utility/Random.h"

namespace orvane {

using namespace compute;

namespace {

// Seeds are an integer quantity divided by 2^28: rng_init multiplies by 2^32,
// so 16 times the integer enters its hash.
constexpr float kSeedScale = 268435456.0f;

// Execute fills the operand list in this order; the two must change together.
enum Operand { kGlobals, kInput, kHueMin, kHueMax, kSaturationMin, kSaturationMax, kValueMin, kValueMax, kOut };

void RandomColorStep(const uint32_t *ops, const PlanLane &l) {
    float3 hsv = rgbtohsv(l.Read<float3>(ops[kInput]));
    const uint32_t id = l.Globals(ops[kGlobals]).idHash;
    // The float conversion rounds above 2^24, so ids 16777216 and 16777217 share a seed, and fract
    // wraps at 2^28, whose seed equals that of 0.
    uint32_t state = rng_init(fract(static_cast<float>(id) / kSeedScale));
    // Always hue, saturation, value from one state: an object keeps its triple.
    const float dh = lerp(l.Read<float>(ops[kHueMin]), l.Read<float>(ops[kHueMax]), rng_next(state));
    const float ds = lerp(l.Read<float>(ops[kSaturationMin]), l.Read<float>(ops[kSaturationMax]), rng_next(state));
    const float dv = lerp(l.Read<float>(ops[kValueMin]), l.Read<float>(ops[kValueMax]), rng_next(state));
    // Hue is cyclic, so it wraps and is not clamped: 0.9 + 0.2 gives 0.1.
    hsv.x = fract(hsv.x + dh);
    // Scaling leaves a grey input grey, since its saturation is 0; 0.4 with a draw of 0.5 becomes
    // 0.6.
    hsv.y = clamp(hsv.y * (1.0f + ds), 0.0f, 1.0f);
    hsv.z = clamp(hsv.z + dv, 0.0f, 1.0f);
    l.Store(ops[kOut], hsvtorgb(hsv));
}

const node_registry::AutoRegister randomColorNodeRegistration{
    "random_color", [](const std::string &name) -> ShaderNode * { return new RandomColorNode(name); }};

} // namespace

RandomColorNode::RandomColorNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("input", float3{1.0f, 1.0f, 1.0f});
    // Ranges start at zero width around 0, so no offset applies until one is set.
    for (const char *range : {"hue_min", "hue_max", "saturation_min", "saturation_max", "value_min", "value_max"})
        AddInput(range, 0.0f);
    AddOutput("out", float3{1.0f, 1.0f, 1.0f});
}

const std::string &RandomColorNode::TypeToken() const {
    static const std::string token = "random_color";
    return token;
}

void RandomColorNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                              VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    const auto f = [&](const char *name) { return uint32_t{GetParam<float>(name, plan, variables, label)}; };
    const uint32_t input = GetParam<float3>("input", plan, variables, label);
    const uint32_t hueMin = f("hue_min"), hueMax = f("hue_max");
    const uint32_t saturationMin = f("saturation_min"), saturationMax = f("saturation_max");
    const uint32_t valueMin = f("value_min"), valueMax = f("value_max");
    ComputeVariable &out = Output(variables, plan, "out", label);
    plan.Emit<&RandomColorStep>({sg, input, hueMin, hueMax, saturationMin, saturationMax, valueMin, valueMax,
                                 out.Publish<float3>(plan)});
}

} // namespace orvane
