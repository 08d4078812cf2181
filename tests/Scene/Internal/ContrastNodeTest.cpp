// The "contrast" node: pivot + (in - pivot) x amount per channel.

#include "Scene/Internal/PatternNodeTestSupport.h"

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

// Compares the node with its formula worked out on the host. In the first part the hit position is
// linked as the input, so it varies over the grid while amount and pivot are stored values. The
// last part uses stored values alone and an expected colour written out by hand.
class ContrastNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(ContrastNodeTest);

TEST_P(ContrastNodeTest, ScalesAroundThePivot) {
    struct Case {
        float3 amount, pivot;
    } cases[] = {
        {float3{0.0f}, float3{0.0f}},        // the defaults: the pivot
        {float3{1.0f}, float3{0.3f}},        // the input
        {float3{2.0f}, float3{0.5f}},        // more contrast
        {float3{0.5f, 1.5f, -1.0f}, float3{0.2f, 0.4f, 0.6f}},
    };
    for (const Case &c : cases) {
        // The parameter block is shared between plans, so each case starts from an empty one
        // before its own plan is built.
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &node = g.Add("contrast", "c");
        node.SetValue("amount", c.amount, false);
        node.SetValue("pivot", c.pivot, false);
        g.LinkGlobal("c", "in", test::kSourcePosition);
        const ShaderPlan plan = g.Plan("c");
        for (int i = 0; i < test::kGridPoints; ++i) {
            const ShaderGlobals sg = test::GridPoint(i);
            ASSERT_TRUE(SameColor(test::RunPlan(plan, sg), c.pivot + (sg.position - c.pivot) * c.amount))
                << "point " << i;
        }
    }
    PatternGraph g;
    GraphNode &node = g.Add("contrast", "c");
    node.SetValue("in", float3{0.8f, 0.5f, 0.2f}, false);
    node.SetValue("pivot", float3{0.5f}, false);
    node.SetValue("amount", float3{2.0f}, false);
    // Red is 0.5 + (0.8 - 0.5) x 2 = 1.1, green sits on the pivot and stays, blue is 0.5 + (0.2 -
    // 0.5) x 2 = -0.1; the ends are not clamped to [0, 1].
    EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("c"), ShaderGlobals{}), float3{1.1f, 0.5f, -0.1f}));
}

} // namespace
} // namespace orvane
