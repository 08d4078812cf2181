/*
 * Corrects a colour with one of three formula sets that take similar parameters but apply them in
 * different orders and units. Execute selects the set and its variant from stored inputs, fills an
 * operand array laid out by Operand and emits one CorrectStep instantiation. That step loads the
 * operands and calls aiCC, mCC or maxCC, which do the arithmetic and can also be called on their
 * own.
 */
#include "Scene/Internal/ColorCorrectionNode.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Utility/Hsv.h"

#include <cmath>

namespace orvane {

using namespace compute;

namespace {

// The contrast constant of the "max" set (close to, but not, 259 / 255).
constexpr float kMaxContrastK = 1.0157f;

// fract wraps the hue into one turn: 0.9 shifted by 0.25 gives 0.15. The saturation is scaled
// without a clamp.
inline float3 ShiftHueScaleSaturation(const float3 &c, float hueTurns, float saturationFactor) {
    float3 hsv = rgbtohsv(c);
    hsv.x = fract(hsv.x + hueTurns);
    hsv.y = hsv.y * saturationFactor;
    return hsvtorgb(hsv);
}

// Shared layout of the operand array; kOperands must stay last, as it sizes the array in Execute.
enum Operand { kIn, kGamma, kHueShift, kSaturation, kContrast, kPivot, kExposure, kGain, kExtra, kMask, kOut, kOperands };

// ops: the Operand order; kExtra is "add" ("ai", "maya") or "brightness"
// ("max", a float), kMask is "mask" ("ai" only).
template <int Set, bool Flag>
void CorrectStep(const uint32_t *ops, const PlanLane &l) {
    // The slots read up to the gain are common to the three sets, so Execute must fill them in
    // every mode, even where a formula ignores the value.
    float3 c = l.Read<float3>(ops[kIn]);
    const float gamma = l.Read<float>(ops[kGamma]), hue = l.Read<float>(ops[kHueShift]),
                saturation = l.Read<float>(ops[kSaturation]), contrast = l.Read<float>(ops[kContrast]),
                pivot = l.Read<float>(ops[kPivot]), exposure = l.Read<float>(ops[kExposure]);
    const float3 gain = l.Read<float3>(ops[kGain]);
    if constexpr (Set == 0) { // "ai"; Flag: invert first
        // Inputs above 1 would turn negative here; the floor at 0 keeps them valid for the power
        // that follows in aiCC.
        if constexpr (Flag) c = max(float3{1.0f} - c, 0.0f);
        c = aiCC(c, gamma, hue, saturation, contrast, pivot, exposure, gain, l.Read<float3>(ops[kExtra]),
                 l.Read<float>(ops[kMask]));
    } else if constexpr (Set == 1) { // "maya"
        c = mCC(c, gamma, hue, saturation, contrast, pivot, exposure, gain, l.Read<float3>(ops[kExtra]));
    } else { // "max"; Flag: the gamma variant
        c = maxCC(c, gamma, hue, saturation, contrast, pivot, exposure, gain, float3{l.Read<float>(ops[kExtra])},
                  Flag);
    }
    l.Store(ops[kOut], c);
}

const node_registry::AutoRegister colorCorrectionNodeRegistration{
    "color_correct", [](const std::string &name) -> ShaderNode * { return new ColorCorrectionNode(name); }};

} // namespace

// Gamma comes first here, while mCC applies it after the contrast, so equal parameters generally
// give different colours in the two sets.
float3 aiCC(float3 c, float gamma, float hueShift, float saturation, float contrast, float pivot, float exposure,
            float3 gain, float3 add, float mask) noexcept {
    float3 k = pow(c, float3{1.0f / gamma});
    k = ShiftHueScaleSaturation(k, hueShift, saturation);
    // Contrast scales the distance from the pivot: 0.7 around 0.5 with contrast 2 becomes 0.9, and
    // the pivot itself stays put.
    k = (k - pivot) * contrast + pivot;
    // Exposure counts in stops: 1 doubles the colour, -1 halves it.
    k = k * std::exp2(exposure);
    k = k * gain;
    k = k + add;
    // The blend base is the colour as passed in. When CorrectStep inverted it beforehand, a mask
    // of 0 yields the inverted colour, not the node's input.
    return lerp(c, k, float3{mask});
}

float3 mCC(float3 c, float gamma, float hueShift, float saturation, float contrast, float pivot, float exposure,
           float3 gain, float3 add) noexcept {
    // Degrees become turns, so 90 shifts the hue by 0.25.
    c = ShiftHueScaleSaturation(c, hueShift / 360.0f, saturation);
    c = (c - pivot) * contrast + pivot;
    c = pow(c, float3{1.0f / gamma});
    c = c * std::exp2(exposure);
    c = c * gain;
    return c + add;
}

// The two unnamed parameters are pivot and exposure, accepted but unused in this set.
float3 maxCC(float3 c, float gamma, float hueShift, float saturation, float contrast, float, float, float3 gain,
             float3 brightness, bool gammaVariant) noexcept {
    // Saturation is an offset here: 0 keeps it, -1 removes it and 1 doubles it, whereas the other
    // sets use it as the factor itself.
    c = ShiftHueScaleSaturation(c, hueShift, 1.0f + saturation);
    // Returns before brightness, contrast and both clamps, so this variant can exceed 1. Gain has
    // an effect in this branch alone.
    if (gammaVariant) return pow(c, float3{1.0f / gamma}) * gain;
    c = clamp(c + brightness, 0.0f, 1.0f);
    // The "max" defaults (contrast 1) give F of about 129.39: the formula is
    // the hosts', kept as it is.
    const float F = (kMaxContrastK * (contrast + 1.0f)) / (1.0f * (kMaxContrastK - contrast));
    // Contrast 0 gives F = 1 and leaves the colour as it is. At contrast 1 the curve is nearly a
    // threshold at 0.5: 0.499 becomes about 0.37, and 0.51 is already clamped to 1.
    return clamp(F * (c - 0.5f) + 0.5f, 0.0f, 1.0f);
}

ColorCorrectionNode::ColorCorrectionNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("in", float3{1.0f, 1.0f, 1.0f});
    AddInput("hueShift", 0.0f);
    AddInput("saturation", 1.0f);
    AddInput("value", 1.0f);
    AddInput("gammaMode", 0);
    AddInput("brightness", 0.0f);
    AddInput("add", float3{0.0f, 0.0f, 0.0f});
    AddInput("contrast", 1.0f);
    AddInput("pivot", 0.5f);
    AddInput("exposure", 0.0f);
    AddInput("gain", float3{1.0f, 1.0f, 1.0f});
    AddInput("gamma", 1.0f);
    AddInput("blend", 1.0f);
    // Execute tests for exactly 1, so the default 3 means no inversion.
    AddInput("invert", 3);
    AddInput("mode", "max");
    AddInput("mask", 1.0f);
    AddOutput("out", float3{0.0f, 0.0f, 0.0f});
    AddOutput("out_x", 0.0f);
    AddOutput("out_y", 0.0f);
    AddOutput("out_z", 0.0f);
}

