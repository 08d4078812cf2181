// The "remap" node through its plans on a grid of shading points, against
// the range mapping, gamma curve, smoothstep and clamp written out here,
// and the division by zero of equal input bounds that hosts rely on.

#include "Scene/Internal/PatternNodeTestSupport.h"

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

// Recomputes the node's mapping in plain C++ and compares it with what the built plans return. One
// Settings value feeds both sides: Configure writes it onto a node, Remapped evaluates it for a
// single component. The grid test links the shading position into "in" and compares point by
// point, while the pinned test stores constants whose results can be worked out by hand. In both,
// the parameter block is reset first, then the node is configured, and the plan is built and run
// last.
struct Settings {
    float inMin = 0.0f, inMax = 1.0f, outMin = 0.0f, outMax = 1.0f;
    float3 gamma{1.0f};
    int smooth = 0, clamp = 0;
};

// Works on one component, so gamma comes in separately from the settings. The input bounds are
// sorted first: with bounds 2 and -1, an input of 0.5 gives (0.5 + 1) / 3 = 0.5, the same as with
// -1 and 2.
float Remapped(float in, float gamma, const Settings &s) {
    const float lo = std::min(s.inMin, s.inMax), hi = std::max(s.inMin, s.inMax);
    float x;
    if (s.smooth == 1) {
        const float t = std::clamp((in - lo) / (hi - lo), 0.0f, 1.0f);
        x = t * t * (3.0f - 2.0f * t);
    } else {
        x = (in - lo) / (hi - lo);
        // Keeps zero and negative x away from pow under a positive gamma, where a fractional
        // exponent would give NaN. A gamma of 0 also ends here, before 1 / gamma, and a positive x
        // with a negative gamma stays linear: 0.4 at gamma -1 remains 0.4.
        if (x * gamma <= 0.0f) x = std::max(0.0f, x);
        else if (gamma != 1.0f) x = std::pow(x, 1.0f / gamma);
    }
    float out = s.outMin + x * (s.outMax - s.outMin);
    // The output bounds are used in the order given, unlike the sorted input bounds, and the upper
    // one is applied last.
    if (s.clamp == 1) out = std::min(std::max(out, s.outMin), s.outMax);
    return out;
}

void Configure(GraphNode &node, const Settings &s) {
    node.SetValue("input_min", s.inMin, false);
    node.SetValue("input_max", s.inMax, false);
    node.SetValue("output_min", s.outMin, false);
    node.SetValue("output_max", s.outMax, false);
    node.SetValue("gamma", s.gamma, false);
    node.SetValue("smoothstep", s.smooth, false);
    node.SetValue("doclamp", s.clamp, false);
    // Declared, read by nothing.
    node.SetValue("contrast", 3.0f, false);
    node.SetValue("pivot", 0.1f, false);
    node.SetValue("bias", 0.9f, false);
    node.SetValue("gain", 0.2f, false);
}

class RemapNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(RemapNodeTest);

TEST_P(RemapNodeTest, MapsOnAGrid) {
    // Starts from the default settings and applies one edit, so a case spells out just what
    // differs from the defaults.
    const auto with = [](auto edit) {
        Settings s;
        edit(s);
        return s;
    };
    struct Case {
        const char *what;
        Settings settings;
    } cases[] = {
        {"the defaults: max(in, 0)", Settings{}},
        {"gamma per component", with([](Settings &s) { s.gamma = float3{2.0f, 0.5f, -1.0f}; })},
        {"ranges", with([](Settings &s) { s.inMin = -1.0f, s.inMax = 2.0f, s.outMin = 0.2f, s.outMax = 0.6f; })},
        {"input bounds in either order", with([](Settings &s) { s.inMin = 2.0f, s.inMax = -1.0f; })},
        {"output bounds inverted", with([](Settings &s) { s.outMin = 1.0f, s.outMax = 0.0f; })},
        {"smoothstep ignores gamma", with([](Settings &s) { s.smooth = 1, s.gamma = float3{3.0f}, s.inMin = -0.5f; })},
        {"clamped", with([](Settings &s) { s.clamp = 1, s.inMin = -0.2f, s.inMax = 0.4f, s.outMin = 0.2f, s.outMax = 0.8f; })},
        {"2 is not 1: no smoothstep, no clamp", with([](Settings &s) { s.smooth = 2, s.clamp = 2, s.inMax = 0.3f; })},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        Configure(g.Add("remap", "r"), c.settings);
        g.LinkGlobal("r", "in", test::kSourcePosition);
        const ShaderPlan plan = g.Plan("r");
        ASSERT_TRUE(plan.Valid());
        for (int i = 0; i < test::kGridPoints; ++i) {
            const ShaderGlobals sg = test::GridPoint(i);
            float3 expected;
            // The three channels share ranges and switches but take their own gamma, which is how
            // one case covers 2, 0.5 and -1 together.
            for (int k = 0; k < 3; ++k) expected[k] = Remapped(sg.position[k], c.settings.gamma[k], c.settings);
            ASSERT_TRUE(SameColor(test::RunPlan(plan, sg), expected)) << "point " << i;
        }
    }
}

TEST_P(RemapNodeTest, PinnedValues) {
    const auto run = [](const Settings &s, float3 in) {
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &node = g.Add("remap", "r");
        Configure(node, s);
        node.SetValue("in", in, false);
        return test::RunPlan(g.Plan("r"), ShaderGlobals{});
    };
    Settings gamma2;
    gamma2.gamma = float3{2.0f};
    EXPECT_NEAR(run(gamma2, float3{0.25f}).x, 0.5f, 1e-6f);
    // Equal input bounds divide by zero: above +inf, below -inf (which the
    // gamma step turns into 0), at the bound NaN.
    Settings equal;
    equal.inMin = equal.inMax = 0.5f;
    // Output bounds of 0 and 1 hand x on unscaled, so the infinity and the NaN arrive in the
    // result as they are.
    const float4 r = run(equal, float3{0.7f, 0.2f, 0.5f});
    EXPECT_TRUE(std::isinf(r.x) && r.x > 0.0f) << r.x;
    EXPECT_EQ(r.y, 0.0f);
    EXPECT_TRUE(std::isnan(r.z)) << r.z;
    Settings clamped;
    clamped.clamp = 1, clamped.outMin = 0.2f, clamped.outMax = 0.8f;
    // 50 maps to 0.2 + 50 * 0.6 = 30.2 and is cut to 0.8. By the reference formula -50 already
    // becomes 0 in the gamma step and lands on 0.2, and 0.5 maps to itself.
    EXPECT_TRUE(SameColor(run(clamped, float3{50.0f, -50.0f, 0.5f}), float3{0.8f, 0.2f, 0.5f}));
}

} // namespace
} // namespace orvane
