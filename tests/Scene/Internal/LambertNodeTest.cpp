// "lambert": the normalized base color and base weight, the lobes it turns
// off, and its cut-out opacity with the host-side answer.

#include "Scene/Internal/SurfaceNodeTestSupport.h"

#include "Internal/NodeRegistry.h"
#include "Scene/Internal/LambertNode.h"

#include <algorithm>

namespace orvane {
namespace {

using test::ExpectNear;

// The closure from `start`: c = clamp(color) x weight, m its largest
// channel; base color c / m (or c when m is 0) with base weight m, every
// other lobe off.
SurfaceClosure Expected(SurfaceClosure c, const ShaderGlobals &sg, float3 color, float weight) {
    // The clamp comes before the weight, and the weight itself is not clamped, so white with
    // weight 2 gives m = 2 and a base weight above 1.
    float3 k{std::clamp(color.x, 0.0f, 1.0f), std::clamp(color.y, 0.0f, 1.0f), std::clamp(color.z, 0.0f, 1.0f)};
    k = k * weight;
    const float m = std::max({k.x, k.y, k.z});
    c.weight = 1.0f;
    c.backFacing = sg.backFacing;
    c.normal = sg.normal;
    // Dividing by m brings the largest channel to 1, and the guard keeps black or a zero weight
    // from becoming 0 / 0. Color (-1, 0.5, 0.25) with weight 0.5 gives k = (0, 0.25, 0.125), m =
    // 0.25 and base color (0, 1, 0.5).
    c.baseColor = m > 0 ? k / m : k;
    c.subsurfaceColor = c.specularColor = c.transmissionColor = float3{0, 0, 0};
    // The base weight sits in y; x and z hold the two neighbouring lobes, which stay at 0.
    c.specularBaseSubsurface = float3{0, m, 0};
    c.metalnessTransmissionSheen = float3{0, 0, 0};
    c.coat = 0;
    c.diffuseRoughness = 0;
    c.coatRoughness = 1;
    c.specularRoughness = 1;
    c.specularIOR = 1.5f;
    c.transmissionDepth = 0;
    c.transmissionScatter = float3{0, 0, 0};
    c.extraRoughness = 0;
    c.dispersion = 0;
    c.solid = true;
    c.specularAnisotropy = c.specularRotation = 0;
    c.subsurfaceRadius = float3{0, 0, 0};
    c.subsurfaceAnisotropy = 0;
    // Members not assigned above keep the values passed in, so the comparison also covers what the
    // node has to leave alone.
    return c;
}

class LambertTest : public ::testing::TestWithParam<bool> {};

TEST_P(LambertTest, NormalizedBaseColor) {
    test::ScopedSettings settings{GetParam()};
    const ShaderGlobals sg = test::GridPoint(11);
    struct Case {
        float3 color;
        float weight;
        float3 baseColor;
        float baseWeight;
    } cases[] = {
        {{1, 1, 1}, 1, {1, 1, 1}, 1},
        {{0.5f, 0.25f, 0}, 1, {1, 0.5f, 0}, 0.5f},
        {{2, 0.5f, 0.5f}, 1, {1, 0.5f, 0.5f}, 1},
        {{1, 1, 1}, 2, {1, 1, 1}, 2},
        {{0, 0, 0}, 1, {0, 0, 0}, 0},
        {{0.3f, 0.6f, 0.9f}, 0, {0, 0, 0}, 0},
        {{-1, 0.5f, 0.25f}, 0.5f, {0, 1, 0.5f}, 0.25f},
    };
    // The table's numbers are worked out by hand, so they check the node independently of the
    // formula in Expected.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.color.x << " " << c.color.y << " " << c.color.z << " x " << c.weight);
        test::SurfaceMaterial m{"lambert"};
        m.Root().SetValue("color", c.color, false);
        m.Root().SetValue("diffuse_weight", c.weight, false);
        m.Root().SetValue("transmission_color", float3{0.5f, 0.5f, 0.5f}, false); // reaches no closure member
        // Shading starts from junk rather than zeros: a lobe the node forgets to turn off would
        // keep its junk value and fail the full comparison below.
        const test::SurfaceResult r = test::Shade(m.Build(), sg, test::JunkClosure(), test::JunkTransmission());
        EXPECT_EQ(r.bsdf, BSDF_STANDARD_SURFACE);
        ExpectNear(r.closure.baseColor, c.baseColor, "baseColor");
        ExpectNear(r.closure.specularBaseSubsurface.y, c.baseWeight, "base weight");
        test::ExpectClosure(r.closure, Expected(test::JunkClosure(), sg, c.color, c.weight));
        // The transmission record has to come back exactly as it went in, even though
        // transmission_color is set.
        test::ExpectTransmission(r.transmission, test::JunkTransmission());
    }
}

// Opacity is one minus the transmission color, clamped per channel: (2, -1, 0) gives (0, 1, 1).
// The host-side flag is decided separately, from the raw value or the presence of a link, so it
// can be true where the opacity still comes out as 1.
TEST_P(LambertTest, CutOutOpacity) {
    test::ScopedSettings settings{GetParam()};
    struct Case {
        float3 transmission;
        bool link;
        float3 opacity;
        bool opacityShader;
    } cases[] = {
        {{0, 0, 0}, false, {1, 1, 1}, false},
        {{0.25f, 0.5f, 1.0f}, false, {0.75f, 0.5f, 0}, true},
        {{2, -1, 0}, false, {0, 1, 1}, true},
        {{0, 0, -0.5f}, false, {1, 1, 1}, true}, // a length above 0, even if clamped away
        {{0, 0, 0}, true, {1, 1, 1}, true},      // a link counts, even to black
        {{0.5f, 0.5f, 0.5f}, true, {0.5f, 0.5f, 0.5f}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.transmission.x << " " << c.transmission.y << " " << c.transmission.z
                                        << (c.link ? " linked" : ""));
        test::SurfaceMaterial m{"lambert"};
        if (c.link) m.Link("transmission_color", c.transmission);
        else m.Root().SetValue("transmission_color", c.transmission, false);
        // Asked before Build, so the answer rests on the material's graph alone and not on a
        // shading result.
        EXPECT_EQ(m.Material().OpacityShader(), c.opacityShader);
        ExpectNear(test::Shade(m.Build(), test::Hit(2)).opacity, c.opacity, "opacity");
    }
}

INSTANTIATE_TEST_SUITE_P(JitOffAndOn, LambertTest, ::testing::Values(false, true));

TEST(LambertDeclarationTest, TokenAndParameters) {
    std::unique_ptr<ShaderNode> node{node_registry::CreateNode("lambert", "n")};
    // An assertion that ends the test, because the lines below dereference the node and downcast
    // it without a check.
    ASSERT_TRUE(dynamic_cast<LambertNode *>(node.get()));
    EXPECT_EQ(node->TypeToken(), "lambert");
    EXPECT_EQ(static_cast<BSDFNode &>(*node).BSDFId(), BSDF_STANDARD_SURFACE);
    // Counts the inputs the tests above set by name: color, diffuse_weight and transmission_color.
    EXPECT_EQ(node->Inputs().size(), 3u);
    EXPECT_EQ(node->ValueType("diffuse_weight"), GRAPH_DATA_FLOAT);
}

} // namespace
} // namespace orvane
