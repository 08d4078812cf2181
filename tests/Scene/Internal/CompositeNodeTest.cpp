// The "composite_value" node through its plans on a grid of shading points,
// against the layer compositing written out here: the blend modes, which
// layers take part, and the normal blend's use of the previous layer's
// opacity (not the accumulated coverage), which the hosts rely on.

#include "Scene/Internal/PatternNodeTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

struct Layer {
    int index;
    float3 color;
    int mode = 0;
    float opacity = 1.0f;
    bool linked = false; // layer colour = UnitColor of the point
};

float BlendChannel(int mode, float c, float r, float a) {
    switch (mode) {
    case 1: return (c + r) * 0.5f;
    case 2: return c + r;
    case 3: return c + r - 1.0f;
    case 5: return (c <= 0.0f && r <= 0.0f) ? c : c * r;
    case 8: return c + r - c * r;
    case 9: return c / (1.0f - r);
    case 14: return c > 0.5f ? 1.0f - 2.0f * (1.0f - c) * (1.0f - r) : 2.0f * r * c;
    case 15: return (1.0f - 2.0f * c) * r * r + 2.0f * r * c;
    case 25: return c;
    default: return r + c * (1.0f - a);
    }
}

// Layers in index order; an unlinked black layer is skipped; the declared
// layers not listed are white, mode 0, opacity 1.
float3 Composite(const std::vector<Layer> &given, const ShaderGlobals &sg) {
    std::vector<Layer> layers;
    for (int i = 0; i < 8; ++i) {
        Layer l{i, float3{1.0f}};
        for (const Layer &g : given)
            if (g.index == i) l = g;
        layers.push_back(l);
    }
    float3 r{0.0f};
    float a = 0.0f;
    for (const Layer &l : layers) {
        const float3 c = l.linked ? test::UnitColor(sg) : l.color;
        if (!l.linked && c.x == 0.0f && c.y == 0.0f && c.z == 0.0f) continue;
        float3 blended;
        for (int k = 0; k < 3; ++k) blended[k] = BlendChannel(l.mode, c[k], r[k], a);
        r = r + l.opacity * (blended - r);
        a = l.opacity;
    }
    return r;
}

class CompositeNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(CompositeNodeTest);

TEST_P(CompositeNodeTest, LayersCompositeAsDefined) {
    const float3 black{0.0f};
    const float3 c0{0.8f, 0.3f, 0.1f}, c1{0.2f, 0.6f, 0.9f}, c2{0.5f, 0.5f, 0.05f};
    auto allBlack = [&](std::vector<Layer> layers) {
        for (int i = 0; i < 8; ++i) {
            bool given = false;
            for (const Layer &l : layers) given = given || l.index == i;
            if (!given) layers.push_back(Layer{i, black});
        }
        return layers;
    };
    struct Case {
        const char *what;
        std::vector<Layer> layers;
    } cases[] = {
        {"the defaults: eight white layers", {}},
        {"all black", allBlack({})},
        {"one layer at opacity 0.5", allBlack({{0, c0, 0, 0.5f}})},
        {"two normal layers at 0.5: 0.5 C0 + 0.25 C1", allBlack({{0, c0, 0, 0.5f}, {1, c1, 0, 0.5f}})},
        {"a third adds 0.25 C2: the previous opacity, not the coverage",
         allBlack({{0, c0, 0, 0.5f}, {1, c1, 0, 0.5f}, {2, c2, 0, 0.5f}})},
        {"a black layer between keeps the opacity before it",
         allBlack({{0, c0, 0, 0.3f}, {1, black, 2, 0.9f}, {2, c1, 0, 0.6f}})},
        {"opacity 0 keeps the result but zeroes the previous opacity",
         allBlack({{0, c0, 0, 0.7f}, {1, c1, 2, 0.0f}, {2, c2, 0, 0.5f}})},
        {"average, addition, subtract",
         allBlack({{0, c0, 0, 1.0f}, {1, c1, 1, 0.8f, true}, {2, c2, 2, 0.5f}, {3, c1, 3, 0.4f}})},
        {"multiply of negatives keeps the layer",
         allBlack({{0, float3{-2.0f, 0.5f, -1.0f}, 0, 1.0f}, {1, float3{-1.0f, 0.4f, 2.0f}, 5, 1.0f}})},
        {"screen, overlay, soft light",
         allBlack({{0, c0, 0, 1.0f}, {1, c1, 8, 0.7f, true}, {2, c2, 14, 0.9f}, {3, float3{0.75f, 0.5f, 0.2f}, 14, 1.0f},
                   {4, c1, 15, 0.6f}})},
        {"color dodge and overwrite", allBlack({{0, c2, 0, 1.0f}, {1, c1, 9, 0.5f}, {2, c0, 25, 0.3f, true}})},
        {"modes without a formula blend as normal",
         allBlack({{0, c0, 7, 0.6f}, {1, c1, 13, 0.5f, true}, {2, c2, 26, 0.4f}, {3, c1, -1, 0.9f}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &node = g.Add("composite_value", "cv");
        for (const Layer &l : c.layers) {
            const std::string n = std::to_string(l.index);
            node.SetValue("layer_" + n, l.color, false);
            node.SetValue("mode_" + n, l.mode, false);
            node.SetValue("opacity_" + n, l.opacity, false);
            node.SetValue("mask_" + n, 0.7f, false); // used by nothing
            if (l.linked) g.LinkUnitColor("cv", "layer_" + n);
        }
        // Links to a mode or a mask change nothing.
        g.LinkConstant<int>("cv", "mode_5", float4{2.0f});
        g.LinkConstant<float>("cv", "mask_0", float4{1.0f});
        const ShaderPlan plan = g.Plan("cv");
        ASSERT_TRUE(plan.Valid());
        for (int i = 0; i < test::kGridPoints; ++i) {
            const ShaderGlobals sg = test::GridPoint(i);
            ASSERT_TRUE(SameColor(test::RunPlan(plan, sg), Composite(c.layers, sg))) << "point " << i;
        }
    }
}

// What hosts' layered materials rely on: normal layers at opacity 0.5 add
// 0.5 C0, 0.25 C1 and again 0.25 C2 (one minus the previous layer's
// opacity); a colour dodge over a result of 1 divides by zero.
TEST_P(CompositeNodeTest, PinnedValues) {
    {
        PatternGraph g;
        GraphNode &node = g.Add("composite_value", "cv");
        const float3 c[3] = {float3{0.8f, 0.2f, 0.4f}, float3{0.4f, 1.0f, 0.2f}, float3{0.2f, 0.6f, 1.0f}};
        for (int i = 0; i < 8; ++i) {
            node.SetValue("layer_" + std::to_string(i), i < 3 ? c[i] : float3{0.0f}, false);
            node.SetValue("opacity_" + std::to_string(i), 0.5f, false);
        }
        EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("cv"), ShaderGlobals{}), 0.5f * c[0] + 0.25f * c[1] + 0.25f * c[2]));
    }
    PatternGraph g;
    GraphNode &node = g.Add("composite_value", "cv");
    node.SetValue("layer_0", float3{1.0f, 0.5f, 1.0f}, false);
    node.SetValue("layer_1", float3{0.5f, 0.5f, 0.5f}, false);
    node.SetValue("mode_1", 9, false);
    for (int i = 2; i < 8; ++i) node.SetValue("layer_" + std::to_string(i), float3{0.0f}, false);
    const float4 r = test::RunPlan(g.Plan("cv"), ShaderGlobals{});
    EXPECT_TRUE(std::isinf(r.x));
    EXPECT_EQ(r.y, 1.0f);
}

} // namespace
} // namespace orvane
