// The surface switch: a constant index resolved while building, a linked
// index chosen per hit (an int or a float selects by value), the
// fallbacks with their warnings, the host opacity answer and nesting.

#include "Scene/Internal/SurfaceTestNodes.h"

#include "Scene/Internal/SurfaceSwitchNode.h"
#include "Support/Concat.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::AddTaggedSurface;
using test::SurfaceResult;
using test::SurfaceRunner;

class SurfaceSwitchNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShaderNode::SetGlobalSettings(nullptr);
        ShaderNode::ResetParameterBlock();
        material = GraphMaterial::Create("switch");
        node = material->CreateNode("surface_switch", "sw").get();
        material->SetRoot("sw");
        // Surface i has tag i and BSDF i % 6; surface 3 is transparent.
        for (int i = 0; i < 10; ++i)
            AddTaggedSurface(*material, test::Numbered("s", i), static_cast<float>(i), i % 6,
                             i == 3 ? float3{0.5f, 0.5f, 0.5f} : float3{1.0f, 1.0f, 1.0f});
    }
    void LinkInputs(std::initializer_list<int> inputs) {
        for (int i : inputs) material->ConnectNodes("sw", test::Numbered("input_", i), test::Numbered("s", i), "out");
    }

    std::shared_ptr<GraphMaterial> material;
    GraphNode *node = nullptr;
};

// A constant index: the selected input's surface, or nothing.
TEST_F(SurfaceSwitchNodeTest, ConstantIndexSelectsWhileBuilding) {
    struct Case {
        int index;
        std::vector<int> linked;
        float tag; // -1: nothing selected
        bool warns;
    } cases[] = {
        {2, {0, 2}, 2, false}, {3, {1, 3}, 3, false}, {0, {0}, 0, false},
        {2, {0}, -1, false},   // an input is linked, but not the selected one
        {5, {}, -1, false},    // nothing linked at all
        {10, {0, 9}, -1, true}, {-1, {0}, -1, true}, {1000, {0}, -1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index);
        SetUp();
        node->SetValue("index", c.index, false);
        for (int i : c.linked) LinkInputs({i});
        testing::internal::CaptureStdout();
        const SurfaceRunner runner{material};
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(test::CountLines(log, "outside 0 to 9"), c.warns ? 1u : 0u) << log;
        SurfaceClosure prepared;
        prepared.sheenColor = float3{0.5f, 0.5f, 0.5f};
        const SurfaceResult r = runner.Run(test::GridPoint(6), float2{0.5f, 0.5f}, prepared);
        if (c.tag >= 0) {
            const int selected = static_cast<int>(c.tag);
            EXPECT_EQ(r.bsdf, static_cast<uint>(selected % 6));
            EXPECT_EQ(r.closure.baseColor.x, c.tag);
            EXPECT_EQ(r.closure.coat, 1.0f) << "only the selected surface is in the plan";
            EXPECT_EQ(r.transmission.transmissionIOR, c.tag);
            EXPECT_EQ(r.opacity.x, selected == 3 ? 0.5f : 1.0f);
            EXPECT_EQ(material->OpacityShader(), selected == 3);
        } else {
            EXPECT_EQ(r.bsdf, 0u);
            EXPECT_EQ(r.closure.coat, 0.0f);
            EXPECT_EQ(r.closure.sheenColor.x, 0.5f) << "the closure stays as prepared";
            EXPECT_EQ(r.transmission.roughness, 0.0f);
            EXPECT_EQ(r.opacity.x, 1.0f);
            EXPECT_FALSE(material->OpacityShader());
        }
        EXPECT_EQ(material->BSDFId(), BSDF_STANDARD_SURFACE) << "whatever is selected";
    }
}

