// The "fall_off" node: the facing ratio, its linear-angle form, bias and
// gain, the colour blend with linked colours and amounts, inversion.

#include "Scene/Internal/FalloffNode.h"
#include "Scene/Internal/PatternNodeTestSupport.h"

#include <cmath>
#include <limits>
#include <utility>

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

class FalloffNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(FalloffNodeTest);

// The view at `degrees` from a normal along z.
ShaderGlobals Viewed(float degrees) {
    ShaderGlobals sg;
    sg.normal = float3{0.0f, 0.0f, 1.0f};
    const float a = degrees * 3.14159265f / 180.0f;
    sg.rayDirection = -float3{std::sin(a), 0.0f, std::cos(a)};
    return sg;
}

TEST_P(FalloffNodeTest, FacingRatio) {
    struct Case {
        const char *what;
        float degrees, bias, gain;
        int linear, invert;
        float expected;
    } cases[] = {
        {"facing", 0, 0.5f, 0.5f, 0, 0, 1.0f},
        {"60 degrees", 60, 0.5f, 0.5f, 0, 0, 0.5f},
        {"grazing", 90, 0.5f, 0.5f, 0, 0, 0.0f},
        {"back-facing", 120, 0.5f, 0.5f, 0, 0, 0.0f},
        {"linear angle", 60, 0.5f, 0.5f, 1, 0, 1.0f / 3.0f},
        {"linear only at 1", 60, 0.5f, 0.5f, 2, 0, 0.5f},
        // Bias 0.25 at 0.5: 0.5 / ((4 - 2) 0.5 + 1).
        {"bias", 60, 0.25f, 0.5f, 0, 0, 0.25f},
        {"gain keeps 0.5", 60, 0.5f, 0.8f, 0, 0, 0.5f},
        {"inverted", 60, 0.25f, 0.5f, 0, 1, 0.75f},
        {"invert only at 1", 60, 0.5f, 0.5f, 0, -1, 0.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &f = g.Add("fall_off", "f");
        f.SetValue("bias", c.bias, false);
        f.SetValue("gain", c.gain, false);
        f.SetValue("linear", c.linear, false);
        f.SetValue("invert", c.invert, false);
        const float4 r = test::RunPlan(g.Plan("f"), Viewed(c.degrees));
        EXPECT_NEAR(r.x, c.expected, 1e-5f);
        EXPECT_EQ(r.w, r.x) << "a float output";
    }
}

// Bias and gain at the ends of [0, 1] divide by zero in the curves; the
// node keeps them just inside, so every angle, the facing and the grazing
// one included, gives a finite ratio in [0, 1] near the curves' limits.
TEST_P(FalloffNodeTest, BiasAndGainAtTheirEndsStayFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *what;
        float bias, gain;
        float facing, middle, grazing; // at 0, 45 and 90 degrees
    } cases[] = {
        // b -> 0: the curve falls to 0 below a ratio of 1.
        {"bias 0", 0.0f, 0.5f, 1.0f, 0.0f, 0.0f},
        // b -> 1: the curve rises to 1 above a ratio of 0.
        {"bias 1", 1.0f, 0.5f, 1.0f, 1.0f, 0.0f},
        // g -> 1: 0.5 everywhere but the ends; g -> 0: a step at 0.5.
        {"gain 1", 0.5f, 1.0f, 1.0f, 0.5f, 0.0f},
        {"gain 0", 0.5f, 0.0f, 1.0f, 1.0f, 0.0f},
        {"both at their ends", 0.0f, 1.0f, 1.0f, 0.0f, 0.0f},
        {"NaN reads as the identity", nan, nan, 1.0f, 0.70710678f, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &[degrees, expected] : {std::pair{0.0f, c.facing}, {45.0f, c.middle}, {90.0f, c.grazing}}) {
            ShaderNode::ResetParameterBlock();
            PatternGraph g;
            GraphNode &f = g.Add("fall_off", "f");
            f.SetValue("bias", c.bias, false);
            f.SetValue("gain", c.gain, false);
            const float4 r = test::RunPlan(g.Plan("f"), Viewed(degrees));
            ASSERT_TRUE(std::isfinite(r.x)) << degrees << " degrees";
            EXPECT_GE(r.x, 0.0f);
            EXPECT_LE(r.x, 1.0f);
            EXPECT_NEAR(r.x, expected, 1e-3f) << degrees << " degrees";
        }
    }
}

TEST_P(FalloffNodeTest, ColourBlend) {
    const float3 up{0.2f, 0.4f, 0.6f};
    struct Case {
        const char *what;
        bool link;
        float amount, degrees;
        int invert;
        float3 expected;
    } cases[] = {
        {"defaults, facing", false, 1, 0, 0, {0, 0, 0}},
        {"defaults, silhouette", false, 1, 90, 0, {1, 1, 1}},
        {"60 degrees", false, 1, 60, 0, {0.5f, 0.5f, 0.5f}},
        {"inverted", false, 1, 0, 1, {1, 1, 1}},
        {"unlinked ignores the amount", false, 0.3f, 0, 0, {0, 0, 0}},
        {"linked, amount 1", true, 1, 0, 0, up},
        {"linked, amount 0", true, 0, 0, 0, {0, 0, 0}},
        {"linked, amount 0.5", true, 0.5f, 0, 0, 0.5f * up},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &f = g.Add("fall_off", "f");
        f.SetValue("mode", 0, false);
        f.SetValue("x_amount", c.amount, false);
        f.SetValue("invert", c.invert, false);
        if (c.link) g.LinkConstant<float3>("f", "X", float4{up, 0.0f});
        EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("f"), Viewed(c.degrees)), c.expected, 1e-5f));
    }
    PatternGraph g;
    g.Add("fall_off", "f").SetValue("mode", 2, false);
    EXPECT_FALSE(g.Plan("f").Valid()) << "other modes publish nothing";
}

} // namespace
} // namespace orvane
