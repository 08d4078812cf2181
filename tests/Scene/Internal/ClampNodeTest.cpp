// The "clamp" node through its plans on a grid of shading points, against
// min(max(val, low), high) written out here.

#include "Scene/Internal/PatternNodeTestSupport.h"

#include <algorithm>

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

// Builds graphs around one node, turns them into plans and compares the results with the formula
// or with fixed colours. The suite is parameterized, so each check repeats per suite parameter.
// Bounds are stored on the node, while the value comes from a link over the grid, then from the
// node's default, then from a stored value.
class ClampNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(ClampNodeTest);

TEST_P(ClampNodeTest, ClampsEachChannel) {
    struct Case {
        const char *what;
        float3 low, high;
    } cases[] = {
        {"the defaults", float3{0.0f}, float3{1.0f}},
        {"per-channel bounds", float3{-0.5f, 0.2f, 0.0f}, float3{0.5f, 0.9f, 0.1f}},
        {"a lower bound above the upper one gives the upper", float3{0.8f}, float3{0.2f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &node = g.Add("clamp", "c");
        node.SetValue("low", c.low, false);
        node.SetValue("high", c.high, false);
        // The factor here must match the one applied to sg.position below; the negative y mirrors
        // that channel.
        g.LinkGlobal("c", "val", test::kSourcePosition, float3{1.5f, -1.0f, 0.8f});
        const ShaderPlan plan = g.Plan("c");
        ASSERT_TRUE(plan.Valid());
        for (int i = 0; i < test::kGridPoints; ++i) {
            const ShaderGlobals sg = test::GridPoint(i);
            const float3 v = sg.position * float3{1.5f, -1.0f, 0.8f};
            float3 expected;
            // The max comes first, so crossed bounds end at the upper one: 0.5 with low 0.8 and
            // high 0.2 becomes 0.8, then 0.2. Swapping the calls would give 0.8.
            for (int k = 0; k < 3; ++k) expected[k] = std::min(std::max(v[k], c.low[k]), c.high[k]);
            ASSERT_TRUE(SameColor(test::RunPlan(plan, sg), expected)) << "point " << i;
        }
    }
    // Unlinked at its defaults: (0, 0, 0) lies inside the range.
    PatternGraph g;
    g.Add("clamp", "c");
    EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("c"), ShaderGlobals{}), float3{0.0f}));
    g["c"].SetValue("val", float3{-0.5f, 0.5f, 2.0f}, false);
    EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("c"), ShaderGlobals{}), float3{0.0f, 0.5f, 1.0f}));
}

} // namespace
} // namespace orvane
