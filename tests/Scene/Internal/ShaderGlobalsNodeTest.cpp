// The shader-globals node: each "type" against the quantity of the shading
// globals it publishes, over a grid of points, and its emission-only closure.

#include "Scene/ShaderGraph/ShaderTestNodes.h"

#include "Internal/Records/SurfaceClosure.h"
#include "Internal/Records/LightSample.h"
#include "Scene/ShaderGraph/MaterialInstance.h"
#include "Scene/ShaderGraph/GraphEvaluation.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/Internal/ShaderGlobalsNode.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvane {
namespace {

// Runs plans of the node against shading globals and compares them with quantities computed in the
// test. The fixture installs its own global settings around each test and removes them afterwards;
// its Plan helper builds a one-node graph for a given type and colour. The other two tests bypass
// that helper: one connects a float reader to the node, the other makes the node the root of a
// material and runs the material's closure and opacity plans.
class ShaderGlobalsNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.time = 2.0f;
        ShaderNode::SetGlobalSettings(&settings);
        ShaderNode::ResetParameterBlock();
    }
    // The settings are a member of the fixture, which is destroyed after each test, so the global
    // pointer must not outlast it.
    void TearDown() override { ShaderNode::SetGlobalSettings(nullptr); }

    // Each call replaces the graph held by the fixture and with it the previous node; the new
    // graph stays alive while the returned plan is used.
    ShaderPlan Plan(int type, float3 color) {
        graph = std::make_unique<ShaderGraph>();
        auto &node = graph->CreateNode("shader_globals", "g");
        node->SetValue("type", type, false);
        node->SetValue("emission_color", color, false);
        return BuildOutputPlan(graph->Nodes(), "g", "out", diagnostics);
    }

    ShaderSettings settings;
    ShaderDiagnostics diagnostics{"globals"};
    std::unique_ptr<ShaderGraph> graph;
};

// Written out component by component so that the expected bitangent does not depend on the
// library's cross product.
float3 Cross(float3 a, float3 b) { return float3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

TEST_F(ShaderGlobalsNodeTest, TypesPublishTheirQuantity) {
    const float3 c{0.5f, 2.0f, -1.0f};
    // The globals of the odd points hold a pointer to this object, so it has to live until the
    // last plan has run.
    LightSample light;
    light.direction = compute::normalize(float3{0.3f, -0.4f, 0.8f});
    using Quantity = std::function<float4(const ShaderGlobals &)>;
    // Most quantities are multiplied by the emission colour, some are published as they are. Both
    // helpers leave w at 0, and w is compared as well.
    auto scaled = [c](float3 v) { return float4{v.x * c.x, v.y * c.y, v.z * c.z, 0.0f}; };
    auto plain = [](float3 v) { return float4{v.x, v.y, v.z, 0.0f}; };
    const std::vector<std::pair<int, Quantity>> types = {
        {0, [c](const ShaderGlobals &sg) { return float4{sg.uv.x * c.x, sg.uv.y * c.y, 0, 0}; }},
        {1, [&](const ShaderGlobals &sg) { return scaled(sg.position); }},
        {2, [&](const ShaderGlobals &sg) { return scaled(sg.rayDirection); }},
        {3, [](const ShaderGlobals &) { return float4{}; }},
        {4, [&](const ShaderGlobals &sg) { return scaled(sg.normal); }},
        {5, [](const ShaderGlobals &) { return float4{}; }},
        {6, [&](const ShaderGlobals &) { return scaled(float3{2.0f, 2.0f, 2.0f}); }},
        {7,
         [&](const ShaderGlobals &sg) {
             // Without a light sample the type gives zero, even though the plan was built to read
             // one.
             if (!sg.lightSample) return float4{};
             // The absolute value makes a light behind the surface count like one in front:
             // cosines of -0.6 and 0.6 both give 0.6.
             const float d = std::abs(sg.normal.x * light.direction.x + sg.normal.y * light.direction.y +
                                      sg.normal.z * light.direction.z);
             return scaled(float3{d, d, d});
         }},
        {11, [&](const ShaderGlobals &sg) { return plain(sg.objectPosition); }},
        {12, [&](const ShaderGlobals &sg) { return plain(sg.tangent); }},
        {13, [&](const ShaderGlobals &sg) { return plain(compute::normalize(Cross(sg.normal, sg.tangent))); }},
        {14, [&](const ShaderGlobals &) { return scaled(float3{48.0f, 48.0f, 48.0f}); }},
        {15, [](const ShaderGlobals &) { return float4{}; }},
        {-2, [](const ShaderGlobals &) { return float4{}; }},
    };
    for (const auto &[type, quantity] : types) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        const ShaderPlan plan = Plan(type, c);
        ASSERT_TRUE(plan.Valid());
        // The flag is a property of the plan, checked before any run: type 7 alone sets it among
        // the types listed.
        EXPECT_EQ(plan.ReadsLightSample(), type == 7);
        EXPECT_EQ(plan.RecordReads(), type == 0 ? unsigned{kRecordUV} : 0u) << "the uvs, of the optional parts";
        for (int i = 0; i < test::kGridPoints; ++i) {
            ShaderGlobals sg = test::GridPoint(i);
            // The even points keep the pointer of the grid point, so type 7 is seen both with a
            // light and as the grid delivers it.
            if (i % 2) sg.lightSample = &light; // half the points after light sampling
            const float4 r = test::RunPlan(plan, sg);
            const float4 e = quantity(sg);
            for (int k = 0; k < 4; ++k) ASSERT_TRUE(test::SameFloat(r[k], e[k])) << "point " << i << " [" << k << "]";
        }
    }
}

