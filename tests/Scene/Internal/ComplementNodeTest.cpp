// The "complement" node: (1, 1, 1) - in, unclamped.

#include "Scene/Internal/PatternNodeTestSupport.h"

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

// Checks the node with its default input, then a stored colour, then a linked position, reusing
// one graph and making a new plan after each change.
class ComplementNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(ComplementNodeTest);

TEST_P(ComplementNodeTest, InvertsUnclamped) {
    PatternGraph g;
    g.Add("complement", "c");
    EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("c"), ShaderGlobals{}), float3{0.0f})) << "the default";
    // Channels outside 0 to 1 show the missing clamp: 2 gives -1 and -1 gives 2.
    g["c"].SetValue("in", float3{2.0f, 0.5f, -1.0f}, false);
    EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("c"), ShaderGlobals{}), float3{-1.0f, 0.5f, 2.0f}));
    // The link takes precedence over the colour stored above.
    g.LinkGlobal("c", "in", test::kSourcePosition);
    const ShaderPlan plan = g.Plan("c");
    for (int i = 0; i < test::kGridPoints; ++i) {
        const ShaderGlobals sg = test::GridPoint(i);
        ASSERT_TRUE(SameColor(test::RunPlan(plan, sg), float3{1.0f} - sg.position)) << "point " << i;
    }
}

} // namespace
} // namespace orvane
