// "dielectric": the closure it fills for the dielectric BSDF (clearing every
// other lobe that a previous fill could have left), its clamped opacity and
// host-side answer, and the transmission record it leaves alone.

#include "Scene/Internal/SurfaceNodeTestSupport.h"

#include "Internal/NodeRegistry.h"
#include "Scene/Internal/DielectricNode.h"

namespace orvane {
namespace {

using test::ExpectNear;

// The closure from `start`: tint, IOR and roughness x set, everything else
// but weight, transmissionIOR, mediumScatter and the subsurface flag cleared.
SurfaceClosure Expected(SurfaceClosure c, const ShaderGlobals &sg, float3 tint, float ior, float roughness,
                        float3 normal) {
    // Copied before c is reset, because the members that the node must leave alone are read back
    // from it below.
    const SurfaceClosure start = c;
    c = SurfaceClosure{};
    c.weight = 1.0f;
    c.transmissionIOR = start.transmissionIOR;
    c.mediumScatter = start.mediumScatter;
    c.subsurfaceFlag = start.subsurfaceFlag;
    c.backFacing = sg.backFacing;
    c.normal = normal;
    c.specularIOR = ior;
    c.specularRoughness = roughness;
    c.reflectionColor = tint;
    c.solid = true;
    return c;
}

// The parameter is the JIT switch, which each test hands to its ScopedSettings before it builds a
// material.
class DielectricTest : public ::testing::TestWithParam<bool> {};

TEST_P(DielectricTest, ClosureClearsTheOtherLobes) {
    test::ScopedSettings settings{GetParam()};
    const ShaderGlobals sg = test::GridPoint(8);
    struct Case {
        const char *name;
        float3 tint;
        float ior;
        float2 roughness;
        bool linkNormal;
        float3 expectedTint;
    } cases[] = {
        {"defaults", {1, 1, 1}, 1.5f, {0.2f, 0.2f}, false, {1, 1, 1}},
        {"tint clamped, roughness x only", {2, 0.5f, -1}, 1.7f, {0.1f, 0.9f}, false, {1, 0.5f, 0}},
        {"linked normal", {0.3f, 0.6f, 0.9f}, 1.33f, {0.5f, 0.0f}, true, {0.3f, 0.6f, 0.9f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::SurfaceMaterial m{"dielectric"};
        m.Root().SetValue("tint", c.tint, false);
        m.Root().SetValue("ior", c.ior, false);
        m.Root().SetValue("roughness", c.roughness, false);
        // Without the link the closure is expected to take the shading normal of the hit.
        if (c.linkNormal) m.Link("normal", float3{0, 0, -1});
        // Both records start with junk instead of defaults, so a lobe that is not reset, or a
        // transmission member that is written, shows up as a difference.
        const test::SurfaceResult r = test::Shade(m.Build(), sg, test::JunkClosure(), test::JunkTransmission());
        EXPECT_EQ(r.bsdf, BSDF_MULTISCATTER_DIELECTRIC);
        // The expectation starts from the same junk as the run, since some members pass through.
        // Only roughness.x goes in: for (0.1, 0.9) the closure must hold 0.1.
        test::ExpectClosure(r.closure, Expected(test::JunkClosure(), sg, c.expectedTint, c.ior, c.roughness.x,
                                                c.linkNormal ? float3{0, 0, -1} : sg.normal));
        test::ExpectTransmission(r.transmission, test::JunkTransmission());
    }
}

TEST_P(DielectricTest, Opacity) {
    test::ScopedSettings settings{GetParam()};
    struct Case {
        const char *name;
        float3 opacity;
        bool link;
        float3 expected;
        bool opacityShader;
    } cases[] = {
        {"opaque", {1, 1, 1}, false, {1, 1, 1}, false},
        {"one channel below 1", {1, 1, 0.5f}, false, {1, 1, 0.5f}, true},
        {"clamped", {1.5f, 0.5f, -0.2f}, false, {1, 0.5f, 0}, true},
        {"linked", {0.25f, 1, 1}, true, {0.25f, 1, 1}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::SurfaceMaterial m{"dielectric"};
        if (c.link) m.Link("opacity", c.opacity);
        else m.Root().SetValue("opacity", c.opacity, false);
        // Answered by the material before a plan is built or run. A single stored channel below 1
        // is enough: (1, 1, 0.5) gives true, (1, 1, 1) gives false.
        EXPECT_EQ(m.Material().OpacityShader(), c.opacityShader);
        // The evaluated opacity is clamped per channel: (1.5, 0.5, -0.2) comes out as (1, 0.5, 0).
        ExpectNear(test::Shade(m.Build(), test::Hit(2)).opacity, c.expected, "opacity");
    }
}

// Runs every DielectricTest once without and once with the JIT; both have to meet the same
// expectations.
INSTANTIATE_TEST_SUITE_P(JitOffAndOn, DielectricTest, ::testing::Values(false, true));

TEST(DielectricDeclarationTest, TokenAndParameters) {
    std::unique_ptr<ShaderNode> node{node_registry::CreateNode("dielectric", "n")};
    // An ASSERT, so that a missing or wrong node ends the test before it is dereferenced and cast
    // below.
    ASSERT_TRUE(dynamic_cast<DielectricNode *>(node.get()));
    EXPECT_EQ(node->TypeToken(), "dielectric");
    EXPECT_EQ(static_cast<BSDFNode &>(*node).BSDFId(), BSDF_MULTISCATTER_DIELECTRIC);
    EXPECT_EQ(node->Inputs().size(), 5u);
    EXPECT_EQ(node->ValueType("roughness"), GRAPH_DATA_FLOAT2);
    const float4 r = node->Inputs().at("roughness").vectorValue;
    EXPECT_EQ(r.x, 0.2f);
    // A float2 parameter is held in a four-component value; z lies outside the declared type and
    // is expected to be 1, not 0 or a copy of the roughness.
    EXPECT_EQ(r.z, 1.0f);
}

} // namespace
} // namespace orvane
