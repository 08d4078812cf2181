// The "bump" node: height slopes over one texel (of the height's texture,
// tile 1001 of a UDIM set, or 1/512), intensity, the normal mode, the
// modes that publish nothing, the offset labels per caller label, and the
// nodes between a bump and its height that record their upstream again.

#include "Scene/Internal/BumpNode.h"
#include "Scene/Internal/TextureNodeTestSupport.h"

#include <functional>
#include <string>

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;
using test::TextureSet;

class BumpNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(BumpNodeTest);

// Publishes the height a u + b v + c (P.x) of the shading point.
class HeightNode : public ExecutableNode {
public:
    HeightNode(std::string name, float3 k_) : ExecutableNode{std::move(name)}, k{k_} { AddOutput("out", 0.0f); }
    const std::string &TypeToken() const override {
        static const std::string token = "test_height";
        return token;
    }
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override {
        ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
        plan.Emit<&Step>({sg, plan.Constant(k), Output(variables, plan, "out", label).Publish<float>(plan)});
    }
    using ExecutableNode::Execute;

private:
    static void Step(const uint32_t *ops, const PlanLane &l) {
        const ShaderGlobals &sg = l.Globals(ops[0]);
        const float3 k = l.Read<float3>(ops[1]);
        l.Store(ops[2], k.x * sg.uv.x + k.y * sg.uv.y + k.z * sg.position.x);
    }
    float3 k;
};

ShaderGlobals Flat() {
    ShaderGlobals sg;
    sg.uv = float2{0.3f, 0.4f};
    sg.normal = sg.geometricNormal = float3{0.0f, 0.0f, 1.0f};
    sg.tangent = float3{1.0f, 0.0f, 0.0f};
    sg.rayDirection = float3{0.0f, 0.0f, -1.0f};
    return sg;
}

// With N = z and T = x, a height rising along u (or v) tilts the normal
// toward -x (or -y) by 100 intensity times the rise over one texel.
TEST_P(BumpNodeTest, HeightSlopes) {
    struct Case {
        const char *what;
        float3 k;
        float intensity;
        float3 expected;
    } cases[] = {
        {"flat", {0, 0, 0}, 1, {0, 0, 1}},
        {"rise along u", {0.512f, 0, 0}, 1, compute::normalize(float3{-0.1f, 0, 1})},
        {"rise along v", {0, 0.512f, 0}, 2, compute::normalize(float3{0, -0.2f, 1})},
        {"intensity 0", {3, 3, 0}, 0, {0, 0, 1}},
        // The v step moves P by 1/512 along the frame's tangent, -x here.
        {"positions step along the frame", {0, 0, 5}, 1, compute::normalize(float3{0, 500.0f / 512.0f, 1})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        g.Add("bump", "b").SetValue("intensity", c.intensity, false);
        g.nodes["h"] = std::make_unique<HeightNode>("h", c.k);
        g.Connect("b", "bump", "h");
        EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("b"), Flat()), c.expected, 2e-5f));
    }
}

// The texel of the linked texture: tile 1001 of a UDIM set, 2048 x 1024.
TEST_P(BumpNodeTest, StepsByTheTextureTexel) {
    TextureSet set;
    const uint32_t w = 2048, h = 1024;
    // Rows are stored from the image's top, where v = 1: the texel of row j
    // lies at v = 1 - (j + 1/2) / h.
    set.Add("height.1001.exr", w, h, compute::PixelStorage::FLOAT1, [&](uint32_t i, uint32_t j) {
        return float4{(static_cast<float>(i) + 0.5f) / w + 1.0f - (static_cast<float>(j) + 0.5f) / h};
    });
    PatternGraph g;
    g.Add("bump", "b").SetValue("intensity", 0.5f, false);
    g.Add("tex2d", "t").SetValue("texture", std::string{"height.<UDIM>.exr"}, false);
    g.Connect("b", "bump", "t");
    // The height is u + v, so each slope is one texel's rise: 1/2048, 1/1024.
    const float3 expected = compute::normalize(float3{-50.0f / w, -50.0f / h, 1.0f});
    EXPECT_TRUE(SameColor(set.Run(g.Plan("b", "out", &set.resource), Flat()), expected, 1e-4f));
}

