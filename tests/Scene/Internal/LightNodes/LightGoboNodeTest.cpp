// The light gobo: the axis cosine when nothing is linked, and upstream nodes
// seeing the emission direction projected into the light's frame as uv.

#include "Scene/Internal/PatternNodeTestSupport.h"

#include "Scene/Internal/LightNodes/LightGoboNode.h"

#include <cmath>

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

class LightGoboNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(LightGoboNodeTest);

// A light facing -z with up +y, seen along I (from the lit point towards it).
ShaderGlobals Query(float3 I, float2 uv = float2{0.9f, 0.9f}) {
    ShaderGlobals q{SHADER_GLOBAL_LIGHT};
    q.tangent = float3{0.0f, 0.0f, -1.0f};
    q.geometricNormal = float3{0.0f, 1.0f, 0.0f};
    q.rayDirection = I;
    q.uv = uv;
    return q;
}

TEST_P(LightGoboNodeTest, UnlinkedGivesTheAxisCosine) {
    PatternGraph g;
    g.Add("light_gobo", "gobo");
    const ShaderPlan plan = g.Plan("gobo");
    EXPECT_TRUE(SameColor(test::RunPlan(plan, Query(float3{0, 0, 1})), float3{1.0f})) << "along the axis";
    EXPECT_TRUE(SameColor(test::RunPlan(plan, Query(float3{1, 0, 0})), float3{0.0f})) << "across it";
    const float3 oblique = compute::normalize(float3{1.0f, 0.0f, 1.0f});
    EXPECT_TRUE(SameColor(test::RunPlan(plan, Query(oblique)), float3{std::sqrt(0.5f)}));
}

TEST_P(LightGoboNodeTest, UpstreamSeesTheProjectedUv) {
    PatternGraph g;
    g.Add("light_gobo", "gobo");
    g.LinkGlobal("gobo", "in", test::kSourceUv);
    const ShaderPlan plan = g.Plan("gobo");
    for (const float3 I : {compute::normalize(float3{0.3f, -0.2f, 1.0f}), compute::normalize(float3{-0.5f, 0.4f, 0.8f})}) {
        const float2 expected = GoboCoordinates(float3{0, 1, 0}, float3{0, 0, -1}, -I);
        const float4 r = test::RunPlan(plan, Query(I));
        EXPECT_NEAR(r.x, expected.x, 1e-6f);
        EXPECT_NEAR(r.y, expected.y, 1e-6f);
        // The frame's normal is the light's up: the projection keeps the
        // component of -I across it, which differs from the surface uv.
        EXPECT_NEAR(std::abs(r.x) + std::abs(r.y), std::abs(I.x) + std::abs(I.z), 1e-5f);
    }
}

TEST(GoboCoordinates, UpAlongDirStaysFinite) {
    const float2 uv = GoboCoordinates(float3{0, 0, 1}, float3{0, 0, 1}, compute::normalize(float3{1, 1, 1}));
    EXPECT_TRUE(std::isfinite(uv.x) && std::isfinite(uv.y));
}

} // namespace
} // namespace orvane
