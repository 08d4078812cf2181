// The "uv_injection" node passes "in" through as "out".

#include "Scene/Internal/UVTransformInjectionNode.h"
#include "Scene/Internal/PatternNodeTestSupport.h"

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

// Runs the node's plan first with nothing linked and then with a unit color linked into "in",
// comparing the output with the expected color at points of the test grid.
class UVTransformInjectionNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(UVTransformInjectionNodeTest);

TEST_P(UVTransformInjectionNodeTest, PassesInThrough) {
    PatternGraph g;
    g.Add("uv_injection", "u");
    // With "in" unlinked the plan gives the input's own value, white.
    EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("u"), test::GridPoint(3)), float3{1.0f}));
    g.LinkUnitColor("u", "in");
    for (int i = 0; i < test::kGridPoints; i += 9) {
        const ShaderGlobals sg = test::GridPoint(i);
        EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("u"), sg), test::UnitColor(sg))) << i;
    }
    EXPECT_EQ(dynamic_cast<const ShaderNode &>(g["u"]).TypeToken(), "uv_injection");
}

} // namespace
} // namespace orvane
