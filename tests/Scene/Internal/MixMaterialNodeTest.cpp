// The mix node: which layer a sample chooses (and the lowered sample it
// hands on), the budgeted opacity, the compensated weight, weights driven
// per hit, layers that do not take part, nesting and a layer cycle.

#include "Scene/Internal/SurfaceTestNodes.h"

#include "Scene/Internal/MixMaterialNode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

using test::AddTaggedSurface;
using test::SurfaceResult;
using test::SurfaceRunner;

class MixMaterialNodeTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        settings.jit = GetParam();
        ShaderNode::SetGlobalSettings(&settings);
        ShaderNode::ResetParameterBlock();
        material = GraphMaterial::Create("mix");
        mix = material->CreateNode("mix_surface", "mix").get();
        material->SetRoot("mix");
    }
    void TearDown() override { ShaderNode::SetGlobalSettings(nullptr); }

    // Layers 1 (tag 1, BSDF 4) and 4 (tag 4, BSDF 5) with weights 0.3 and 0.5.
    void LinkTwoLayers() {
        AddTaggedSurface(*material, "one", 1.0f, 4);
        AddTaggedSurface(*material, "four", 4.0f, 5);
        material->ConnectNodes("mix", "layer_1", "one", "out");
        material->ConnectNodes("mix", "layer_4", "four", "out");
        mix->SetValue("weight_1", 0.3f, false);
        mix->SetValue("weight_4", 0.5f, false);
    }

    // The same with other weights and layer 4 of opacity `opacity4`, in a
    // fresh parameter block.
    void LinkTwoLayers(float weight1, float weight4, float3 opacity4) {
        ShaderNode::ResetParameterBlock();
        LinkTwoLayers();
        mix->SetValue("weight_1", weight1, false);
        mix->SetValue("weight_4", weight4, false);
        material->Node("four")->SetValue("opacity", opacity4, false);
    }

    ShaderSettings settings;
    std::shared_ptr<GraphMaterial> material;
    GraphNode *mix = nullptr;
};

// The chosen layer over a sweep of u.x: layer 4 up to 0.5, layer 1 up to
// 0.8, none above; the chosen layer sees u.x lowered by the weights tried
// before it, and u.y unchanged. One hit at a time and as one batch.
TEST_P(MixMaterialNodeTest, SampleSweepChoosesByWeight) {
    LinkTwoLayers();
    const SurfaceRunner runner{material};
    ASSERT_TRUE(runner.Valid());
    std::vector<ShaderGlobals> points;
    std::vector<float2> us;
    for (int i = 0; i <= 100; ++i) {
        points.push_back(test::GridPoint(i % test::kGridPoints));
        us.push_back(float2{0.01f * static_cast<float>(i), 0.25f});
    }
    us.push_back(float2{0.5f, 0.1f}); // the boundaries belong to the layer below them
    us.push_back(float2{0.8f, 0.1f});
    us.push_back(float2{std::nextafter(0.8f, 1.0f), 0.1f});
    points.resize(us.size(), test::GridPoint(3));

    const std::vector<SurfaceResult> batch = runner.RunBatch(points, us);
    for (size_t i = 0; i < us.size(); ++i) {
        const float x = us[i].x;
        SCOPED_TRACE(testing::Message() << "u.x " << x);
        const SurfaceResult single = runner.Run(points[i], us[i]);
        for (const SurfaceResult &r : {single, batch[i]}) {
            if (x <= 0.5f) {
                EXPECT_EQ(r.bsdf, 5u);
                EXPECT_EQ(r.closure.baseColor.x, 4.0f);
                EXPECT_EQ(r.closure.baseColor.y, x);
            } else if (x <= 0.8f) {
                EXPECT_EQ(r.bsdf, 4u);
                EXPECT_EQ(r.closure.baseColor.x, 1.0f);
                EXPECT_FLOAT_EQ(r.closure.baseColor.y, x - 0.5f);
            } else {
                EXPECT_EQ(r.bsdf, 0u);
                EXPECT_EQ(r.closure.coat, 0.0f) << "no layer filled the closure";
            }
            if (x <= 0.8f) {
                EXPECT_EQ(r.closure.coat, 1.0f) << "exactly one layer ran";
                EXPECT_EQ(r.closure.baseColor.z, us[i].y);
                EXPECT_EQ(r.closure.backFacing, points[i].backFacing);
            }
            EXPECT_EQ(r.closure.weight, 1.0f) << "mode 0 leaves the material's weight";
            EXPECT_TRUE(test::SameFloat(r.opacity.x, 0.8f)) << "two opaque layers: 0.3 + 0.5";
            EXPECT_EQ(r.opacity.x, r.opacity.z);
        }
    }
    EXPECT_FALSE(material->OpacityShader());
    EXPECT_EQ(runner.diagnostics.Messages().size(), 0u);
}

