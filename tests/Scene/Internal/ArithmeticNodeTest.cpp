// The 43 arithmetic modes, evaluated through plans on a grid of shading
// points (X linked to the hit position, Y and the angle from the parameter
// block) and compared with the formulas written out here.

#include "Scene/ShaderGraph/ShaderTestNodes.h"

#include "Internal/NodeRegistry.h"
#include "Scene/ShaderGraph/GraphEvaluation.h"
#include "Scene/Internal/ArithmeticNode.h"
#include "Scene/ShaderGraph/ShaderGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace orvane {
namespace {

using Formula = std::function<float3(float3, float3, float)>;

// The pointer type float (*)(float) selects the float overloads of std::fabs, std::acos and the
// like, and lets lambdas without captures convert to it.
float3 Each(float3 v, float (*f)(float)) { return float3{f(v.x), f(v.y), f(v.z)}; }
// The order of a and b matters to callers: mode 14 passes Y first because std::atan2 takes the
// numerator first.
float3 Each2(float3 a, float3 b, float (*f)(float, float)) { return float3{f(a.x, b.x), f(a.y, b.y), f(a.z, b.z)}; }
float3 All(float v) { return float3{v, v, v}; }
float Dot(float3 a, float3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(float3 a) { return std::sqrt(Dot(a, a)); }

// The operations, as a shader writer would write them by hand.
const std::vector<std::pair<int, Formula>> &Modes() {
    // Built on the first call and kept, so the returned reference stays valid. A formula receives
    // X, Y and the amount; only mode 29 reads the amount.
    static const std::vector<std::pair<int, Formula>> modes = {
        {0, [](float3 x, float3 y, float) { return x + y; }},
        {1, [](float3 x, float3 y, float) { return x - y; }},
        {2, [](float3 x, float3 y, float) { return (x + y) * 0.5f; }},
        {3, [](float3 x, float3 y, float) { return x * y; }},
        {4,
         [](float3 x, float3 y, float) {
             return Each2(x, y, [](float a, float b) {
                 // Only the undefined quotient becomes 0: 0 / 0 is NaN and gives 0, while 1 / 0
                 // stays infinite.
                 const float q = a / b;
                 return std::isnan(q) ? 0.0f : q;
             });
         }},
        {5, [](float3 x, float3, float) { return float3{1 - x.x, 1 - x.y, 1 - x.z}; }},
        {6, [](float3 x, float3, float) { return x; }},
        {7, [](float3 x, float3 y, float) { return Each2(x, y, [](float a, float b) { return std::min(a, b); }); }},
        {8, [](float3 x, float3 y, float) { return Each2(x, y, [](float a, float b) { return std::max(a, b); }); }},
        {9, [](float3 x, float3 y, float) { return All(Dot(x, y)); }},
        {10, [](float3 x, float3, float) { return All(Length(x)); }},
        {11, [](float3 x, float3, float) { return Each(x, std::fabs); }},
        {12, [](float3 x, float3, float) { return Each(x, std::acos); }},
        {13, [](float3 x, float3, float) { return Each(x, std::asin); }},
        {14, [](float3 x, float3 y, float) { return Each2(y, x, std::atan2); }},
        {15, [](float3 x, float3, float) { return Each(x, std::ceil); }},
        {16, [](float3 x, float3, float) { return Each(x, std::cos); }},
        {17,
         [](float3 x, float3 y, float) {
             return float3{x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x};
         }},
        {18, [](float3 x, float3 y, float) { return All(Length(x - y)); }},
        {19, [](float3 x, float3, float) { return Each(x, std::exp); }},
        {20, [](float3 x, float3, float) { return Each(x, std::floor); }},
        {21, [](float3 x, float3 y, float) { return y - x; }},
        {22,
         [](float3 x, float3 y, float) {
             // The logarithm of a to the base b. A negative base gives NaN, as the grid's Y
             // component -1.3 does at every point.
             return Each2(x, y, [](float a, float b) { return std::log(a) / std::log(b); });
         }},
        {23,
         [](float3 x, float3 y, float) {
             // The remainder takes the sign of the divisor, unlike std::fmod: for a = 0.5 and b =
             // -1.3 the floor is -1 and the result -0.8, where std::fmod gives 0.5.
             return Each2(x, y, [](float a, float b) { return a - b * std::floor(a / b); });
         }},
        {24, [](float3 x, float3, float) { return x * (1.0f / Length(x)); }},
        {25, [](float3 x, float3 y, float) { return x + y; }},
        {26, [](float3 x, float3 y, float) { return Each2(x, y, std::pow); }},
        {27, [](float3 x, float3 y, float) { return x - 2.0f * Dot(y, x) * y; }},
        {28, [](float3 x, float3 y, float) { return x + y; }},
        {29,
         [](float3 x, float3, float a) {
             // The amount is in degrees. X turns about the z axis and keeps its z: (1, 0, 5) by 90
             // degrees comes out as about (0, 1, 5).
             const float t = a * 3.14159274f / 180.0f;
             return float3{x.x * std::cos(t) - x.y * std::sin(t), x.x * std::sin(t) + x.y * std::cos(t), x.z};
         }},
        {30, [](float3 x, float3, float) { return Each(x, std::round); }},
        {31,
         [](float3 x, float3 y, float) {
             // The power is taken of the magnitude and the sign put back, so -4 to the power 0.5
             // gives -2, where std::pow alone gives NaN.
             return Each2(x, y, [](float a, float b) { return std::copysign(1.0f, a) * std::pow(std::fabs(a), b); });
         }},
        {32,
         [](float3 x, float3, float) {
             // NaN fails both comparisons and therefore yields 1; WorkedValues below relies on
             // that.
             return Each(x, [](float a) { return a < 0 ? -1.0f : (a == 0 ? 0.0f : 1.0f); });
         }},
        {33, [](float3 x, float3, float) { return Each(x, std::sin); }},
        {34, [](float3 x, float3, float) { return Each(x, std::sqrt); }},
        {35, [](float3 x, float3, float) { return Each(x, std::tan); }},
        {36,
         [](float3 x, float3, float) {
             // A triangle wave with its peak at one half: 1.75 leaves 0.75, and 1 - |1.5 - 1| =
             // 0.5. Because trunc rounds toward zero, negative inputs give negative results: -0.25
             // gives 1 - |-1.5| = -0.5, which a version with floor would turn into 0.5.
             return Each(x, [](float a) { return 1.0f - std::fabs(2.0f * (a - std::trunc(a)) - 1.0f); });
         }},
        {37, [](float3 x, float3, float) { return Each(x, [](float a) { return a - std::floor(a); }); }},
        {38, [](float3 x, float3, float) { return float3{-x.x, -x.y, -x.z}; }},
        {39, [](float3 x, float3, float) { return Each(x, [](float a) { return a == 0 ? 0.0f : 1.0f / a; }); }},
        {40, [](float3 x, float3, float) { return All(std::fabs(x.x) + std::fabs(x.y) + std::fabs(x.z)); }},
        {41, [](float3 x, float3, float) { return All(Length(x)); }},
        {42, [](float3 x, float3, float) { return All(Dot(x, x)); }},
        // Modes without an operation of their own add.
        {43, [](float3 x, float3 y, float) { return x + y; }},
        {-1, [](float3 x, float3 y, float) { return x + y; }},
        {1000, [](float3 x, float3 y, float) { return x + y; }},
    };
    return modes;
}

// Runs a test once per value of the parameter, which becomes settings.jit. The nodes reach the
// settings through a global pointer, so the fixture owns the object for as long as the test body
// runs.
class ArithmeticNodeTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        settings.jit = GetParam();
        ShaderNode::SetGlobalSettings(&settings);
        // Slots that an earlier test left in the global block would otherwise count in the size
        // checks.
        ShaderNode::ResetParameterBlock();
    }
    // The settings are a member and die with the fixture; without this the global pointer would
    // dangle into the next test.
    void TearDown() override { ShaderNode::SetGlobalSettings(nullptr); }
    ShaderSettings settings;
};

