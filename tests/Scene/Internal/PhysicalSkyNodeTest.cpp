// The "physical_sky" node: golden values of the zenith and the sun's
// centre with the defaults, the horizon fade, the sun disc's edge and
// size, the clamps and switches.

#include "Scene/Internal/PhysicalSkyNode.h"
#include "Scene/Internal/PatternNodeTestSupport.h"

#include <cmath>

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

class PhysicalSkyNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(PhysicalSkyNodeTest);

// The radiance seen looking along `view`.
float4 Sky(PatternGraph &g, float3 view) {
    ShaderGlobals sg;
    sg.rayDirection = -compute::normalize(view);
    return test::RunPlan(g.Plan("s"), sg);
}

void ExpectRelative(const float4 &r, float3 expected, float tolerance) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(r[c] / expected[c], 1.0f, tolerance) << "channel " << c;
}

TEST_P(PhysicalSkyNodeTest, GoldenValues) {
    PatternGraph g;
    g.Add("physical_sky", "s");
    // v straight up: the sky only (the sun sits at 45 degrees).
    ExpectRelative(Sky(g, float3{0, 1, 0}), float3{7.63f, 10.70f, 14.19f}, 2e-3f);
    // At the sun's centre (0.7071, 0.7071, 0): the disc dominates.
    ExpectRelative(Sky(g, float3{1, 1, 0}), float3{8.74e7f, 9.24e7f, 9.89e7f}, 2e-2f);
}

TEST_P(PhysicalSkyNodeTest, HorizonSunAndSwitches) {
    const float3 zenith{0, 1, 0}, sun{1, 1, 0};
    {
        PatternGraph g;
        g.Add("physical_sky", "s");
        EXPECT_TRUE(SameColor(Sky(g, float3{0, -1, 0.2f}), float3{0.0f})) << "below the horizon";
        const float4 low = Sky(g, float3{0, 0.025f, 1}), high = Sky(g, float3{0, 0.05f, 1});
        // Between cos 0 and 0.05 the sky fades in linearly: half way there,
        // close to half the radiance (the sky itself changes little).
        EXPECT_NEAR(low.x / high.x, 0.5f, 0.05f);
        // The disc's limb is darker than its centre, its outside has no sun.
        const float r = 0.51f * 0.5f * 0.0174532924f;
        const float a = 0.78539816f + 0.9f * r, b = 0.78539816f + 1.1f * r;
        const float4 centre = Sky(g, sun), limb = Sky(g, float3{std::cos(a), std::sin(a), 0});
        const float4 outside = Sky(g, float3{std::cos(b), std::sin(b), 0});
        EXPECT_LT(limb.x, centre.x);
        EXPECT_GT(limb.x, 0.3f * centre.x);
        EXPECT_LT(outside.x, 1e3f) << "only the sky";
    }
    struct Case {
        const char *what, *param;
        float value;
        int sunSwitch, skySwitch;
        float3 view;
        bool zero; // else: no sun seen
    } cases[] = {
        {"no sun disc of size 0", "sun_size", 0.0f, 1, 1, sun, false},
        {"both switches off", "intensity", 1.0f, 0, 0, zenith, true},
        {"sky off, no sun in view", "intensity", 1.0f, 1, 0, zenith, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &s = g.Add("physical_sky", "s");
        s.SetValue(c.param, c.value, false);
        s.SetValue("enable_sun", c.sunSwitch, false);
        s.SetValue("enable_sky", c.skySwitch, false);
        const float4 r = Sky(g, c.view);
        if (c.zero) EXPECT_TRUE(SameColor(r, float3{0.0f}));
        else EXPECT_LT(r.x, 1e3f);
    }
    // Turbidity is clamped to [1, 10]; the sun's own direction may replace
    // the angles; the intensity scales everything.
    const auto value = [&](const char *param, auto v, float3 view, bool degrees = true) {
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &s = g.Add("physical_sky", "s");
        s.SetValue(param, v, false);
        s.SetValue("use_degrees", degrees ? 1 : 0, false);
        return Sky(g, view);
    };
    EXPECT_TRUE(SameColor(value("turbidity", 15.0f, zenith), value("turbidity", 10.0f, zenith).xyz()));
    EXPECT_TRUE(SameColor(value("sun_direction", float3{1, 1, 0}, zenith, false),
                          value("elevation", 45.0f, zenith).xyz(), 1e-4f));
    EXPECT_TRUE(SameColor(value("intensity", 2.0f, zenith), 2.0f * value("intensity", 1.0f, zenith).xyz()));
    EXPECT_TRUE(SameColor(value("elevation", 80.0f, sun, false), value("elevation", 10.0f, sun, false).xyz()))
        << "angles ignored without degrees";
}

} // namespace
} // namespace orvane