TEST_P(BumpNodeTest, NormalModeAndSilentModes) {
    struct Case {
        int mode;
        bool linked;
        float3 colour;
        bool publishes;
        float3 expected;
    } cases[] = {
        {1, true, {0.5f, 0.5f, 1.0f}, true, {0, 0, 1}},
        // Tangent-space x along T, not normalised after the rotation.
        {1, true, {0.75f, 0.5f, 1.0f}, true, compute::normalize(float3{0.5f, 0, 1})},
        {1, false, {}, false, {}},
        {2, true, {0.5f, 0.5f, 1.0f}, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " linked " << c.linked);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        g.Add("bump", "b").SetValue("mode", c.mode, false);
        if (c.linked) g.LinkConstant<float3>("b", "bump", float4{c.colour, 0.0f});
        const ShaderPlan plan = g.Plan("b");
        ASSERT_EQ(plan.Valid(), c.publishes);
        if (c.publishes) {
            EXPECT_TRUE(SameColor(test::RunPlan(plan, Flat()), c.expected, 2e-5f));
        }
    }
}

// Offset evaluations are labelled by the caller's label as well, so that two
// evaluations of one bump node do not share offset heights; a linked "bias"
// is the frame's normal.
TEST_P(BumpNodeTest, OffsetLabelsAndBias) {
    PatternGraph g;
    g.Add("bump", "b");
    g.nodes["h"] = std::make_unique<HeightNode>("h", float3{0.512f, 0.0f, 0.0f});
    g.Connect("b", "bump", "h");
    g.LinkConstant<float3>("b", "bias", float4{1.0f, 0.0f, 0.0f, 0.0f});
    PlanBuilder plan{"bump"};
    VariableMap variables{g.nodes};
    ExecutedSet executed;
    const auto &bump = dynamic_cast<const ExecutableNode &>(g["b"]);
    for (const char *label : {"one", "two"}) bump.Execute(plan, plan.Globals(), g.nodes, executed, variables, label);
    for (const char *label : {"b_dx_one", "b_dy_one", "b_dx_two", "b_dy_two"})
        EXPECT_NE(variables.Find(VariableKey{"h", "out", label}), nullptr) << label;
    const ComputeVariable *out = variables.Find(VariableKey{"b", "out", "one"});
    ASSERT_NE(out, nullptr);
    plan.SetResult(out->value);
    const ShaderPlan built = plan.Finish();
    // Bias x with tangent y: frame tangent -y, so a rise along u tilts the
    // normal along the frame's tangent: (1, -0.1, 0).
    ShaderGlobals sg = Flat();
    sg.tangent = float3{0.0f, 1.0f, 0.0f};
    sg.geometricNormal = float3{1.0f, 0.0f, 0.0f};
    sg.rayDirection = float3{-1.0f, 0.0f, 0.0f};
    EXPECT_TRUE(SameColor(test::RunPlan(built, sg), compute::normalize(float3{1.0f, -0.1f, 0.0f}), 1e-4f));
}

