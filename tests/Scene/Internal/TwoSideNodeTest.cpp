// The two-sided node: the side chosen by backFacing, sides that do not
// resolve, the host opacity answer, batches of mixed sides, nesting and a
// side cycle.

#include "Scene/Internal/SurfaceTestNodes.h"

#include "Scene/Internal/TwoSideNode.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::AddTaggedSurface;
using test::SurfaceResult;
using test::SurfaceRunner;

class TwoSideNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShaderNode::SetGlobalSettings(nullptr);
        ShaderNode::ResetParameterBlock();
        material = GraphMaterial::Create("two_sided");
        material->CreateNode("two_side", "ts");
        material->SetRoot("ts");
        // front: standard surface, opaque; back: dielectric, half transparent.
        AddTaggedSurface(*material, "front", 1.0f, BSDF_STANDARD_SURFACE);
        AddTaggedSurface(*material, "back", 2.0f, BSDF_MULTISCATTER_DIELECTRIC, float3{0.5f, 0.25f, 1.0f});
    }
    void Link(const char *side, const char *node) { material->ConnectNodes("ts", side, node, "out"); }

    std::shared_ptr<GraphMaterial> material;
};

ShaderGlobals Side(bool backFacing) {
    ShaderGlobals sg = test::GridPoint(1);
    sg.backFacing = backFacing;
    return sg;
}

