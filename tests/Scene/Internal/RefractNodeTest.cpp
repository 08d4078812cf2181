// The "refract" node: straight through at index ratio 1, Snell's law, the
// mirror direction under total internal reflection.

#include "Scene/Internal/RefractNode.h"
#include "Scene/Internal/PatternNodeTestSupport.h"

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

class RefractNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(RefractNodeTest);

TEST_P(RefractNodeTest, Directions) {
    const float3 grazing = compute::normalize(float3{1.0f, 0.0f, -0.1f});
    // Snell: sin 45 deg / 1.5 on the far side.
    const float s = std::sin(0.78539816f) / 1.5f;
    struct Case {
        const char *what;
        float3 in, normal;
        float ior;
        float3 expected;
    } cases[] = {
        {"straight through", {0, 0, -1}, {0, 0, 1}, 1.0f, {0, 0, -1}},
        {"ratio 0", {0.3f, 0.2f, -0.9f}, {0, 0, 1}, 0.0f, {0, 0, -1}},
        {"into glass", compute::normalize(float3{1, 0, -1}), {0, 0, 1}, 1.0f / 1.5f,
         float3{s, 0.0f, -std::sqrt(1.0f - s * s)}},
        {"total internal reflection", grazing, {0, 0, 1}, 1.5f, float3{grazing.x, 0.0f, -grazing.z}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &r = g.Add("refract", "r");
        r.SetValue("in", c.in, false);
        r.SetValue("normal", c.normal, false);
        r.SetValue("ior", c.ior, false);
        EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("r"), ShaderGlobals{}), c.expected, 1e-5f));
    }
    // Linked directions, as a surface's incident ray and normal would come.
    PatternGraph g;
    g.Add("refract", "r").SetValue("ior", 1.0f, false);
    g.LinkConstant<float3>("r", "in", float4{0.0f, 0.6f, -0.8f, 0.0f});
    g.LinkConstant<float3>("r", "normal", float4{0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("r"), ShaderGlobals{}), float3{0.0f, 0.6f, -0.8f}));
}

} // namespace
} // namespace orvane
