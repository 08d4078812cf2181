// The "combine" node: the width of its output follows from which inputs are
// set (linked, or stored other than 0), seen downstream through the
// published type.

#include "Scene/Internal/PatternNodeTestSupport.h"

#include <cmath>
#include <limits>

namespace orvane {
namespace {

using test::PatternGraph;
using test::ReaderNode;

class CombineNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(CombineNodeTest);

TEST_P(CombineNodeTest, WidthFollowsTheSetInputs) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *what;
        float in3, in4;
        bool link3, animate3;
        int width;
    } cases[] = {
        {"defaults: a float2", 0.0f, 0.0f, false, false, 2},
        {"in4 without in3 has no effect", 0.0f, 2.0f, false, false, 2},
        {"in3 stored: a float3", 0.5f, 0.0f, false, false, 3},
        {"in3 NaN counts as set", nan, 0.0f, false, false, 3},
        {"in3 linked, zero in the plan: still a float3", 0.0f, 0.0f, true, false, 3},
        {"in3 and in4 set: a float4", -1.5f, 3.0f, false, false, 4},
        {"an animated in3 stored as 0 is not set", 0.0f, 3.0f, false, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &node = g.Add("combine", "c");
        node.SetValue("in2", 0.25f, false);
        node.SetValue("in3", c.in3, false);
        node.SetValue("in4", c.in4, false);
        if (c.animate3) node.MarkAnimated("in3", true);
        g.LinkGlobal("c", "in1", test::kSourcePosition); // a float read of a float3: the mean of x, y, z
        if (c.link3) g.LinkConstant<float>("c", "in3", float4{0.0f});
        // Readers of the output as a float and as all four components.
        g.nodes["asFloat"] = std::make_unique<ReaderNode<float>>("asFloat");
        g.nodes["asFloat4"] = std::make_unique<ReaderNode<float4>>("asFloat4");
        g.Connect("asFloat", "in", "c");
        g.Connect("asFloat4", "in", "c");
        const ShaderPlan asFloat = g.Plan("asFloat"), asFloat4 = g.Plan("asFloat4");
        ASSERT_TRUE(asFloat.Valid() && asFloat4.Valid());
        for (int i = 0; i < 20; ++i) {
            const ShaderGlobals sg = test::GridPoint(i);
            const float in1 = (sg.position.x + sg.position.y + sg.position.z) * 0.33333334f;
            const float in3 = c.link3 ? 0.0f : c.in3;
            float4 expected{in1, 0.25f, 0.0f, 0.0f};
            if (c.width >= 3) expected.z = in3;
            if (c.width == 4) expected.w = c.in4;
            const float4 r = test::RunPlan(asFloat4, sg);
            for (int k = 0; k < 4; ++k) ASSERT_TRUE(test::SameFloat(r[k], expected[k])) << "component " << k;
            // A float reader sees in1 of a float2, the mean of three components otherwise.
            const float mean = (expected.x + expected.y + expected.z) * 0.33333334f;
            ASSERT_TRUE(test::SameFloat(test::RunPlan(asFloat, sg).x, c.width == 2 ? in1 : mean));
        }
    }
}

} // namespace
} // namespace orvane