const std::string &ColorCorrectionNode::TypeToken() const {
    static const std::string token = "color_correct";
    return token;
}

void ColorCorrectionNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                                  VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    // kMask keeps its 0 outside "ai", where CorrectStep does not read it.
    std::vector<uint32_t> ops(kOperands, 0u);
    ops[kIn] = GetParam<float3>("in", plan, variables, label);
    const bool gammaVariant = Inputs().at("gammaMode").intValue > 0;
    const std::string &mode = Inputs().at("mode").stringValue;
    const auto read = [&](Operand slot, const char *name) { ops[slot] = GetParam<float>(name, plan, variables, label); };
    // Each branch reads in its own order: the order fixes the slots.
    StepFunction step;
    if (mode == "max") {
        // The slot holds one float in this mode and a float3 in the other two; CorrectStep reads
        // the matching type by its Set argument, so slot type and step must be chosen in the same
        // branch.
        read(kExtra, "brightness");
        ops[kGain] = GetParam<float3>("gain", plan, variables, label);
        step = gammaVariant ? &PlanBuilder::ForLanes<&CorrectStep<2, true>> : &PlanBuilder::ForLanes<&CorrectStep<2, false>>;
    } else if (mode == "ai") {
        read(kMask, "mask");
        ops[kExtra] = GetParam<float3>("add", plan, variables, label);
        ops[kGain] = GetParam<float3>("gain", plan, variables, label);
        step = Inputs().at("invert").intValue == 1 ? &PlanBuilder::ForLanes<&CorrectStep<0, true>>
                                                   : &PlanBuilder::ForLanes<&CorrectStep<0, false>>;
    } else {
        ops[kExtra] = GetParam<float3>("add", plan, variables, label);
        ops[kGain] = GetParam<float3>("gain", plan, variables, label);
        step = &PlanBuilder::ForLanes<&CorrectStep<1, false>>;
    }
    // Common to the three modes and read after the mode's own inputs; moving these lines above the
    // branches would change the slot order.
    read(kExposure, "exposure");
    read(kPivot, "pivot");
    read(kContrast, "contrast");
    read(kSaturation, "saturation");
    read(kHueShift, "hueShift");
    read(kGamma, "gamma");
    ComputeVariable &out = Output(variables, plan, "out", label);
    ops[kOut] = out.Publish<float3>(plan);
    plan.Emit(step, ops);
}

} // namespace orvane