// Every mode over a grid of positions (negative, zero-free and above 1, so
// the domain edges of acos, log and sqrt are crossed) against its formula,
// with the parameter block (jit off) and with plan constants (jit on).
TEST_P(ArithmeticNodeTest, ModesMatchTheirFormulasOnAGrid) {
    const float3 y{0.7f, -1.3f, 2.0f};
    const float angle = 37.0f;
    for (const auto &[mode, formula] : Modes()) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        // Needed for each mode, not just once per test: the block is global, and a second graph's
        // slots would push its size past the 48 bytes expected below.
        ShaderNode::ResetParameterBlock();
        ShaderGraph graph;
        graph.CreateNode("shader_globals", "p")->SetValue("type", 1, false);
        auto &node = graph.CreateNode("arithmetic", "a");
        node->SetValue("mode", mode, false);
        node->SetValue("Y", y, false);
        node->SetValue("x_amount", angle, false);
        // The receiving node and its input come first, then the source node and its output.
        graph.ConnectNodes("a", "X", "p", "out");
        ShaderDiagnostics diagnostics{"arithmetic"};
        const ShaderPlan plan = BuildOutputPlan(graph.Nodes(), "a", "out", diagnostics);
        ASSERT_TRUE(plan.Valid());
        // 48 bytes are three slots of 16, so the single float x_amount takes as much room as the
        // float3 Y. With jit on, the values become plan constants and the block stays empty.
        EXPECT_EQ(ShaderNode::GetParameterBlockData().size(), GetParam() ? 0u : 48u)
            << "jit off: emission_color, Y and x_amount take a slot each, whatever the mode";
        for (int i = 0; i < test::kGridPoints; ++i) {
            const ShaderGlobals sg = test::GridPoint(i);
            const float4 r = test::RunPlan(plan, sg);
            const float3 expected = formula(sg.position, y, angle);
            // The formulas themselves give NaN at some points, for example acos above 1, so the
            // comparison has to accept NaN against NaN; a plain == would fail there.
            for (int c = 0; c < 3; ++c)
                ASSERT_TRUE(test::SameFloat(r[c], expected[c])) << "point " << i << " component " << c << ": "
                                                                 << r[c] << " vs " << expected[c];
            // The float3 result arrives in a float4 whose fourth component must be 0.
            ASSERT_EQ(r.w, 0.0f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(JitOffAndOn, ArithmeticNodeTest, ::testing::Values(false, true));

// The edge values that the node's description gives.
TEST(ArithmeticNodeEdgesTest, WorkedValues) {
    // Expected as it stands for 1 / 0 in mode 4.
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        int mode;
        float3 x, y;
        float amount;
        // For the rotation by 90 degrees the expected x is written as the cosine itself, since the
        // float nearest to pi / 2 has a tiny nonzero cosine rather than 0.
        float3 expected;
    } cases[] = {
        {0, {1, 1, 1}, {1, 1, 1}, 1, {2, 2, 2}},
        {4, {1, 0, 2}, {0, 0, 4}, 1, {inf, 0, 0.5f}},
        {14, {1, 1, 1}, {0, 1, 0}, 1, {0, 0.785398185f, 0}},
        {29, {1, 0, 5}, {1, 1, 1}, 90, {std::cos(90 * 3.14159274f / 180.0f), 1, 5}},
        {32, {-3, 0, 2}, {1, 1, 1}, 1, {-1, 0, 1}},
        {39, {-3, 0, 2}, {1, 1, 1}, 1, {-1.0f / 3.0f, 0, 0.5f}},
        {36, {0.25f, 0.5f, 1.75f}, {1, 1, 1}, 1, {0.5f, 1, 0.5f}},
        {36, {-0.25f, 0, 0}, {1, 1, 1}, 1, {-0.5f, 0, 0}},
        {32, {std::nanf(""), 1, -1}, {1, 1, 1}, 1, {1, 1, -1}},
    };
    for (const Case &c : cases) {
        // Calls the arithmetic directly, with no graph, plan or parameter block, so a failure here
        // points at Apply itself.
        const float3 r = ArithmeticNode::Apply(c.mode, c.x, c.y, c.amount);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(test::SameFloat(r[i], c.expected[i])) << c.mode << " " << i << " " << r[i];
    }
}

TEST(ArithmeticNodeEdgesTest, DeclarationAndRegistration) {
    std::unique_ptr<ShaderNode> node{node_registry::CreateNode("arithmetic", "n")};
    ASSERT_TRUE(node);
    EXPECT_EQ(node->TypeToken(), "arithmetic");
    EXPECT_EQ(node->Id(), "n");
    const char *names[] = {"X", "Y", "mode", "x_amount", "y_amount"};
    ASSERT_EQ(node->Inputs().size(), 5u);
    // The names must come out in this order, which is byte order: capitals sort before lower-case
    // letters.
    auto it = node->Inputs().begin();
    for (const char *name : names) EXPECT_EQ((it++)->first, name);
    EXPECT_EQ(node->ValueType("X"), GRAPH_DATA_FLOAT3);
    // X is declared as a float3, yet its stored default has four components, the last being 1.
    EXPECT_EQ(node->Inputs().at("X").vectorValue.w, 1.0f);
    EXPECT_EQ(node->ValueType("mode"), GRAPH_DATA_INT);
    EXPECT_EQ(node->Outputs().at("out").type, GRAPH_DATA_FLOAT3);
}

// The mode is read while building: linking it changes nothing.
TEST(ArithmeticNodeEdgesTest, LinkedModeIsIgnored) {
    // This test has no fixture, so it sets the global state it depends on instead of inheriting it
    // from whichever test ran before.
    ShaderNode::SetGlobalSettings(nullptr);
    ShaderNode::ResetParameterBlock();
    ShaderGraph graph;
    graph.CreateNode("shader_globals", "g")->SetValue("type", 4, false);
    // Multiplication is stored here, and the link added next must not displace it. The two
    // operations are easy to tell apart: with X and Y at (1, 1, 1), mode 3 gives 1, while the
    // fallback addition would give 2.
    graph.CreateNode("arithmetic", "a")->SetValue("mode", 3, false);
    graph.ConnectNodes("a", "mode", "g", "out");
    ShaderDiagnostics diagnostics;
    const ShaderPlan plan = BuildOutputPlan(graph.Nodes(), "a", "out", diagnostics);
    EXPECT_EQ(test::RunPlan(plan, test::GridPoint(3)).x, 1.0f); // (1, 1, 1) * (1, 1, 1)
}

} // namespace
} // namespace orvane
