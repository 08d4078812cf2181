// The "shuffle" node: channels picked from the stored colour and alpha by the
// stored selectors, baked into the plan; links are not followed.

#include "Scene/Internal/PatternNodeTestSupport.h"

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

// Stores a colour, an alpha and eight integers on the node and checks both of its outputs.
// Selectors 0 to 2 pick red, green and blue, 3 picks alpha, and other values give 0. A nonzero
// entry in the second group of four forces its channel to 0 whatever the selector says: in the
// last case 1 and 5 both do so, and only green keeps its 0.2.
class ShuffleNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(ShuffleNodeTest);

TEST_P(ShuffleNodeTest, PicksStoredChannels) {
    const float3 color{0.1f, 0.2f, 0.3f};
    const float alpha = 0.9f;
    struct Case {
        const char *what;
        int r, g, b, a;
        int nr, ng, nb, na;
        float3 out;
        float alphaOut;
    } cases[] = {
        {"defaults: every channel from red", 0, 0, 0, 0, 0, 0, 0, 0, float3{0.1f}, 0.1f},
        {"reversed", 2, 1, 0, 3, 0, 0, 0, 0, float3{0.3f, 0.2f, 0.1f}, 0.9f},
        {"alpha into a colour channel", 3, 1, 2, 1, 0, 0, 0, 0, float3{0.9f, 0.2f, 0.3f}, 0.2f},
        {"selectors without a source give 0", 4, -1, 2, 7, 0, 0, 0, 0, float3{0.0f, 0.0f, 0.3f}, 0.0f},
        {"forced to 0", 2, 1, 0, 3, 1, 0, 5, 1, float3{0.0f, 0.2f, 0.0f}, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &node = g.Add("shuffle", "s");
        node.SetValue("color", color, false);
        node.SetValue("alpha", alpha, false);
        // Runs parallel to the names below; the two arrays must keep the same order.
        const int values[] = {c.r, c.g, c.b, c.a, c.nr, c.ng, c.nb, c.na};
        const char *names[] = {"r", "g", "b", "a", "nr", "ng", "nb", "na"};
        for (int k = 0; k < 8; ++k) node.SetValue(names[k], values[k], false);
        // A linked colour changes nothing, and no slot is taken.
        g.LinkUnitColor("s", "color");
        // Built after the link, so both plans have had the chance to follow it. The alpha output
        // is a float and is compared with all three colour components.
        const ShaderPlan out = g.Plan("s"), alphaOut = g.Plan("s", "alpha_out");
        EXPECT_TRUE(SameColor(test::RunPlan(out, test::GridPoint(3)), c.out));
        EXPECT_TRUE(SameColor(test::RunPlan(alphaOut, test::GridPoint(3)), float3{c.alphaOut}));
        // An empty block shows that neither plan reads its values from parameter slots.
        EXPECT_EQ(ShaderNode::GetParameterBlockData().size(), 0u);
    }
}

} // namespace
} // namespace orvane