// Nodes between a bump and its height that record their upstream nodes again
// under labels of their own (the projections with their copied globals, and
// a bump below a bump through its "bias"): the bump's shifted evaluations
// reach the height through them, so the bump bends the normal exactly as it
// does over the same height written directly in the quantities the node
// hands upstream.
TEST_P(BumpNodeTest, OverEveryNodeThatRecordsItsUpstreamAgain) {
    using Build = std::function<void(PatternGraph &)>;
    // The height of the shading point: 0.512 of its u.
    const auto height = [](PatternGraph &g, const std::string &name) {
        g.nodes[name] = std::make_unique<HeightNode>(name, float3{0.512f, 0.0f, 0.0f});
    };
    // The normal that a bump over the height node k makes.
    const auto bumpOver = [](float3 k) {
        return [k](PatternGraph &g) {
            g.nodes["h"] = std::make_unique<HeightNode>("h", k);
            g.Connect("b", "bump", "h");
        };
    };
    struct Case {
        const char *what;
        Build through; // links "b"."bump" to the height through the node
        Build direct;  // the same height, linked directly
    } cases[] = {
        // N = z, blend 0: the z plane, u = P.x.
        {"triplanar",
         [&](PatternGraph &g) {
             g.Add("triplanar_projection", "t");
             height(g, "h");
             g.Connect("t", "X", "h");
             g.Connect("b", "bump", "t");
         },
         bumpOver({0.0f, 0.0f, 0.512f})},
        {"triplanar of a triplanar",
         [&](PatternGraph &g) {
             g.Add("triplanar_projection", "t");
             g.Add("triplanar_projection", "inner");
             height(g, "h");
             g.Connect("inner", "X", "h");
             g.Connect("t", "X", "inner");
             g.Connect("b", "bump", "t");
         },
         bumpOver({0.0f, 0.0f, 0.512f})},
        // Default transform: u = -(0.5 P.x + 0.5).
        {"projection",
         [&](PatternGraph &g) {
             g.Add("projection", "p");
             height(g, "h");
             g.Connect("p", "in", "h");
             g.Connect("b", "bump", "p");
         },
         bumpOver({0.0f, 0.0f, -0.256f})},
        // A bump whose frame is another bump's normal, against the same bump
        // over that normal as a constant.
        {"bump through its bias",
         [&](PatternGraph &g) {
             g.Add("bump", "under");
             height(g, "h");
             height(g, "h2");
             g.Connect("under", "bump", "h2");
             g.Connect("b", "bias", "under");
             g.Connect("b", "bump", "h");
         },
         [&](PatternGraph &g) {
             height(g, "h");
             g.Connect("b", "bump", "h");
             g.LinkConstant<float3>("b", "bias", float4{compute::normalize(float3{-0.1f, 0.0f, 1.0f}), 0.0f});
         }},
    };
    ShaderGlobals sg = Flat();
    sg.position = float3{0.3f, 0.4f, 0.0f};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        float4 result[2];
        for (int k = 0; k < 2; ++k) {
            ShaderNode::ResetParameterBlock();
            PatternGraph g;
            g.Add("bump", "b");
            (k == 0 ? c.through : c.direct)(g);
            result[k] = test::RunPlan(g.Plan("b"), sg);
        }
        EXPECT_TRUE(SameColor(result[0], result[1].xyz(), 1e-5f));
        // And the height does tilt the normal.
        EXPECT_LT(result[0].z, 0.999f);
    }
    // Over the triplanar: one texel's step along v (-x here) lowers the
    // height by 0.512 / 512, which tilts the normal toward +y.
    ShaderNode::ResetParameterBlock();
    PatternGraph g;
    g.Add("bump", "b");
    cases[0].through(g);
    EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("b"), sg), compute::normalize(float3{0.0f, 0.1f, 1.0f}), 2e-5f));
}

// The exported kernel function: slopes along the surface's u and v tilt the
// normal against them; the amount blends from the unbent normal.
TEST(BumpFunction, SlopesAndAmount) {
    const ShaderGlobals sg = Flat();
    const float3 bent = compute::normalize(float3{-0.3f, -0.2f, 1.0f});
    struct Case {
        float amount;
        float3 expected;
    } cases[] = {
        {0.0f, {0, 0, 1}},
        {-1.0f, {0, 0, 1}},
        {1.0f, bent},
        {0.5f, compute::normalize(0.5f * bent + float3{0, 0, 0.5f})},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(SameColor(float4{Bump(sg, c.amount, 0.3f, 0.2f), 0.0f}, c.expected, 1e-5f)) << c.amount;
}

} // namespace
} // namespace orvane
