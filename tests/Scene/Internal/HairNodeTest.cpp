// The hair node: the fibre parameters it stores through the hair closure
// accessor, the melanin varied per hit object, the diffuse color limited by
// depth, the second roughness, and the simplified closure of the glossy
// filter.

#include "Scene/Internal/SurfaceTestNodes.h"

#include "Internal/Records/HairClosureAccessor.h"
#include "Scene/Internal/HairNode.h"

#include <gtest/gtest.h>

#include <map>

namespace orvane {
namespace {

using test::SurfaceResult;
using test::SurfaceRunner;

class HairNodeTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        settings.jit = GetParam();
        ShaderNode::SetGlobalSettings(&settings);
        ShaderNode::ResetParameterBlock();
        material = GraphMaterial::Create("hair");
        node = material->CreateNode("hair", "h").get();
        material->SetRoot("h");
    }
    void TearDown() override { ShaderNode::SetGlobalSettings(nullptr); }

    SurfaceResult Run(const ShaderGlobals &sg) {
        ShaderNode::ResetParameterBlock();
        const SurfaceRunner runner{material};
        EXPECT_TRUE(runner.Valid());
        return runner.Run(sg);
    }

    ShaderSettings settings;
    std::shared_ptr<GraphMaterial> material;
    GraphNode *node = nullptr;
};

TEST_P(HairNodeTest, DefaultsThroughTheAccessor) {
    ShaderGlobals sg = test::GridPoint(3);
    sg.idHash = 12345;
    const SurfaceResult r = Run(sg);
    EXPECT_EQ(r.bsdf, BSDF_HAIR);
    const ConstHairClosureAccessor hair{r.closure};
    EXPECT_EQ(hair.BaseColor().y, 1.0f);
    EXPECT_EQ(hair.Melanin(), 0.7f) << "no randomness by default";
    EXPECT_EQ(hair.Pheomelanin(), 1.0f);
    EXPECT_EQ(hair.RoughnessX(), 0.2f);
    EXPECT_EQ(hair.RoughnessY(), 0.2f);
    EXPECT_EQ(hair.IOR(), 1.55f);
    EXPECT_EQ(hair.Shift(), 0.03f);
    EXPECT_EQ(hair.DiffuseWeight(), 0.0f);
    EXPECT_EQ(hair.DiffuseColor().x, 1.0f) << "a camera hit is within the diffuse depth";
    EXPECT_EQ(hair.Tints().tt.z, 1.0f);
    EXPECT_EQ(r.closure.backFacing, sg.backFacing);
    EXPECT_EQ(r.closure.normal.x, sg.normal.x);
    EXPECT_EQ(r.opacity.x, 1.0f);
    EXPECT_FALSE(material->OpacityShader());
    EXPECT_EQ(material->BSDFId(), BSDF_HAIR);
}

