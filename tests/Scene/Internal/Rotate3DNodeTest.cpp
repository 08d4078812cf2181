// The "rotate3d" node through its plans on a grid of shading points, against
// Rodrigues' rotation formula, and its known rotations.

#include "Scene/Internal/PatternNodeTestSupport.h"

#include <cmath>

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

// Evaluates Rodrigues' formula in plain C++ as the reference for the node's plans. The first test
// links the shading position and compares both over the grid for several axes and angles; the
// second stores constants and checks results known without the formula. The axis is divided by its
// length, so its scale does not matter, but a zero axis divides 0 by 0.
float3 Rodrigues(float3 p, float3 axis, float degrees) {
    const float3 n = axis / compute::length(axis);
    const float t = degrees * compute::pi / 180.0f;
    // The last term restores what the cosine takes from the part along the axis: for p parallel to
    // n the cross product is 0 and the sum is p again.
    return p * std::cos(t) + compute::cross(n, p) * std::sin(t) + n * compute::dot(n, p) * (1.0f - std::cos(t));
}

class Rotate3DNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(Rotate3DNodeTest);

TEST_P(Rotate3DNodeTest, RotatesAsRodrigues) {
    struct Case {
        float3 axis;
        float degrees;
    } cases[] = {
        {float3{0.0f, 1.0f, 0.0f}, 0.0f},   {float3{0.0f, 1.0f, 0.0f}, 90.0f}, {float3{1.0f, 2.0f, -0.5f}, 37.0f},
        {float3{0.0f, 0.0f, 5.0f}, -120.0f}, {float3{-1.0f, 0.0f, 0.0f}, 360.0f}, {float3{0.3f, -0.3f, 0.9f}, 180.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees");
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &node = g.Add("rotate3d", "r");
        node.SetValue("axis", c.axis, false);
        node.SetValue("amount", c.degrees, false);
        g.LinkGlobal("r", "in", test::kSourcePosition);
        const ShaderPlan plan = g.Plan("r");
        for (int i = 0; i < test::kGridPoints; ++i) {
            const ShaderGlobals sg = test::GridPoint(i);
            ASSERT_TRUE(SameColor(test::RunPlan(plan, sg), Rodrigues(sg.position, c.axis, c.degrees), 1e-5f))
                << "point " << i;
        }
    }
}

TEST_P(Rotate3DNodeTest, KnownRotations) {
    // The input is stored on the node rather than linked, so default shading globals are enough to
    // run the plan.
    const auto run = [](float3 in, float3 axis, float degrees) {
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &node = g.Add("rotate3d", "r");
        node.SetValue("in", in, false);
        node.SetValue("axis", axis, false);
        node.SetValue("amount", degrees, false);
        return test::RunPlan(g.Plan("r"), ShaderGlobals{});
    };
    // At 90 degrees the formula leaves the cross product: y cross x is -z.
    EXPECT_TRUE(SameColor(run(float3{1.0f, 0.0f, 0.0f}, float3{0.0f, 1.0f, 0.0f}, 90.0f), float3{0.0f, 0.0f, -1.0f}, 1e-6f));
    // The axis has length 2; without normalisation the result would not be the unit y.
    EXPECT_TRUE(SameColor(run(float3{1.0f, 0.0f, 0.0f}, float3{0.0f, 0.0f, 2.0f}, 90.0f), float3{0.0f, 1.0f, 0.0f}, 1e-6f));
    EXPECT_TRUE(SameColor(run(float3{0.0f, 2.0f, 0.0f}, float3{0.0f, 1.0f, 0.0f}, 77.0f), float3{0.0f, 2.0f, 0.0f}, 1e-6f))
        << "parallel to the axis";
    const float4 flat = run(float3{1.0f, 2.0f, 3.0f}, float3{0.0f}, 45.0f);
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isnan(flat[k])) << "a zero axis gives NaN";
}

} // namespace
} // namespace orvane
