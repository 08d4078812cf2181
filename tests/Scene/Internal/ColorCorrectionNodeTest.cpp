// The "color_correct" node through its plans on a grid of shading points,
// against the three formula sets written out here, and the values the
// hosts' materials rely on ("max" defaults with F of about 129.39).

#include "Scene/Internal/PatternNodeTestSupport.h"

#include "Internal/Utility/Hsv.h"

#include <cmath>

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

// Holds one set of node settings that feeds both sides of a comparison: Apply stores it on the
// node and Corrected computes the expected colour from it. The mode string picks one of three
// formulas, and any string other than "max" and "ai" falls through to the last. The grid test
// compares the two sides over many points, while KnownColors checks single colours against literal
// numbers, independent of Corrected.
struct Controls {
    std::string mode = "max";
    int gammaMode = 0, invert = 3;
    float hueShift = 0.0f, saturation = 1.0f, contrast = 1.0f, pivot = 0.5f, exposure = 0.0f, gamma = 1.0f;
    float brightness = 0.0f, mask = 1.0f;
    float3 gain{1.0f}, add{0.0f};
};

float3 Pow(float3 c, float e) { return float3{std::pow(c.x, e), std::pow(c.y, e), std::pow(c.z, e)}; }
float3 Clamp01(float3 c) { return compute::clamp(c, 0.0f, 1.0f); }
// Hue is counted in full turns, and subtracting the floor wraps it into one turn in either
// direction: 1.2 becomes 0.2 and -0.25 becomes 0.75. The saturation is scaled without a clamp.
float3 HueSaturation(float3 c, float turns, float factor) {
    float3 hsv = rgbtohsv(c);
    const float h = hsv.x + turns;
    hsv.x = h - std::floor(h);
    hsv.y *= factor;
    return hsvtorgb(hsv);
}

// The order of steps differs per mode and is part of what is checked, so these formulas can't
// share one sequence.
float3 Corrected(float3 c, const Controls &k) {
    if (k.mode == "max") {
        // Here saturation is an offset from 1: 0 is neutral, -0.5 halves it and the default 1
        // doubles it. The other two modes pass it as a plain factor, neutral at 1.
        c = HueSaturation(c, k.hueShift, 1.0f + k.saturation);
        // The gamma variant returns early, so brightness, contrast and both clamps don't apply to
        // it. It is also the one path in this mode that uses gain.
        if (k.gammaMode > 0) return Pow(c, 1.0f / k.gamma) * k.gain;
        // Brightness is clamped before contrast sees it: 0.9 + 0.15 goes on as 1, not 1.05.
        c = Clamp01(c + k.brightness);
        // Contrast 0 gives F = 1 and -1 gives 0. F grows steeply towards the pole at 1.0157, so a
        // contrast of 1 is already close to a hard threshold around 0.5.
        const float F = 1.0157f * (k.contrast + 1.0f) / (1.0157f - k.contrast);
        return Clamp01(F * (c - 0.5f) + 0.5f);
    }
    if (k.mode == "ai") {
        // Only the value 1 inverts; the default 3 leaves the colour alone. The max keeps inputs
        // above 1 from going negative before the power below.
        if (k.invert == 1) c = compute::max(float3{1.0f} - c, 0.0f);
        float3 d = Pow(c, 1.0f / k.gamma);
        d = HueSaturation(d, k.hueShift, k.saturation);
        d = ((d - k.pivot) * k.contrast + k.pivot) * std::exp2(k.exposure) * k.gain + k.add;
        // The blend starts from c after the inversion, so mask 0 gives the inverted input, not the
        // original one.
        return c + k.mask * (d - c);
    }
    // The hue shift is in degrees here, so 90 is a quarter turn. The mode comparison is
    // case-sensitive, which is why "MAX" and the empty string arrive here.
    c = HueSaturation(c, k.hueShift / 360.0f, k.saturation);
    c = (c - k.pivot) * k.contrast + k.pivot;
    // Gamma comes after contrast here, whereas "ai" applies it before. A contrast of 1.2 around
    // 0.5 takes 0 to -0.1, which pow returns unchanged at gamma 1; a fractional exponent would
    // give NaN.
    return Pow(c, 1.0f / k.gamma) * std::exp2(k.exposure) * k.gain + k.add;
}

// Stores every control, even those the mode ignores, so a case rests on the defaults in Controls
// and not on the node's own. A field added to Controls has to be stored here too.
void Apply(GraphNode &node, const Controls &k) {
    node.SetValue("mode", k.mode, false);
    node.SetValue("gammaMode", k.gammaMode, false);
    node.SetValue("invert", k.invert, false);
    node.SetValue("hueShift", k.hueShift, false);
    node.SetValue("saturation", k.saturation, false);
    node.SetValue("contrast", k.contrast, false);
    node.SetValue("pivot", k.pivot, false);
    node.SetValue("exposure", k.exposure, false);
    node.SetValue("gamma", k.gamma, false);
    node.SetValue("brightness", k.brightness, false);
    node.SetValue("mask", k.mask, false);
    node.SetValue("gain", k.gain, false);
    node.SetValue("add", k.add, false);
}

class ColorCorrectionNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(ColorCorrectionNodeTest);

