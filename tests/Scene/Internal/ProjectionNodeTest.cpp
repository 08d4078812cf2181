// The "projection" node: the uv its upstream nodes see (position scaled,
// rotated, translated, clamped, mapped, u negated), "in" passed through,
// and linked transforms that take effect.

#include "Scene/Internal/ProjectionNode.h"
#include "Scene/Internal/PatternNodeTestSupport.h"

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

class ProjectionNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(ProjectionNodeTest);

TEST_P(ProjectionNodeTest, UpstreamSeesTheProjectedUv) {
    const float h = 0.70710678f;
    struct Case {
        const char *what;
        float3 position, translation, scale;
        float4 rotation;
        float2 uv;
    } cases[] = {
        {"defaults; z plays no part", {0.5f, -0.5f, 7}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0, 1}, {-0.75f, 0.25f}},
        {"clamped to the border", {3, -3, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0, 1}, {-1.0f, 0.0f}},
        {"scale", {0.25f, 0.1f, 0}, {0, 0, 0}, {2, 2, 1}, {0, 0, 0, 1}, {-0.75f, 0.6f}},
        {"quarter turn about z", {0.5f, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, h, h}, {-0.5f, 0.75f}},
        {"translation after scale", {0.1f, 0, 0}, {0.2f, 0, 0}, {2, 1, 1}, {0, 0, 0, 1}, {-0.7f, 0.5f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &p = g.Add("projection", "p");
        p.SetValue("translation", c.translation, false);
        p.SetValue("scale", c.scale, false);
        p.SetValue("rotation", c.rotation, false);
        g.LinkGlobal("p", "in", test::kSourceUv);
        ShaderGlobals sg;
        sg.position = c.position;
        sg.uv = float2{0.9f, 0.9f};
        EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("p"), sg), float3{c.uv.x, c.uv.y, 0.0f}, 1e-5f));
    }
}

// A linked scale is evaluated before the transform reads it (read too early
// it would be zero and collapse every point onto the translation).
TEST_P(ProjectionNodeTest, LinkedTransform) {
    PatternGraph g;
    g.Add("projection", "p");
    g.LinkConstant<float3>("p", "scale", float4{2.0f, 2.0f, 2.0f, 0.0f});
    g.LinkGlobal("p", "in", test::kSourceUv);
    ShaderGlobals sg;
    sg.position = float3{0.25f, 0.1f, 0.0f};
    EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("p"), sg), float3{-0.75f, 0.6f, 0.0f}));
}

} // namespace
} // namespace orvane