// uv is published as a float2: a float reader downstream takes its x, a
// float3 reader gets (u, v, 0).
TEST_F(ShaderGlobalsNodeTest, UvIsAFloat2ForReaders) {
    // The node map is filled by hand here, and the key of each entry matches the name given to the
    // node, by which Connect refers to it.
    NodeMap nodes;
    nodes["g"] = std::make_unique<ShaderGlobalsNode>("g");
    nodes["f"] = std::make_unique<test::ReaderNode<float>>("f");
    nodes["f"]->Connect("in", "g", "out");
    const ShaderPlan plan = BuildOutputPlan(nodes, "f", "out", diagnostics);
    ShaderGlobals sg;
    sg.uv = float2{0.25f, 0.75f};
    // The mean of 0.25 and 0.75 would be 0.5, so the expected 0.25 tells the two conversions
    // apart.
    EXPECT_EQ(test::RunPlan(plan, sg).x, 0.25f) << "not the mean: a float2 is not averaged";
}

// The expected emission is the product of strength and colour: 2 * (1, 0.5, 0) = (2, 1, 0), and
// strength 0 gives black whatever the colour.
TEST_F(ShaderGlobalsNodeTest, EmissionOnlyClosure) {
    struct Case {
        float emission;
        float3 color;
        float3 expected;
    } cases[] = {{0.0f, {1, 1, 1}, {0, 0, 0}}, {2.0f, {1, 0.5f, 0}, {2, 1, 0}}};
    for (const Case &c : cases) {
        ShaderNode::ResetParameterBlock();
        std::shared_ptr<GraphMaterial> material = GraphMaterial::Create("glow");
        auto &node = material->CreateNode("shader_globals", "g");
        node->SetValue("emission", c.emission, false);
        node->SetValue("emission_color", c.color, false);
        material->SetRoot("g");
        ASSERT_TRUE(material->Valid());
        EXPECT_EQ(material->BSDFId(), BSDF_STANDARD_SURFACE);
        EXPECT_FALSE(material->OpacityShader());

        const auto instance = material->CreateInstance(nullptr, material);
        SurfacePlans plans = BuildSurfacePlans(*instance, diagnostics);
        // Filled with values unlike the expected ones, so the checks can tell members the plan
        // resets (base colour, solid) from members it leaves alone (normal, specular index).
        SurfaceClosure closure;
        closure.baseColor = float3{0.3f, 0.3f, 0.3f};
        closure.solid = true;
        closure.normal = float3{0, 0, 1};
        closure.specularIOR = 1.33f;
        ShadingPoint point;
        point.closure = &closure;
        const float4 bsdf = test::RunPlan(plans.closure, test::GridPoint(4), point);
        uint32_t bits;
        // Copies the bit pattern out of the float. A float comparison would also accept -0, whose
        // bits are not zero.
        std::memcpy(&bits, &bsdf.x, 4);
        EXPECT_EQ(bits, 0u);
        EXPECT_EQ(closure.emission.x, c.expected.x);
        EXPECT_EQ(closure.emission.y, c.expected.y);
        EXPECT_EQ(closure.emission.z, c.expected.z);
        EXPECT_EQ(closure.weight, 1.0f);
        EXPECT_EQ(closure.baseColor.x, 0.0f);
        EXPECT_FALSE(closure.solid);
        EXPECT_EQ(closure.normal.z, 1.0f) << "untouched";
        EXPECT_EQ(closure.specularIOR, 1.33f) << "untouched";
        const float4 opacity = test::RunPlan(plans.opacity, test::GridPoint(4));
        EXPECT_EQ(opacity.x, 1.0f);
        EXPECT_EQ(opacity.z, 1.0f);
        // The material transmits nothing, so its transmission plan has no steps at all.
        EXPECT_EQ(plans.transmission.StepCount(), 0u);
    }
}

} // namespace
} // namespace orvane