// The choice is a random selection with the weights as probabilities: over
// stratified samples each layer's share matches its weight.
TEST_P(MixMaterialNodeTest, SharesMatchWeights) {
    AddTaggedSurface(*material, "a", 0.0f);
    AddTaggedSurface(*material, "b", 1.0f);
    AddTaggedSurface(*material, "c", 2.0f);
    material->ConnectNodes("mix", "layer_0", "a", "out");
    material->ConnectNodes("mix", "layer_3", "b", "out");
    material->ConnectNodes("mix", "layer_7", "c", "out");
    const float weights[3] = {0.15f, 0.6f, 0.25f};
    mix->SetValue("weight_0", weights[0], false);
    mix->SetValue("weight_3", weights[1], false);
    mix->SetValue("weight_7", weights[2], false);
    const SurfaceRunner runner{material};
    constexpr int kSamples = 2000;
    int counts[3] = {};
    for (int i = 0; i < kSamples; ++i) {
        const SurfaceResult r = runner.Run(test::GridPoint(i % test::kGridPoints),
                                           float2{(static_cast<float>(i) + 0.5f) / kSamples, 0.0f});
        ASSERT_EQ(r.closure.coat, 1.0f);
        ++counts[static_cast<int>(r.closure.baseColor.x)];
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(counts[k] / static_cast<double>(kSamples), weights[k], 1e-3) << k;
}

// Opacity: weights clamped by the budget left from the higher layers, a
// transparent layer's opacity scaled by its weight, an opaque one adding its
// weight.
TEST_P(MixMaterialNodeTest, OpacityIsTheBudgetedSum) {
    struct Case {
        float weight1, weight4;
        float3 opacity4; // layer 1 is opaque
        float3 expected;
    } cases[] = {
        {0.3f, 0.5f, {1, 1, 1}, {0.8f, 0.8f, 0.8f}},
        {0.3f, 0.5f, {0.5f, 0.25f, 0.0f}, {0.55f, 0.425f, 0.3f}},
        {0.3f, 1.0f, {0.5f, 0.25f, 0.0f}, {0.5f, 0.25f, 0.0f}}, // weight 1 hides layer 1
        {0.7f, 0.5f, {0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}},   // layer 1 gets what is left
        {0.3f, 0.0f, {0.0f, 0.0f, 0.0f}, {0.3f, 0.3f, 0.3f}},
        {1.2f, -0.5f, {0.0f, 0.0f, 0.0f}, {1.2f, 1.2f, 1.2f}},  // a negative weight raises the budget
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.weight1 << " " << c.weight4 << " " << c.opacity4.x);
        LinkTwoLayers(c.weight1, c.weight4, c.opacity4);
        const bool transparent = c.opacity4.x < 1.0f;
        EXPECT_EQ(material->OpacityShader(), transparent);
        const SurfaceRunner runner{material};
        const float3 o = runner.Run(test::GridPoint(1)).opacity;
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(test::SameFloat(o[k], c.expected[k])) << k << ": " << o[k];
    }
}

// A hit on a mix that lets light through stands with the probability of the
// mix's opacity; the layer shaded there is chosen by its share of that
// opacity, its budgeted weight times its opacity over their sum, so that a
// layer the light passes is not shaded as well (a glass that lets the light
// through after a rough bounce was chosen again and reflected nothing).
TEST_P(MixMaterialNodeTest, ALayerThatLetsLightThroughIsChosenByItsShareOfTheOpacity) {
    struct Case {
        float weight1, weight4;
        float3 opacity4; // layer 1 is opaque
        double chance4;  // of layer 4 among the standing layers
    } cases[] = {
        {0.5f, 0.5f, {0.0f, 0.0f, 0.0f}, 0.0},                   // a glass after a rough bounce
        {0.3f, 0.5f, {0.5f, 0.5f, 0.5f}, 0.25 / 0.55},
        {0.3f, 0.5f, {0.5f, 0.25f, 0.0f}, 0.125 / 0.425},        // by the channels' mean
        {0.7f, 0.5f, {1.0f, 1.0f, 0.25f}, 0.375 / 0.875},        // layer 1 gets what is left
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.weight1 << " " << c.weight4 << " " << c.opacity4.z);
        LinkTwoLayers(c.weight1, c.weight4, c.opacity4);
        ASSERT_TRUE(material->OpacityShader());
        const SurfaceRunner runner{material};
        constexpr int kSamples = 2000;
        int fours = 0;
        for (int i = 0; i < kSamples; ++i) {
            const SurfaceResult r = runner.Run(test::GridPoint(i % test::kGridPoints),
                                               float2{(static_cast<float>(i) + 0.5f) / kSamples, 0.0f});
            ASSERT_EQ(r.closure.coat, 1.0f) << "a standing hit always shades a layer";
            if (r.closure.baseColor.x == 4.0f) ++fours;
        }
        EXPECT_NEAR(fours / static_cast<double>(kSamples), c.chance4, 1e-3);
    }
}