TEST_P(ColorCorrectionNodeTest, FormulaSetsOnAGrid) {
    // Starts from the default Controls and applies the edit, so each case names just the settings
    // that differ.
    const auto with = [](auto edit) {
        Controls k;
        edit(k);
        return k;
    };
    struct Case {
        const char *what;
        Controls controls;
    } cases[] = {
        {"max at its defaults", Controls{}},
        {"max, neutral", with([](Controls &k) { k.saturation = 0.0f, k.contrast = 0.0f; })},
        {"max, brightness on every channel",
         with([](Controls &k) { k.saturation = -0.5f, k.contrast = 0.3f, k.brightness = 0.15f, k.hueShift = 0.2f; })},
        {"max, gamma variant",
         with([](Controls &k) { k.gammaMode = 1, k.gamma = 2.0f, k.gain = float3{0.5f, 1.0f, 2.0f}, k.saturation = 0.2f; })},
        {"ai, neutral", with([](Controls &k) { k.mode = "ai"; })},
        {"ai, everything",
         with([](Controls &k) {
             k.mode = "ai", k.hueShift = 0.3f, k.saturation = 0.7f, k.contrast = 1.4f, k.pivot = 0.4f, k.exposure = 0.5f,
             k.gamma = 1.8f, k.gain = float3{1.0f, 0.8f, 1.2f}, k.add = float3{0.05f, 0.0f, -0.1f}, k.mask = 0.6f;
         })},
        {"ai, inverted first", with([](Controls &k) { k.mode = "ai", k.invert = 1, k.exposure = 1.0f; })},
        {"maya, everything",
         with([](Controls &k) {
             k.mode = "maya", k.hueShift = 90.0f, k.saturation = 1.3f, k.contrast = 0.8f, k.pivot = 0.6f,
             k.exposure = -0.5f, k.gamma = 0.7f, k.gain = float3{1.1f}, k.add = float3{0.0f, 0.1f, 0.0f};
         })},
        {"MAX is the maya set", with([](Controls &k) { k.mode = "MAX", k.hueShift = 45.0f, k.contrast = 1.2f; })},
        {"the empty mode is the maya set", with([](Controls &k) { k.mode = "", k.saturation = 0.5f; })},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        Apply(g.Add("color_correct", "cc"), c.controls);
        g.LinkUnitColor("cc", "in");
        const ShaderPlan plan = g.Plan("cc");
        ASSERT_TRUE(plan.Valid());
        for (int i = 0; i < test::kGridPoints; ++i) {
            const ShaderGlobals sg = test::GridPoint(i);
            // The tolerance leaves room for the "max" contrast, which magnifies rounding
            // differences about 129 times: 1e-7 grows to about 1.3e-5.
            ASSERT_TRUE(SameColor(test::RunPlan(plan, sg), Corrected(test::UnitColor(sg), c.controls), 1e-4f))
                << "point " << i;
        }
    }
}

// Single colours the hosts' materials rely on.
TEST_P(ColorCorrectionNodeTest, KnownColors) {
    // The colour is stored on the node instead of linked, so default globals are enough. The
    // fourth component is dropped, and callers add a 0 for SameColor.
    const auto run = [](const Controls &k, float3 in) {
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &node = g.Add("color_correct", "cc");
        Apply(node, k);
        node.SetValue("in", in, false);
        const float4 r = test::RunPlan(g.Plan("cc"), ShaderGlobals{});
        return float3{r.x, r.y, r.z};
    };
    // "max" at its defaults doubles the saturation and multiplies the
    // distance from 0.5 by F = 2.0314 / 0.0157, about 129.39.
    const float3 grey{0.5f, 0.5f, 0.5f};
    // Grey has no saturation to double, so contrast alone acts: 0.5 + 129.39 * 0.002 is about
    // 0.759. An offset above roughly 0.0039 would hit the clamp and hide the factor.
    const float3 nearGrey = run(Controls{}, float3{0.502f});
    EXPECT_NEAR(nearGrey.x, 0.5f + 129.388535f * 0.002f, 2e-3f);
    EXPECT_TRUE(SameColor(float4{run(Controls{}, grey), 0.0f}, grey));
    Controls flat;
    flat.contrast = -1.0f; // F = 0
    EXPECT_TRUE(SameColor(float4{run(flat, float3{0.1f, 0.9f, 0.3f}), 0.0f}, grey));
    Controls half;
    half.contrast = 0.5f, half.saturation = 0.0f; // F = 1.52355 / 0.5157, about 2.9543
    // The distance 0.1 from the middle grows to about 0.295, giving roughly 0.795, still inside
    // the clamp.
    EXPECT_NEAR(run(half, float3{0.6f}).x, 0.5f + 2.9543f * 0.1f, 1e-4f);
    Controls ai;
    // With mask 0 the inversion alone remains: 0.2 becomes 0.8, and 1.5 becomes -0.5, which is
    // raised to 0.
    ai.mode = "ai", ai.invert = 1, ai.mask = 0.0f;
    EXPECT_TRUE(SameColor(float4{run(ai, float3{0.2f, 0.5f, 1.5f}), 0.0f}, float3{0.8f, 0.5f, 0.0f}));
    Controls turn;
    // 360 degrees is one whole turn, which the wrap takes back to the starting hue.
    turn.mode = "maya", turn.hueShift = 360.0f;
    EXPECT_TRUE(SameColor(float4{run(turn, float3{0.2f, 0.5f, 0.9f}), 0.0f}, float3{0.2f, 0.5f, 0.9f}, 1e-5f));
}

} // namespace
} // namespace orvane
