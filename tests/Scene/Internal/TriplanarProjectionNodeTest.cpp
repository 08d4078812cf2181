// The "triplanar_projection" node: the axis-plane uv of each evaluation, the
// dominant axis and its ties, the normal-weighted blend, the fallbacks of
// unlinked "Y" and "Z", and a linked scale.

#include "Scene/Internal/TriplanarProjectionNode.h"
#include "Scene/Internal/PatternNodeTestSupport.h"

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

class TriplanarProjectionNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(TriplanarProjectionNodeTest);

TEST_P(TriplanarProjectionNodeTest, AxesAndBlend) {
    const float3 P{0.3f, -0.7f, 1.1f};
    const float3 s{2.0f, 3.0f, 0.5f};
    // What "X" reads under each projection: the uv of that plane as (u, v, 0).
    const float3 X{P.y * s.y, P.z * s.z, 0}, Y{P.z * s.z, P.x * s.x, 0}, Z{P.x * s.x, P.y * s.y, 0};
    struct Case {
        const char *what;
        float3 normal;
        float blend;
        float3 expected;
    } cases[] = {
        {"up", {0, 0, 1}, 0, Z},
        {"along x", {1, 0, 0}, 0, X},
        {"along -y", {0, -1, 0}, 0, Y},
        {"tie of x and y goes to y", {0.6f, -0.6f, 0.2f}, 0, Y},
        {"blend 1", {0.6f, 0.8f, 0}, 1, (0.6f * X + 0.8f * Y) / 1.4f},
        {"blend 0.5", {0.6f, 0.8f, 0}, 0.5f, Y + 0.5f * ((0.6f * X + 0.8f * Y) / 1.4f - Y)},
        // No orientation: Z picked (ties go to the later axis), the mean blended.
        {"zero normal", {0, 0, 0}, 1, (X + Y + Z) / 3.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &t = g.Add("triplanar_projection", "t");
        t.SetValue("scale", s, false);
        t.SetValue("blend", c.blend, false);
        g.LinkGlobal("t", "X", test::kSourceUv); // one chain for all three planes
        ShaderGlobals sg;
        sg.position = P;
        sg.normal = c.normal;
        EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("t"), sg), c.expected, 1e-5f));
    }
}

// Unlinked inputs mix their stored values; a linked "scale" is evaluated
// before the planes are projected with it.
TEST_P(TriplanarProjectionNodeTest, StoredValuesAndLinkedScale) {
    ShaderGlobals sg;
    sg.position = float3{0.25f, 0.5f, 1.0f};
    sg.normal = compute::normalize(float3{1.0f, 2.0f, 3.0f});
    {
        PatternGraph g;
        g.Add("triplanar_projection", "t").SetValue("blend", 1.0f, false);
        EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("t"), sg), float3{1.0f}));
    }
    PatternGraph g;
    g.Add("triplanar_projection", "t");
    g.LinkGlobal("t", "X", test::kSourceUv);
    g.LinkConstant<float3>("t", "scale", float4{2.0f, 2.0f, 2.0f, 0.0f});
    sg.normal = float3{0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("t"), sg), float3{0.5f, 1.0f, 0.0f}));
}

} // namespace
} // namespace orvane