// A linked index chooses per hit among the linked inputs; other values take
// the default: nothing filled, opacity (1, 1, 1).
TEST_F(SurfaceSwitchNodeTest, LinkedIndexSwitchesPerHit) {
    LinkInputs({1, 3, 7});
    material->CreateNode("test_id_index", "id");
    material->ConnectNodes("sw", "index", "id", "out");
    node->SetValue("index", 7, false); // ignored while the index is linked
    const SurfaceRunner runner{material};
    ASSERT_TRUE(runner.Valid());
    EXPECT_TRUE(material->OpacityShader()) << "input 3 may be transparent";

    std::vector<ShaderGlobals> points;
    std::vector<float2> us;
    for (uint id = 0; id < 40; ++id) {
        ShaderGlobals sg = test::GridPoint(static_cast<int>(id));
        sg.idHash = id % 12 == 11 ? 0xFFFFFFFFu : id % 12; // also -1 as an int
        points.push_back(sg);
        us.emplace_back(0.1f, 0.2f);
    }
    const std::vector<SurfaceResult> batch = runner.RunBatch(points, us);
    for (size_t i = 0; i < points.size(); ++i) {
        const uint k = points[i].idHash;
        SCOPED_TRACE(testing::Message() << "index " << static_cast<int>(k));
        const bool selected = k == 1 || k == 3 || k == 7;
        for (const SurfaceResult &r : {runner.Run(points[i], us[i]), batch[i]}) {
            EXPECT_EQ(r.bsdf, selected ? k % 6 : 0u);
            EXPECT_EQ(r.closure.coat, selected ? 1.0f : 0.0f);
            EXPECT_EQ(r.closure.baseColor.x, selected ? static_cast<float>(k) : 0.0f);
            EXPECT_EQ(r.transmission.transmissionIOR, selected ? static_cast<float>(k) : 0.0f);
        }
        EXPECT_EQ(runner.Run(points[i], us[i]).opacity.x, k == 3 ? 0.5f : 1.0f);
    }
}

// An upstream int selects by value, and so does a float, truncated toward
// zero; a value without a linked input takes the default.
TEST_F(SurfaceSwitchNodeTest, LinkedIndexIsReadAsAnInt) {
    LinkInputs({1, 3});
    struct Case {
        bool asInt;
        float value;
        float tag; // -1: the default case
    } cases[] = {{true, 3.0f, 3}, {false, 3.0f, 3}, {false, 1.9f, 1}, {false, 2.0f, -1}, {false, -0.5f, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.asInt ? "int " : "float ") << c.value);
        auto &source = material->CreateNode("test_constant", "index_source");
        source->SetValue("value", c.value, false);
        source->SetValue("as_int", c.asInt ? 1 : 0, false);
        material->ConnectNodes("sw", "index", "index_source", "out");
        const SurfaceRunner runner{material};
        const SurfaceResult r = runner.Run(test::GridPoint(0));
        EXPECT_EQ(r.closure.baseColor.x, c.tag < 0 ? 0.0f : c.tag);
        EXPECT_EQ(r.bsdf, c.tag < 0 ? 0u : static_cast<uint>(c.tag) % 6u);
        EXPECT_EQ(r.opacity.x, c.tag == 3 ? 0.5f : 1.0f);
    }
}

