// The "mix_value" node: X + alpha (Y - X) per channel, alpha unclamped.

#include "Scene/Internal/PatternNodeTestSupport.h"

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

// Runs plans of a mix_value node over the grid of shading points, with X linked to the position
// and Y and alpha stored, and compares each result with the formula.
class MixValueNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(MixValueNodeTest);

TEST_P(MixValueNodeTest, BlendsUnclamped) {
    const float3 y{0.2f, -1.0f, 3.0f};
    // Alphas 2 and -1 go past the ends: where X is 0 and Y is 0.2 they give 0.4 and -0.2, while an
    // alpha clamped to [0, 1] would give 0.2 and 0.
    for (float alpha : {0.0f, 1.0f, 0.3f, 2.0f, -1.0f}) {
        SCOPED_TRACE(testing::Message() << "alpha " << alpha);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &node = g.Add("mix_value", "m");
        node.SetValue("Y", y, false);
        node.SetValue("alpha", alpha, false);
        g.LinkGlobal("m", "X", test::kSourcePosition);
        const ShaderPlan plan = g.Plan("m");
        for (int i = 0; i < test::kGridPoints; ++i) {
            const ShaderGlobals sg = test::GridPoint(i);
            const float3 x = sg.position;
            ASSERT_TRUE(SameColor(test::RunPlan(plan, sg), x + alpha * (y - x))) << "point " << i;
        }
    }
    PatternGraph g;
    g.Add("mix_value", "m");
    EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("m"), ShaderGlobals{}), float3{0.0f})) << "the defaults give X";
}

} // namespace
} // namespace orvane