// Each value lands in its member: distinct values in, the same values out.
TEST_P(HairNodeTest, ValuesReachTheirMembers) {
    node->SetValue("base_color", float3{0.1f, 0.2f, 0.3f}, false);
    node->SetValue("roughness_x", 0.35f, false);
    node->SetValue("roughness_y", 0.8f, false);
    node->SetValue("melanin", 0.4f, false);
    node->SetValue("pheomelanin", 0.6f, false);
    node->SetValue("ior", 1.7f, false);
    node->SetValue("shift", -0.05f, false);
    node->SetValue("diffuse_weight", 0.25f, false);
    node->SetValue("diffuse_color", float3{0.4f, 0.5f, 0.6f}, false);
    node->SetValue("specularTint", float3{0.9f, 0.8f, 0.7f}, false);
    node->SetValue("transmissionTint", float3{0.6f, 0.5f, 0.4f}, false);
    node->SetValue("specular2Tint", float3{0.3f, 0.2f, 0.1f}, false);
    for (int aniso : {0, 1}) {
        node->SetValue("roughness_aniso", aniso, false);
        const SurfaceResult r = Run(test::GridPoint(0));
        const ConstHairClosureAccessor hair{r.closure};
        EXPECT_EQ(hair.BaseColor().z, 0.3f);
        EXPECT_EQ(hair.RoughnessX(), 0.35f);
        EXPECT_EQ(hair.RoughnessY(), aniso ? 0.8f : 0.35f) << "without anisotropy both roughnesses agree";
        EXPECT_EQ(hair.Melanin(), 0.4f);
        EXPECT_EQ(hair.Pheomelanin(), 0.6f);
        EXPECT_EQ(hair.IOR(), 1.7f);
        EXPECT_EQ(hair.Shift(), -0.05f);
        EXPECT_EQ(hair.DiffuseWeight(), 0.25f);
        EXPECT_EQ(hair.DiffuseColor().y, 0.5f);
        const HairTints tints = hair.Tints();
        // The R lobe takes "specular2Tint", the TRT lobe "specularTint".
        EXPECT_EQ(tints.trt.x, 0.9f);
        EXPECT_EQ(tints.tt.y, 0.5f);
        EXPECT_EQ(tints.r.z, 0.1f);
    }
}

// Melanin 0.9 with randomness 0.5 varies uniformly over [0.45, 1.35] by hit
// object, clamped to 1: the same idHash always gets the same value, and over
// many objects the values spread as that uniform law says.
TEST_P(HairNodeTest, MelaninVariesByHitObject) {
    node->SetValue("melanin", 0.9f, false);
    node->SetValue("melanin_randomness", 0.5f, false);
    ShaderNode::ResetParameterBlock();
    const SurfaceRunner runner{material};
    constexpr int kObjects = 4000;
    int clamped = 0;
    double sum = 0.0;
    int bins[5] = {};
    std::map<uint, float> seen;
    for (int i = 0; i < kObjects; ++i) {
        ShaderGlobals sg = test::GridPoint(i % test::kGridPoints);
        sg.idHash = static_cast<uint>(i) * 2654435761u + 17u;
        const float m = ConstHairClosureAccessor{runner.Run(sg).closure}.Melanin();
        ASSERT_GE(m, 0.45f);
        ASSERT_LE(m, 1.0f);
        sg.position = sg.position + float3{1.0f, 1.0f, 1.0f}; // another point of the same object
        ASSERT_EQ(ConstHairClosureAccessor{runner.Run(sg).closure}.Melanin(), m);
        EXPECT_EQ(HairNode::RandomizedMelanin(0.9f, 0.5f, sg.idHash), m);
        if (m == 1.0f) ++clamped;
        else {
            sum += m;
            ++bins[std::min(4, static_cast<int>((m - 0.45f) / 0.11f))];
        }
    }
    // P(clamped) = (1.35 - 1) / 0.9; the rest uniform on [0.45, 1).
    EXPECT_NEAR(clamped / static_cast<double>(kObjects), 0.35 / 0.9, 0.03);
    EXPECT_NEAR(sum / (kObjects - clamped), 0.725, 0.01);
    for (int b : bins) EXPECT_NEAR(b / static_cast<double>(kObjects - clamped), 0.2, 0.03);
    EXPECT_EQ(HairNode::RandomizedMelanin(0.9f, 0.0f, 77u), 0.9f);
}

