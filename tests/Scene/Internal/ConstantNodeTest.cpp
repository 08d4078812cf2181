// The "constant_value" node passes its input on: linked, stored or default.

#include "Scene/Internal/PatternNodeTestSupport.h"

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

// Takes one node through its three input states on the same graph: nothing set, a stored value,
// then a link, which has to win over the value stored before it.
class ConstantNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(ConstantNodeTest);

TEST_P(ConstantNodeTest, PassesTheInputOn) {
    PatternGraph g;
    g.Add("constant_value", "c");
    EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("c"), ShaderGlobals{}), float3{1.0f})) << "the default";
    g["c"].SetValue("in", float3{0.25f, -2.0f, 7.0f}, false);
    EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("c"), ShaderGlobals{}), float3{0.25f, -2.0f, 7.0f}));
    g.LinkUnitColor("c", "in");
    // Built once and run at every grid point, so the linked colour must be evaluated per hit.
    const ShaderPlan plan = g.Plan("c");
    for (int i = 0; i < test::kGridPoints; ++i) {
        const ShaderGlobals sg = test::GridPoint(i);
        ASSERT_TRUE(SameColor(test::RunPlan(plan, sg), test::UnitColor(sg), 0.0f)) << "point " << i;
    }
}

} // namespace
} // namespace orvane
