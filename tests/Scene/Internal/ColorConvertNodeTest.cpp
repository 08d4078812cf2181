// The "color_convert" node through its plans on a grid of shading points:
// RGB to HSV and back, no conversion publishing the input, the round trip,
// and channel outputs published only when connected.

#include "Scene/Internal/PatternNodeTestSupport.h"

#include "Internal/Utility/Hsv.h"

#include <functional>

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

class ColorConvertNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(ColorConvertNodeTest);

TEST_P(ColorConvertNodeTest, ConvertsOrPassesTheColor) {
    using Expected = std::function<float3(float3)>;
    const Expected same = [](float3 c) { return c; };
    struct Case {
        int from, to;
        Expected expected;
    } cases[] = {
        {0, 1, [](float3 c) { return rgbtohsv(c); }},
        {1, 0, [](float3 c) { return hsvtorgb(c); }},
        // No conversion selected: the input as it is.
        {0, 0, same},
        {1, 1, same},
        {2, 0, same},
        {-1, 1, same},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " to " << c.to);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &node = g.Add("color_convert", "cc");
        node.SetValue("from", c.from, false);
        node.SetValue("to", c.to, false);
        g.LinkUnitColor("cc", "input");
        // Every channel connected: each carries its channel of "out".
        for (const char *channel : {"out_x", "out_y", "out_z"}) {
            const std::string reader = std::string{"read_"} + channel;
            g.Add("constant_value", reader);
            g.Connect(reader, "in", "cc", channel);
        }
        const ShaderPlan out = g.Plan("cc");
        const ShaderPlan x = g.Plan("cc", "out_x"), y = g.Plan("cc", "out_y"), z = g.Plan("cc", "out_z");
        ASSERT_TRUE(out.Valid() && x.Valid() && y.Valid() && z.Valid());
        for (int i = 0; i < test::kGridPoints; ++i) {
            const ShaderGlobals sg = test::GridPoint(i);
            const float3 expected = c.expected(test::UnitColor(sg));
            ASSERT_TRUE(SameColor(test::RunPlan(out, sg), expected)) << "point " << i;
            ASSERT_TRUE(SameColor(test::RunPlan(x, sg), float3{expected.x})) << "point " << i;
            ASSERT_TRUE(SameColor(test::RunPlan(y, sg), float3{expected.y})) << "point " << i;
            ASSERT_TRUE(SameColor(test::RunPlan(z, sg), float3{expected.z})) << "point " << i;
        }
    }
}

// RGB to HSV into HSV to RGB gives the colour back.
TEST_P(ColorConvertNodeTest, RoundTrip) {
    PatternGraph g;
    GraphNode &there = g.Add("color_convert", "there");
    there.SetValue("to", 1, false);
    GraphNode &back = g.Add("color_convert", "back");
    back.SetValue("from", 1, false);
    g.LinkUnitColor("there", "input");
    g.Connect("back", "input", "there", "out");
    const ShaderPlan plan = g.Plan("back");
    for (int i = 0; i < test::kGridPoints; ++i) {
        const ShaderGlobals sg = test::GridPoint(i);
        ASSERT_TRUE(SameColor(test::RunPlan(plan, sg), test::UnitColor(sg), 1e-5f)) << "point " << i;
    }
}

// A channel output that nothing reads is not published.
TEST_P(ColorConvertNodeTest, OnlyConnectedChannelsArePublished) {
    PatternGraph g;
    g.Add("color_convert", "cc").SetValue("to", 1, false);
    g.Add("constant_value", "reader");
    g.Connect("reader", "in", "cc", "out_x");
    EXPECT_TRUE(g.Plan("cc", "out_x").Valid());
    EXPECT_FALSE(g.Plan("cc", "out_y").Valid());
    EXPECT_FALSE(g.Plan("cc", "out_z").Valid());
    EXPECT_TRUE(g.Plan("cc", "out").Valid());
}

} // namespace
} // namespace orvane