// Which side shades a hit, for every combination of linked sides.
TEST_F(TwoSideNodeTest, BackFacingChoosesTheSide) {
    struct Case {
        bool front, back, backFacing;
        uint bsdf;
        float tag; // 0: the closure is left as prepared
        float3 opacity;
    } cases[] = {
        {true, true, false, 0, 1, {1, 1, 1}},
        {true, true, true, 5, 2, {0.5f, 0.25f, 1}},
        {true, false, false, 0, 1, {1, 1, 1}},
        {true, false, true, 0, 0, {1, 1, 1}},
        {false, true, false, 0, 0, {1, 1, 1}},
        {false, true, true, 5, 2, {0.5f, 0.25f, 1}},
        {false, false, true, 0, 0, {1, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "front " << c.front << " back " << c.back << " backFacing " << c.backFacing);
        SetUp();
        if (c.front) Link("front", "front");
        if (c.back) Link("back", "back");
        const SurfaceRunner runner{material};
        ASSERT_TRUE(runner.Valid());
        SurfaceClosure prepared;
        prepared.specularColor = float3{0.7f, 0.7f, 0.7f};
        const SurfaceResult r = runner.Run(Side(c.backFacing), float2{0.25f, 0.5f}, prepared);
        EXPECT_EQ(r.bsdf, c.bsdf);
        EXPECT_EQ(r.closure.baseColor.x, c.tag);
        EXPECT_EQ(r.closure.coat, c.tag != 0.0f ? 1.0f : 0.0f) << "only the chosen side runs";
        EXPECT_EQ(r.closure.specularColor.x, 0.7f);
        EXPECT_EQ(r.transmission.transmissionIOR, c.tag);
        if (c.tag != 0.0f) {
            EXPECT_EQ(r.closure.backFacing, c.backFacing);
            EXPECT_EQ(r.closure.baseColor.y, 0.25f) << "the side gets the caller's sample";
        }
        for (int k = 0; k < 3; ++k) EXPECT_EQ(r.opacity[k], c.opacity[k]) << k;
        EXPECT_EQ(material->OpacityShader(), c.back) << "only the back may be transparent";
    }
}

// One batch with hits on both sides gives each lane its side.
TEST_F(TwoSideNodeTest, BatchesSplitBySide) {
    Link("front", "front");
    Link("back", "back");
    const SurfaceRunner runner{material};
    std::vector<ShaderGlobals> points;
    std::vector<float2> us;
    for (int i = 0; i < 100; ++i) {
        points.push_back(test::GridPoint(i)); // backFacing on every third point
        us.emplace_back(0.01f * static_cast<float>(i), 0.0f);
    }
    const std::vector<SurfaceResult> results = runner.RunBatch(points, us);
    for (size_t i = 0; i < points.size(); ++i) {
        const bool back = points[i].backFacing;
        EXPECT_EQ(results[i].bsdf, back ? 5u : 0u) << i;
        EXPECT_EQ(results[i].closure.baseColor.x, back ? 2.0f : 1.0f) << i;
        EXPECT_EQ(results[i].closure.baseColor.y, us[i].x) << i;
        EXPECT_EQ(results[i].opacity.y, back ? 0.25f : 1.0f) << i;
        EXPECT_EQ(results[i].closure.coat, 1.0f) << i;
    }
}

// A side linked to a pattern node or to a missing node acts as unlinked, with
// one warning for the material.
TEST_F(TwoSideNodeTest, UnresolvedSidesActAsUnlinked) {
    material->CreateNode("arithmetic", "pattern");
    Link("front", "pattern");
    material->Node("ts")->Connect("back", "deleted", "out");
    testing::internal::CaptureStdout();
    const SurfaceRunner runner{material};
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(test::CountLines(log, "material [two_sided]"), 1u) << log;
    EXPECT_GE(runner.diagnostics.Count(ShaderDiagnostics::Kind::UnresolvedLink), 2u);
    for (bool back : {false, true}) {
        const SurfaceResult r = runner.Run(Side(back));
        EXPECT_EQ(r.bsdf, 0u);
        EXPECT_EQ(r.closure.coat, 0.0f);
        EXPECT_EQ(r.opacity.x, 1.0f);
    }
    EXPECT_FALSE(material->OpacityShader());
}

// A two-sided node as a side of another resolves again on the same side; a
// node that is its own side is cut with a report.
TEST_F(TwoSideNodeTest, NestingAndCycles) {
    material->CreateNode("two_side", "outer");
    material->SetRoot("outer");
    material->ConnectNodes("outer", "front", "ts", "out");
    material->ConnectNodes("outer", "back", "ts", "out");
    Link("front", "front");
    Link("back", "back");
    {
        const SurfaceRunner runner{material};
        EXPECT_EQ(runner.Run(Side(false)).closure.baseColor.x, 1.0f);
        EXPECT_EQ(runner.Run(Side(true)).closure.baseColor.x, 2.0f);
        EXPECT_TRUE(material->OpacityShader());
    }
    Link("back", "ts");
    testing::internal::CaptureStdout();
    const SurfaceRunner cyclic{material};
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(cyclic.Valid());
    EXPECT_GE(cyclic.diagnostics.Count(ShaderDiagnostics::Kind::Cycle), 1u);
    EXPECT_EQ(cyclic.Run(Side(false)).closure.baseColor.x, 1.0f);
    const SurfaceResult back = cyclic.Run(Side(true));
    EXPECT_EQ(back.bsdf, 0u);
    EXPECT_EQ(back.opacity.x, 1.0f);
    EXPECT_FALSE(material->OpacityShader());
}

TEST(TwoSideNodeDeclarationTest, ParametersAndRegistration) {
    std::unique_ptr<ShaderNode> node{node_registry::CreateNode("two_side", "t")};
    ASSERT_TRUE(dynamic_cast<TwoSideNode *>(node.get()));
    EXPECT_EQ(node->TypeToken(), "two_side");
    EXPECT_EQ(static_cast<BSDFNode &>(*node).BSDFId(), BSDF_STANDARD_SURFACE);
    ASSERT_EQ(node->Inputs().size(), 2u);
    EXPECT_EQ(node->ValueType("front"), GRAPH_DATA_CLOSURE);
    EXPECT_EQ(node->ValueType("back"), GRAPH_DATA_CLOSURE);
    EXPECT_EQ(node->Outputs().at("out").type, GRAPH_DATA_CLOSURE);
}

} // namespace
} // namespace orvane