// The diffuse color is black from "diffuse_depth" delta, transmission and
// subsurface bounces on; rough bounces do not count. (The glossy filter is
// off: after a rough bounce it would replace the stored diffuse color.)
TEST_P(HairNodeTest, DiffuseColorByDepth) {
    settings.glossyFilter = 0.0f;
    node->SetValue("diffuse_color", float3{0.5f, 0.6f, 0.7f}, false);
    struct Case {
        int diffuseDepth;
        uint4 depth; // rough, delta, transmission, subsurface
        bool black;
    } cases[] = {
        {1, {0, 0, 0, 0}, false}, {1, {5, 0, 0, 0}, false}, {1, {0, 1, 0, 0}, true}, {1, {0, 0, 1, 0}, true},
        {1, {0, 0, 0, 1}, true},  {0, {0, 0, 0, 0}, true},  {3, {0, 1, 1, 0}, false}, {3, {0, 1, 1, 1}, true},
        {-1, {0, 0, 0, 0}, true},
    };
    for (const Case &c : cases) {
        node->SetValue("diffuse_depth", c.diffuseDepth, false);
        ShaderGlobals sg = test::GridPoint(8);
        sg.depthRecord = c.depth;
        const float3 d = ConstHairClosureAccessor{Run(sg).closure}.DiffuseColor();
        EXPECT_EQ(d.y, c.black ? 0.0f : 0.6f) << c.diffuseDepth << " " << c.depth.y << c.depth.z << c.depth.w;
    }
}

// With the glossy filter on, a hit after a rough bounce is handed to the
// standard surface with the base color blended towards the diffuse color.
TEST_P(HairNodeTest, GlossyFilterSimplifiesAfterARoughBounce) {
    node->SetValue("base_color", float3{1.0f, 0.0f, 0.5f}, false);
    node->SetValue("diffuse_color", float3{0.0f, 0.0f, 1.0f}, false);
    node->SetValue("diffuse_weight", 0.25f, false);
    node->SetValue("diffuse_depth", 4, false);
    struct Case {
        float glossyFilter;
        uint roughDepth;
        uint bsdf;
    } cases[] = {{0.0f, 0, 2}, {0.0f, 1, 2}, {1.0f, 0, 2}, {1.0f, 1, 0}, {0.5f, 3, 0}, {1.0f, 0x100, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.glossyFilter << " " << c.roughDepth);
        settings.glossyFilter = c.glossyFilter;
        ShaderGlobals sg = test::GridPoint(2);
        sg.depthRecord = uint4{c.roughDepth, 0, 0, 0};
        const SurfaceResult r = Run(sg);
        EXPECT_EQ(r.bsdf, c.bsdf);
        const float3 expected = c.bsdf == 0 ? float3{0.75f, 0.0f, 0.625f} : float3{0.0f, 0.0f, 1.0f};
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(r.closure.baseColor[k], expected[k]) << k;
        EXPECT_EQ(ConstHairClosureAccessor{r.closure}.BaseColor().x, 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(JitOffAndOn, HairNodeTest, ::testing::Values(false, true));

TEST(HairNodeDeclarationTest, ParametersAndRegistration) {
    std::unique_ptr<ShaderNode> node{node_registry::CreateNode("hair", "h")};
    ASSERT_TRUE(dynamic_cast<HairNode *>(node.get()));
    EXPECT_EQ(node->TypeToken(), "hair");
    EXPECT_EQ(node->Inputs().size(), 15u);
    EXPECT_TRUE(node->Outputs().empty());
    struct Float {
        const char *name;
        float value;
    } floats[] = {{"roughness_x", 0.2f}, {"roughness_y", 0.2f},    {"melanin", 0.7f},
                  {"pheomelanin", 1.0f}, {"melanin_randomness", 0}, {"ior", 1.55f},
                  {"shift", 0.03f},      {"diffuse_weight", 0}};
    for (const Float &f : floats) {
        EXPECT_EQ(node->ValueType(f.name), GRAPH_DATA_FLOAT) << f.name;
        EXPECT_EQ(node->Inputs().at(f.name).floatValue, f.value) << f.name;
    }
    for (const char *name : {"base_color", "diffuse_color", "specularTint", "transmissionTint", "specular2Tint"})
        EXPECT_EQ(node->ValueType(name), GRAPH_DATA_FLOAT3) << name;
    EXPECT_EQ(node->Inputs().at("roughness_aniso").intValue, 0);
    EXPECT_EQ(node->Inputs().at("diffuse_depth").intValue, 1);
}

} // namespace
} // namespace orvane