// Mode 1: the chosen closure's weight becomes total / chosen weight.
TEST_P(MixMaterialNodeTest, CompensationScalesTheChosenWeight) {
    LinkTwoLayers();
    mix->SetValue("mode", 1, false);
    const SurfaceRunner runner{material};
    const ShaderGlobals sg = test::GridPoint(5);
    EXPECT_FLOAT_EQ(runner.Run(sg, float2{0.2f, 0}).closure.weight, 0.8f / 0.5f);
    EXPECT_FLOAT_EQ(runner.Run(sg, float2{0.7f, 0}).closure.weight, 0.8f / 0.3f);
    EXPECT_EQ(runner.Run(sg, float2{0.9f, 0}).closure.weight, 1.0f) << "nothing chosen: the material's weight";

    // A layer of weight 0 is chosen only by u.x = 0; it contributes nothing
    // instead of an infinite weight.
    mix->SetValue("weight_4", 0.0f, false);
    const SurfaceRunner zero{material};
    const SurfaceResult r = zero.Run(sg, float2{0.0f, 0});
    EXPECT_EQ(r.bsdf, 5u);
    EXPECT_EQ(r.closure.weight, 0.0f);

    mix->SetValue("mode", 2, false);
    const SurfaceRunner other{material};
    EXPECT_EQ(other.Run(sg, float2{0.2f, 0}).closure.weight, 1.0f) << "only mode 1 compensates";
}

// A weight driven by an upstream node per hit; the weight of an unlinked
// layer still runs its upstream code, and changes nothing.
TEST_P(MixMaterialNodeTest, LinkedWeightsAreReadPerHit) {
    LinkTwoLayers();
    auto &source = material->CreateNode("shader_globals", "g"); // uv as float2: the weight is uv.x
    source->SetValue("type", 0, false);
    material->ConnectNodes("mix", "weight_4", "g", "out");
    material->ConnectNodes("mix", "weight_6", "g", "out");
    const SurfaceRunner runner{material};
    struct Case {
        float weight4, ux;
        float tag; // 0: none
    } cases[] = {{0.2f, 0.1f, 4}, {0.2f, 0.3f, 1}, {0.2f, 0.55f, 0}, {0.6f, 0.55f, 4}, {0.6f, 0.85f, 1}};
    for (const Case &c : cases) {
        ShaderGlobals sg = test::GridPoint(2);
        sg.uv = float2{c.weight4, 0.9f};
        const SurfaceResult r = runner.Run(sg, float2{c.ux, 0.0f});
        EXPECT_EQ(r.closure.baseColor.x, c.tag) << c.weight4 << " " << c.ux;
    }
}

// No layer, or layers linked to a pattern node and to a missing node: nothing
// takes part, the closure stays as prepared, and the material gets one
// warning.
TEST_P(MixMaterialNodeTest, LayersThatDoNotResolveTakeNoPart) {
    for (bool broken : {false, true}) {
        SCOPED_TRACE(broken);
        ShaderNode::ResetParameterBlock();
        material = GraphMaterial::Create(broken ? "broken" : "empty");
        mix = material->CreateNode("mix_surface", "mix").get();
        material->SetRoot("mix");
        if (broken) {
            material->CreateNode("arithmetic", "pattern");
            material->ConnectNodes("mix", "layer_2", "pattern", "out");
            mix->Connect("layer_5", "deleted", "out");
        }
        testing::internal::CaptureStdout();
        const SurfaceRunner runner{material};
        const std::string log = testing::internal::GetCapturedStdout();
        SurfaceClosure prepared;
        prepared.baseColor = float3{0.1f, 0.2f, 0.3f};
        const SurfaceResult r = runner.Run(test::GridPoint(0), float2{0.1f, 0.1f}, prepared);
        EXPECT_EQ(r.bsdf, 0u);
        EXPECT_EQ(r.closure.baseColor.z, 0.3f);
        EXPECT_EQ(r.closure.coat, 0.0f);
        EXPECT_EQ(r.opacity.x, 0.0f);
        EXPECT_EQ(r.transmission.roughness, 0.0f);
        EXPECT_FALSE(material->OpacityShader());
        EXPECT_EQ(test::CountLines(log, "material [broken]"), broken ? 1u : 0u) << log;
        EXPECT_EQ(runner.diagnostics.Count(ShaderDiagnostics::Kind::UnresolvedLink) > 0, broken);
    }
}

