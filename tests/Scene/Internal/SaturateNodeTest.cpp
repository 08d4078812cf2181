// The "saturate" node: luma + amount (in - luma), luma = dot(in, lumacoeffs).

#include "Scene/Internal/PatternNodeTestSupport.h"

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

class SaturateNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(SaturateNodeTest);

TEST_P(SaturateNodeTest, BlendsFromTheLuma) {
    const float3 rec709{0.2126f, 0.7152f, 0.0722f};
    struct Case {
        float amount;
        float3 coefficients;
    } cases[] = {
        {1.0f, float3{0.0f}}, // the defaults pass the colour through
        {0.0f, float3{0.0f}}, // no coefficients: black
        {0.0f, rec709},       // grey
        {1.0f, rec709},       // the colour
        {2.0f, rec709},       // twice as far from the luma
        {-0.5f, float3{0.3f, 0.3f, 0.4f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "amount " << c.amount);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &node = g.Add("saturate", "s");
        node.SetValue("amount", c.amount, false);
        node.SetValue("lumacoeffs", c.coefficients, false);
        g.LinkUnitColor("s", "in");
        const ShaderPlan plan = g.Plan("s");
        for (int i = 0; i < test::kGridPoints; ++i) {
            const ShaderGlobals sg = test::GridPoint(i);
            const float3 in = test::UnitColor(sg);
            const float luma = compute::dot(in, c.coefficients);
            ASSERT_TRUE(SameColor(test::RunPlan(plan, sg), float3{luma} + c.amount * (in - float3{luma})))
                << "point " << i;
        }
    }
}

} // namespace
} // namespace orvane
