// The "normal_map" node: decoding, intensity, the tangent frame (x along
// the tangent, y along N x T, z along N) and the correction against the
// geometric normal.

#include "Scene/Internal/NormalMapNode.h"
#include "Scene/Internal/PatternNodeTestSupport.h"

#include "Internal/Utility/ShadingMath.h"

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

// Each test runs twice, once with "jit" on and once with it off, and evaluates a one-node graph
// whose "normal" input is fed by a constant source. Tilted supplies a shading point whose axes
// match no world axis, World rebuilds the rotation independently of the node, and Corrected adds
// the view correction, so a test can state its expectation in tangent space. The second test also
// checks the result's mirrored view direction directly.
class NormalMapNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(NormalMapNodeTest);

// The tangent is deliberately not perpendicular to the normal: before normalising, their dot
// product is 0.2 - 0.03 + 0.1 = 0.27. A frame that used it as it stands would give wrong normals.
ShaderGlobals Tilted() {
    ShaderGlobals sg;
    sg.normal = compute::normalize(float3{0.2f, -0.1f, 1.0f});
    sg.geometricNormal = sg.normal;
    sg.tangent = compute::normalize(float3{1.0f, 0.3f, 0.1f});
    sg.rayDirection = -sg.normal;
    return sg;
}

// The world normal of tangent-space t, built from the frame's axes directly.
float3 World(const ShaderGlobals &sg, float3 t) {
    const float3 n = sg.normal;
    // Removing the part along n makes the x axis perpendicular to the normal. The cross product
    // below drops that part by itself and only needs its length restored.
    const float3 tu = compute::normalize(sg.tangent - compute::dot(sg.tangent, n) * n);
    const float3 tv = compute::normalize(compute::cross(n, sg.tangent));
    return compute::normalize(t.x * tu + t.y * tv + t.z * n);
}

// ... as the node gives it: corrected for the view.
float3 Corrected(const ShaderGlobals &sg, float3 t) {
    // With Tilted the view runs along the normal, so tangent-space normals leaning more than 45
    // degrees, such as (1, 0, 0.8), have a reflection below the surface. Those rows cannot be
    // compared with World alone.
    return CorrectNormalBias(sg.geometricNormal, -sg.rayDirection, World(sg, t));
}

TEST_P(NormalMapNodeTest, DecodesScalesAndRotates) {
    const float r3 = 1.0f / std::sqrt(3.0f);
    // With decode 1 a channel c becomes 2c - 1: (0.75, 0.5, 0.9) gives (0.5, 0, 0.8), and
    // intensity 2 stretches x and y to (1, 0, 0.8) before normalising. At z = 1 intensity has no
    // effect, so the 0.3 in the first row leaves no trace.
    struct Case {
        const char *what;
        float3 colour;
        int decode;
        float intensity;
        float3 tangentSpace; // expected, before the rotation
    } cases[] = {
        {"default colour decodes to (-1, -1, 1)", {0, 0, 1}, 1, 0.3f, {-r3, -r3, r3}},
        {"flat colour", {0.5f, 0.5f, 1}, 1, 1, {0, 0, 1}},
        {"tilt along u", {0.75f, 0.5f, 1}, 1, 1, compute::normalize(float3{0.5f, 0, 1})},
        {"intensity 1", {0.75f, 0.5f, 0.9f}, 1, 1, compute::normalize(float3{0.5f, 0, 0.8f})},
        {"intensity doubles the tilt", {0.75f, 0.5f, 0.9f}, 1, 2, compute::normalize(float3{1, 0, 0.8f})},
        {"intensity 0 flattens", {0.75f, 0.9f, 0.9f}, 1, 0, {0, 0, 1}},
        {"no intensity at |z| = 1", {0.75f, 0.5f, 1}, 1, 2, compute::normalize(float3{0.5f, 0, 1})},
        {"tilt along v", {0.5f, 0.25f, 1}, 1, 1, compute::normalize(float3{0, -0.5f, 1})},
        {"undecoded (flag 2)", {0.3f, 0, 1}, 2, 1, compute::normalize(float3{0.3f, 0, 1})},
        {"pointing inward becomes flat", {0.5f, 0.5f, 0}, 1, 1, {0, 0, 1}},
    };
    const ShaderGlobals sg = Tilted();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp clears the block only once per test, while this loop builds a new graph for each
        // row.
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &n = g.Add("normal_map", "n");
        n.SetValue("color_to_signed", c.decode, false);
        n.SetValue("intensity", c.intensity, false);
        g.LinkConstant<float3>("n", "normal", float4{c.colour, 0.0f});
        EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("n"), sg), Corrected(sg, c.tangentSpace), 2e-5f));
    }
}

// A normal whose view reflection dips below the surface is bent back.
TEST_P(NormalMapNodeTest, CorrectsAgainstTheGeometricNormal) {
    ShaderGlobals sg;
    // This frame coincides with the world axes, so World returns its argument merely normalised.
    sg.normal = sg.geometricNormal = float3{0.0f, 0.0f, 1.0f};
    sg.tangent = float3{1.0f, 0.0f, 0.0f};
    sg.rayDirection = compute::normalize(float3{1.0f, 0.0f, -0.2f});
    PatternGraph g;
    g.Add("normal_map", "n");
    g.LinkConstant<float3>("n", "normal", float4{0.0f, 0.5f, 0.6f, 0.0f});
    const float4 r = test::RunPlan(g.Plan("n"), sg);
    const float3 n{r.x, r.y, r.z};
    const float3 wo = -sg.rayDirection;
    const float3 reflected = 2.0f * compute::dot(n, wo) * n - wo;
    EXPECT_GE(compute::dot(reflected, sg.geometricNormal), 0.0f);
    EXPECT_TRUE(SameColor(r, CorrectNormalBias(sg.geometricNormal, wo, World(sg, compute::normalize(float3{-1, 0, 0.2f}))),
                          1e-4f));
}

} // namespace
} // namespace orvane
