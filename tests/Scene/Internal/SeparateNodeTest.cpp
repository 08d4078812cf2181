// The "separate" node: the components of its input as four floats, z and w
// published only when something reads them.

#include "Scene/Internal/PatternNodeTestSupport.h"

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

// Checks which outputs of the node can be planned, and what they return, depending on who is
// connected to them. Reader nodes are attached to outz and outw first, then a plan is requested
// for each of the four outputs; an output that is not published yields an invalid plan. A last
// check reads an unlinked node.
class SeparateNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(SeparateNodeTest);

TEST_P(SeparateNodeTest, PublishesTheComponentsThatAreRead) {
    struct Case {
        const char *what;
        bool readZ, readW;
        bool zPublished, wPublished;
    } cases[] = {
        {"nothing on z or w", false, false, false, false},
        {"z read", true, false, true, false},
        {"w read alone publishes z too", false, true, true, true},
        {"both read", true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        g.Add("separate", "s");
        // Four different values, so a swapped component would show.
        g.LinkConstant<float4>("s", "in", float4{0.5f, -1.5f, 2.5f, 7.0f});
        // The reader is there for its connection alone: its own plan is not built. It has to be
        // connected before the plans of "s" are requested, since the links decide whether outz is
        // published.
        if (c.readZ) g.Connect(g.Add("constant_value", "rz").Id(), "in", "s", "outz");
        if (c.readW) g.Connect(g.Add("constant_value", "rw").Id(), "in", "s", "outw");
        const float expected[] = {0.5f, -1.5f, 2.5f, 7.0f};
        const char *outputs[] = {"outx", "outy", "outz", "outw"};
        const bool published[] = {true, true, c.zPublished, c.wPublished};
        for (int k = 0; k < 4; ++k) {
            const ShaderPlan plan = g.Plan("s", outputs[k]);
            ASSERT_EQ(plan.Valid(), published[k]) << outputs[k];
            if (plan.Valid()) {
                const float4 r = test::RunPlan(plan, ShaderGlobals{});
                EXPECT_TRUE(SameColor(r, float3{expected[k]})) << outputs[k];
                EXPECT_EQ(r.w, expected[k]) << outputs[k] << ": a float fills all four components";
            }
        }
    }
    // Unlinked at its default: zero.
    PatternGraph g;
    // Nothing is connected to outy, yet it can be planned, as x and y do not depend on readers.
    g.Add("separate", "s");
    EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("s", "outy"), ShaderGlobals{}), float3{0.0f}));
}

} // namespace
} // namespace orvane