// Links that lead nowhere: an index linked to a missing node falls back to
// the constant index, an input linked to a pattern node or a missing node
// counts as unlinked; one warning per material.
TEST_F(SurfaceSwitchNodeTest, DanglingLinksFallBackWithOneWarning) {
    LinkInputs({2, 4});
    node->Connect("index", "deleted", "out");
    node->SetValue("index", 4, false);
    material->CreateNode("arithmetic", "pattern");
    material->ConnectNodes("sw", "input_6", "pattern", "out");
    node->Connect("input_8", "gone", "out");
    testing::internal::CaptureStdout();
    const SurfaceRunner runner{material};
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(test::CountLines(log, "material [switch]"), 1u) << log;
    EXPECT_NE(log.find("'deleted', which is not in the graph"), std::string::npos) << log;
    EXPECT_EQ(runner.Run(test::GridPoint(0)).closure.baseColor.x, 4.0f);

    for (int index : {6, 8}) {
        node->SetValue("index", index, false);
        const SurfaceRunner fallback{material};
        const SurfaceResult r = fallback.Run(test::GridPoint(0));
        EXPECT_EQ(r.closure.coat, 0.0f) << index;
        EXPECT_EQ(r.opacity.x, 1.0f) << index;
        EXPECT_GE(fallback.diagnostics.Count(ShaderDiagnostics::Kind::UnresolvedLink), 1u);
    }

    // With a live index, the pattern-linked input gets no case.
    material->CreateNode("test_id_index", "id");
    material->ConnectNodes("sw", "index", "id", "out");
    const SurfaceRunner linked{material};
    for (uint id : {2u, 4u, 6u, 8u}) {
        ShaderGlobals sg = test::GridPoint(0);
        sg.idHash = id;
        EXPECT_EQ(linked.Run(sg).closure.baseColor.x, id <= 4 ? static_cast<float>(id) : 0.0f) << id;
    }
}

// Every linked input counts for the host answer with a linked index; only
// the selected one with a constant index.
TEST_F(SurfaceSwitchNodeTest, HostOpacityAnswer) {
    EXPECT_FALSE(material->OpacityShader()) << "nothing linked";
    LinkInputs({0, 3, 5});
    node->SetValue("index", 5, false);
    EXPECT_FALSE(material->OpacityShader());
    node->SetValue("index", 3, false);
    EXPECT_TRUE(material->OpacityShader());
    node->SetValue("index", 0, false);
    material->CreateNode("test_id_index", "id");
    material->ConnectNodes("sw", "index", "id", "out");
    EXPECT_TRUE(material->OpacityShader());
}

// A switch as an input of a switch forwards in turn; a switch that reaches
// itself is cut with a report.
TEST_F(SurfaceSwitchNodeTest, NestingAndCycles) {
    LinkInputs({1, 2});
    node->SetValue("index", 2, false);
    auto &outer = material->CreateNode("surface_switch", "outer");
    material->SetRoot("outer");
    material->ConnectNodes("outer", "input_0", "sw", "out");
    {
        const SurfaceRunner runner{material};
        EXPECT_EQ(runner.Run(test::GridPoint(0)).closure.baseColor.x, 2.0f);
    }
    material->ConnectNodes("sw", "input_2", "outer", "out");
    outer->SetValue("index", 0, false);
    testing::internal::CaptureStdout();
    const SurfaceRunner cyclic{material};
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(cyclic.Valid());
    EXPECT_GE(cyclic.diagnostics.Count(ShaderDiagnostics::Kind::Cycle), 1u);
    const SurfaceResult r = cyclic.Run(test::GridPoint(0));
    EXPECT_EQ(r.bsdf, 0u);
    EXPECT_EQ(r.closure.coat, 0.0f);
    EXPECT_FALSE(material->OpacityShader());
}

TEST(SurfaceSwitchNodeDeclarationTest, ParametersAndRegistration) {
    std::unique_ptr<ShaderNode> node{node_registry::CreateNode("surface_switch", "s")};
    ASSERT_TRUE(dynamic_cast<SurfaceSwitchNode *>(node.get()));
    EXPECT_EQ(node->TypeToken(), "surface_switch");
    EXPECT_EQ(static_cast<BSDFNode &>(*node).BSDFId(), BSDF_STANDARD_SURFACE);
    ASSERT_EQ(node->Inputs().size(), 11u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(node->ValueType("input_" + std::to_string(i)), GRAPH_DATA_CLOSURE);
    EXPECT_EQ(node->ValueType("index"), GRAPH_DATA_INT);
    EXPECT_EQ(node->Inputs().at("index").intValue, 0);
    EXPECT_EQ(node->Outputs().at("out").type, GRAPH_DATA_CLOSURE);
}

} // namespace
} // namespace orvane
