// The "hsv_adjust" node through its plans on a grid of shading points: hue
// shifted in turns and wrapped, saturation and value scaled and clamped.

#include "Scene/Internal/PatternNodeTestSupport.h"

#include "Internal/Utility/Hsv.h"

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

float3 Adjusted(float3 rgb, float3 amount) {
    float3 hsv = rgbtohsv(rgb);
    const float h = hsv.x + amount.x;
    hsv.x = h - std::floor(h);
    hsv.y = std::clamp(hsv.y * amount.y, 0.0f, 1.0f);
    hsv.z = std::clamp(hsv.z * amount.z, 0.0f, 1.0f);
    return hsvtorgb(hsv);
}

class HsvAdjustNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(HsvAdjustNodeTest);

TEST_P(HsvAdjustNodeTest, AdjustsOnAGrid) {
    for (const float3 amount : {float3{0.0f, 1.0f, 1.0f}, float3{0.3f, 0.5f, 1.4f}, float3{-0.25f, 2.0f, 0.2f},
                                float3{1.0f, 1.0f, 1.0f}, float3{-1.0f, 1.0f, 1.0f}, float3{2.7f, 0.0f, 3.0f}}) {
        SCOPED_TRACE(testing::Message() << amount.x << " " << amount.y << " " << amount.z);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        g.Add("hsv_adjust", "h").SetValue("amount", amount, false);
        g.LinkUnitColor("h", "in");
        const ShaderPlan plan = g.Plan("h");
        for (int i = 0; i < test::kGridPoints; ++i) {
            const ShaderGlobals sg = test::GridPoint(i);
            const float3 c = test::UnitColor(sg);
            ASSERT_TRUE(SameColor(test::RunPlan(plan, sg), Adjusted(c, amount), 1e-5f)) << "point " << i;
            // A whole turn leaves the colour, up to the two conversions.
            if (compute::all(amount == float3{std::round(amount.x), 1.0f, 1.0f})) {
                ASSERT_TRUE(SameColor(test::RunPlan(plan, sg), c, 1e-5f)) << "point " << i;
            }
        }
    }
    // A shift of -0.25 on hue 0.1 gives hue 0.85; a value of 3 comes out as 1.
    PatternGraph g;
    GraphNode &node = g.Add("hsv_adjust", "h");
    node.SetValue("in", hsvtorgb(float3{0.1f, 0.7f, 0.5f}), false);
    node.SetValue("amount", float3{-0.25f, 2.0f, 1.0f}, false);
    const float4 r = test::RunPlan(g.Plan("h"), ShaderGlobals{});
    const float3 hsv = rgbtohsv(float3{r.x, r.y, r.z});
    EXPECT_NEAR(hsv.x, 0.85f, 1e-5f);
    EXPECT_NEAR(hsv.y, 1.0f, 1e-6f) << "saturation 0.7 x 2 is clamped";
    node.SetValue("in", float3{3.0f, 1.5f, 0.0f}, false);
    node.SetValue("amount", float3{0.0f, 1.0f, 1.0f}, false);
    const float4 bright = test::RunPlan(g.Plan("h"), ShaderGlobals{});
    EXPECT_NEAR(std::max(bright.x, std::max(bright.y, bright.z)), 1.0f, 1e-6f);
}

} // namespace
} // namespace orvane