// The transmission record comes from the layer that the same sample
// chooses.
TEST_P(MixMaterialNodeTest, TransmissionFollowsTheChoice) {
    LinkTwoLayers();
    const SurfaceRunner runner{material};
    for (const auto &[ux, tag] : {std::pair{0.3f, 4.0f}, {0.6f, 1.0f}, {0.95f, 0.0f}}) {
        const SurfaceResult r = runner.Run(test::GridPoint(4), float2{ux, 0});
        EXPECT_EQ(r.transmission.transmissionIOR, tag) << ux;
        EXPECT_EQ(r.transmission.roughness, tag != 0.0f ? 1.0f : 0.0f) << ux;
    }
}

// A mix as a layer of a mix chooses again with the lowered sample; a mix
// that reaches itself through its layers is cut with a report, not a crash.
TEST_P(MixMaterialNodeTest, NestingAndCycles) {
    auto &inner = material->CreateNode("mix_surface", "inner");
    AddTaggedSurface(*material, "a", 1.0f, 1);
    AddTaggedSurface(*material, "b", 2.0f, 2);
    AddTaggedSurface(*material, "c", 3.0f, 3);
    material->ConnectNodes("inner", "layer_0", "a", "out");
    material->ConnectNodes("inner", "layer_1", "b", "out");
    inner->SetValue("weight_0", 0.5f, false);
    inner->SetValue("weight_1", 0.5f, false);
    material->ConnectNodes("mix", "layer_0", "c", "out");
    material->ConnectNodes("mix", "layer_1", "inner", "out");
    mix->SetValue("weight_0", 0.6f, false);
    mix->SetValue("weight_1", 0.4f, false);
    {
        const SurfaceRunner runner{material};
        // outer: inner for u.x <= 0.4, c for (0.4, 1]; inner sees u.x as is:
        // b for <= 0.5.
        EXPECT_EQ(runner.Run(test::GridPoint(0), float2{0.3f, 0}).bsdf, 2u);
        EXPECT_EQ(runner.Run(test::GridPoint(0), float2{0.7f, 0}).bsdf, 3u);
        inner->SetValue("weight_1", 0.1f, false);
        const SurfaceRunner edited{material};
        const SurfaceResult r = edited.Run(test::GridPoint(0), float2{0.3f, 0});
        EXPECT_EQ(r.bsdf, 1u) << "inner: 0.3 - 0.1 falls to layer 0";
        EXPECT_FLOAT_EQ(r.closure.baseColor.y, 0.2f);
    }
    material->ConnectNodes("inner", "layer_2", "mix", "out");
    inner->SetValue("weight_2", 1.0f, false);
    testing::internal::CaptureStdout();
    const SurfaceRunner cyclic{material};
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(cyclic.Valid());
    EXPECT_GE(cyclic.diagnostics.Count(ShaderDiagnostics::Kind::Cycle), 1u);
    EXPECT_EQ(cyclic.Run(test::GridPoint(0), float2{0.3f, 0}).bsdf, 0u) << "the cycle's link chooses nothing";
    EXPECT_EQ(cyclic.Run(test::GridPoint(0), float2{0.7f, 0}).bsdf, 3u);
    EXPECT_FALSE(material->OpacityShader());
}

INSTANTIATE_TEST_SUITE_P(JitOffAndOn, MixMaterialNodeTest, ::testing::Values(false, true));

TEST(MixMaterialNodeDeclarationTest, ParametersAndRegistration) {
    std::unique_ptr<ShaderNode> node{node_registry::CreateNode("mix_surface", "m")};
    ASSERT_TRUE(dynamic_cast<MixMaterialNode *>(node.get()));
    EXPECT_EQ(node->TypeToken(), "mix_surface");
    EXPECT_EQ(static_cast<BSDFNode &>(*node).BSDFId(), BSDF_STANDARD_SURFACE);
    EXPECT_EQ(node->Inputs().size(), 17u);
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(node->ValueType("layer_" + n), GRAPH_DATA_CLOSURE);
        EXPECT_EQ(node->ValueType("weight_" + n), GRAPH_DATA_FLOAT);
        EXPECT_EQ(node->Inputs().at("weight_" + n).floatValue, 1.0f);
    }
    EXPECT_EQ(node->ValueType("mode"), GRAPH_DATA_INT);
    EXPECT_EQ(node->Inputs().at("mode").intValue, 0);
    EXPECT_EQ(node->Outputs().at("out").type, GRAPH_DATA_CLOSURE);
}

} // namespace
} // namespace orvane
