// The evaluation engine: where each input's value comes from (upstream
// register, plan constant, parameter slot), the conversion table, live
// parameter edits, control flow, shifted globals and the failure paths.

#include "Scene/ShaderGraph/ShaderTestNodes.h"
#include "Internal/Support/LogCapture.h"

#include "Scene/ShaderGraph/GraphEvaluation.h"
#include "Scene/Internal/ArithmeticNode.h"
#include "Scene/Internal/PostProcessBloom.h"
#include "Scene/Internal/ShaderGlobalsNode.h"
#include "Scene/ShaderGraph/ParameterBlock.h"
#include "Scene/ShaderGraph/ShaderGraph.h"
#include "Internal/Records/DeviceResource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <thread>

namespace orvane {
namespace {

using test::ReaderNode;
using test::RunPlan;
using test::SourceNode;

// Gives each test a fresh settings object, fresh diagnostics and an empty process-wide parameter
// block. gtest constructs a new fixture for every test, so the message counts and slot sizes
// checked below start from zero and belong to one test alone.
class ShaderPlanTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShaderNode::SetGlobalSettings(&settings);
        // The block is static and outlives a test, while its slots refer back to the parameters of
        // nodes that died with the previous test. They have to go before anything calls Refresh.
        ShaderNode::ResetParameterBlock();
    }
    // The static pointer refers to a member of this fixture, which is destroyed right after
    // TearDown.
    void TearDown() override { ShaderNode::SetGlobalSettings(nullptr); }

    // Each call has side effects: the plan's unlinked inputs append slots to the process's
    // parameter block, and problems are added to diagnostics. A test that counts slots over
    // several builds has to reset the block between them.
    ShaderPlan Output(const NodeMap &nodes, const std::string &node, const std::string &output = "out") {
        return BuildOutputPlan(nodes, node, output, diagnostics);
    }

    // Held by pointer in ShaderNode, so a test can change a field here, such as jit, and the next
    // plan built sees it. Plans already built keep the choice made for them.
    ShaderSettings settings;
    ShaderDiagnostics diagnostics{"test_material"};
};

// Reading an upstream output of each stored type as each requested type:
// conversions go by value, never by reinterpreting bits.
TEST_F(ShaderPlanTest, ConversionTable) {
    const float4 v{1.0f, 2.0f, 3.0f, 4.0f};
    const float3 v3 = v.xyz();
    // One row of the table. The codes are 0 int, 1 float, 2 float2, 3 float3 and 4 float4, for the
    // source as well as the reader, and the two switches below turn them into node types.
    struct Case {
        const char *name;
        int sourceTag;   // 0 int .. 4 float4
        int readAs;      // the same codes
        float4 stored;   // an int source publishes int(stored.x)
        float4 expected; // the bytes the reader saw
    };
    // Carries an int's bit pattern inside a float, so that expected can describe the bytes an int
    // reader leaves. For 3 the bits are 0x00000003, which is not the float 3.0.
    const auto intBits = [](int i) {
        float f;
        std::memcpy(&f, &i, 4);
        return f;
    };
    // Rows are compared bit by bit, so the mean is formed as a sum times a rounded third; dividing
    // by 3 could differ in the last bit for other components.
    const float mean = (1.0f + 2.0f + 3.0f) * 0.33333334f;
    // NaN and 1e30 have no int counterpart, and a bare C++ cast of them is undefined. The table
    // pins the result to 0 for both.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float4 three{3.0f, 0, 0, 0};
    // The less obvious rows: a float2 read as a float gives x = 1 and not the mean 1.5; a float
    // read as a float3 repeats to (1, 1, 1), while an int read as a float3 gives (3, 0, 0). -2.75
    // becomes -2, since truncation goes toward zero and not down.
    const Case cases[] = {
        // int: an int as it is; a float or vector gives x truncated toward zero
        {"int<-int", 0, 0, three, float4{intBits(3), 0, 0, 0}},
        {"int<-float", 1, 0, v, float4{intBits(1), 0, 0, 0}},
        {"int<-float 2.75", 1, 0, float4{2.75f}, float4{intBits(2), 0, 0, 0}},
        {"int<-float -2.75", 1, 0, float4{-2.75f}, float4{intBits(-2), 0, 0, 0}},
        {"int<-float NaN", 1, 0, float4{nan}, float4{intBits(0), 0, 0, 0}},
        {"int<-float 1e30", 1, 0, float4{1e30f}, float4{intBits(0), 0, 0, 0}},
        {"int<-float3", 3, 0, float4{7.9f, 2.0f, 3.0f, 4.0f}, float4{intBits(7), 0, 0, 0}},
        {"int<-float4", 4, 0, float4{-7.9f, 2.0f, 3.0f, 4.0f}, float4{intBits(-7), 0, 0, 0}},
        // float: an int's number, x, or the mean of x, y, z of a float3 or float4
        {"float<-int", 0, 1, three, float4{3.0f, 0, 0, 0}},
        {"float<-int -5", 0, 1, float4{-5.0f}, float4{-5.0f, 0, 0, 0}},
        {"float<-float", 1, 1, v, float4{1.0f, 0, 0, 0}},
        {"float<-float2", 2, 1, v, float4{1.0f, 0, 0, 0}},
        {"float<-float3", 3, 1, v, float4{mean, 0, 0, 0}},
        {"float<-float4", 4, 1, v, float4{mean, 0, 0, 0}},
        // vectors take the leading components of the stored register; an
        // int gives its number in x
        {"float2<-int", 0, 2, three, float4{3.0f, 0, 0, 0}},
        {"float3<-int", 0, 3, three, float4{3.0f, 0, 0, 0}},
        {"float4<-int", 0, 4, three, float4{3.0f, 0, 0, 0}},
        {"float2<-float", 1, 2, v, float4{1.0f, 1.0f, 0, 0}},
        {"float3<-float", 1, 3, v, float4{1.0f, 1.0f, 1.0f, 0}},
        {"float3<-float2", 2, 3, v, float4{1.0f, 2.0f, 0, 0}},
        {"float4<-float3", 3, 4, v, float4{v3.x, v3.y, v3.z, 0}},
        {"float4<-float4", 4, 4, v, v},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NodeMap nodes;
        // The template argument fixes the type under which the source publishes, whatever stored
        // contains; an int source turns stored.x into a number first.
        switch (c.sourceTag) {
        case 0: nodes["src"] = std::make_unique<SourceNode<int>>("src", "out", c.stored); break;
        case 1: nodes["src"] = std::make_unique<SourceNode<float>>("src", "out", c.stored); break;
        case 2: nodes["src"] = std::make_unique<SourceNode<float2>>("src", "out", c.stored); break;
        case 3: nodes["src"] = std::make_unique<SourceNode<float3>>("src", "out", c.stored); break;
        default: nodes["src"] = std::make_unique<SourceNode<float4>>("src", "out", c.stored); break;
        }
        // The reader's type is the requested type, so this switch picks the column of the
        // conversion table.
        switch (c.readAs) {
        case 0: nodes["rd"] = std::make_unique<ReaderNode<int>>("rd"); break;
        case 1: nodes["rd"] = std::make_unique<ReaderNode<float>>("rd"); break;
        case 2: nodes["rd"] = std::make_unique<ReaderNode<float2>>("rd"); break;
        case 3: nodes["rd"] = std::make_unique<ReaderNode<float3>>("rd"); break;
        default: nodes["rd"] = std::make_unique<ReaderNode<float4>>("rd"); break;
        }
        nodes["rd"]->Connect("in", "src", "out");
        const ShaderPlan plan = Output(nodes, "rd");
        ASSERT_TRUE(plan.Valid());
        const float4 r = RunPlan(plan, ShaderGlobals{});
        // All 16 bytes are compared, because int results are bit patterns and the components a
        // type does not use have to be exactly zero. A float comparison would also accept -0 for
        // 0.
        EXPECT_EQ(std::memcmp(&r, &c.expected, 16), 0)
            << r.x << " " << r.y << " " << r.z << " " << r.w;
    }
    // Looked at once after the loop: the block is not reset between rows, so a single slot taken
    // by any of them would show.
    EXPECT_EQ(ShaderNode::GetParameterBlockData().size(), 0u) << "linked inputs take no slot";
}

// jit off: every unlinked read takes a 16-byte slot at the block's end, in
// reading order, holding the member for the requested type.
TEST_F(ShaderPlanTest, ParameterBlockLayoutWithoutJit) {
    NodeMap nodes;
    // The map owns the node after reset; the raw pointer is kept to reach it without a cast.
    auto *arith = new ArithmeticNode("a");
    nodes["a"].reset(arith);
    arith->SetValue("X", float3{0.25f, 0.5f, 0.75f}, false);
    arith->SetValue("Y", float3{2.0f, 3.0f, 4.0f}, false);
    arith->SetValue("x_amount", 0.7f, false);
    const ShaderPlan plan = Output(nodes, "a");
    ASSERT_TRUE(plan.Valid());

    const auto &block = ShaderNode::GetParameterBlockData();
    // Three reads of 16 bytes put X at 0, Y at 16 and x_amount at 32. The order is that of the
    // reads in the node, so a changed read order moves the offsets.
    ASSERT_EQ(block.size(), 48u); // X, Y, x_amount in this order
    EXPECT_EQ(plan.RequiredParameterBytes(), 48u);
    float f[12];
    std::memcpy(f, block.data(), 48);
    // The 1.0 at indices 3 and 7 is the w filler of a float3 parameter, copied along with the
    // vector.
    const float expected[12] = {0.25f, 0.5f, 0.75f, 1.0f, 2.0f, 3.0f, 4.0f, 1.0f, 0.7f, 0, 0, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(f[i], expected[i]) << "float " << i;
    uint32_t zeros[3];
    // Offset 36 is the x_amount slot at 32 plus its 4 bytes. The rest is read as integers because
    // a float -0 would compare equal to zero while its bits are not.
    std::memcpy(zeros, block.data() + 36, 12);
    EXPECT_EQ(zeros[0] | zeros[1] | zeros[2], 0u) << "the float slot is zero after its 4 bytes";

    const float4 r = RunPlan(plan, ShaderGlobals{});
    // The mode is left at its default, which adds: 0.25 + 2 in x and 0.75 + 4 in z.
    EXPECT_EQ(r.x, 2.25f);
    EXPECT_EQ(r.z, 4.75f);
}

// jit on: unlinked, unanimated inputs are plan constants and take no slot; an
// animated input still takes one.
TEST_F(ShaderPlanTest, JitBakesConstantsExceptAnimated) {
    // Has to be set before the plan is built, since that is when each input is turned into a
    // constant or a slot.
    settings.jit = true;
    NodeMap nodes;
    auto *arith = new ArithmeticNode("a");
    nodes["a"].reset(arith);
    arith->SetValue("X", float3{1.0f, 2.0f, 3.0f}, false);
    arith->SetValue("Y", float3{10.0f, 20.0f, 30.0f}, false);
    {
        const ShaderPlan plan = Output(nodes, "a");
        EXPECT_EQ(ShaderNode::GetParameterBlockData().size(), 0u);
        EXPECT_EQ(plan.RequiredParameterBytes(), 0u);
        arith->SetValue("Y", float3{100.0f, 200.0f, 300.0f}, false);
        // Refresh rewrites slots only. Y has none here, so x stays 1 + 10 = 11 and does not become
        // 101.
        ShaderNode::Parameters().Refresh();
        const float4 r = RunPlan(plan, ShaderGlobals{});
        EXPECT_EQ(r.x, 11.0f) << "a baked constant ignores later edits";
    }
    // The mark affects plans built from now on, which is why the block is reset and a second plan
    // follows.
    arith->MarkAnimated("Y", true);
    ShaderNode::ResetParameterBlock();
    const ShaderPlan plan = Output(nodes, "a");
    EXPECT_EQ(ShaderNode::GetParameterBlockData().size(), 16u) << "only the animated Y has a slot";
    arith->SetValue("Y", float3{5.0f, 5.0f, 5.0f}, false);
    ShaderNode::Parameters().Refresh();
    // X is still the baked 1, and Y comes from its refreshed slot: 1 + 5 = 6.
    EXPECT_EQ(RunPlan(plan, ShaderGlobals{}).x, 6.0f);
}

// A value edit needs a refreshed block, not a new plan; a link edit needs a
// new plan (the old one keeps the structure it was built with).
TEST_F(ShaderPlanTest, ValueEditsAreLiveLinkEditsNeedANewPlan) {
    ShaderGraph graph;
    auto *arith = static_cast<ArithmeticNode *>(graph.CreateNode("arithmetic", "a").get());
    auto *globals = graph.CreateNode("shader_globals", "g").get();
    globals->SetValue("type", 1, false); // position
    arith->SetValue("mode", 3, false);   // X * Y
    arith->SetValue("Y", float3{2.0f, 2.0f, 2.0f}, false);
    const ShaderPlan plan = Output(graph.Nodes(), "a");
    // The count is compared after the value edits to show that they leave the plan's structure as
    // it was.
    const size_t steps = plan.StepCount();

    for (float y : {2.0f, -0.5f, 7.0f}) {
        arith->SetValue("Y", float3{y, y + 1.0f, y + 2.0f}, false);
        // An edit changes the node's parameter only; the running plan reads the block, so the new
        // Y is visible after this copy and not before.
        ShaderNode::Parameters().Refresh();
        for (int i = 0; i < test::kGridPoints; i += 7) {
            const float4 r = RunPlan(plan, test::GridPoint(i));
            EXPECT_EQ(r.x, y) << "X is still the unlinked (1, 1, 1)";
            EXPECT_EQ(r.z, y + 2.0f);
        }
    }
    EXPECT_EQ(plan.StepCount(), steps);

    graph.ConnectNodes("a", "X", "g", "out");
    // X is still read as the unlinked 1, and Y holds 7 from the last turn of the loop above, so x
    // is 7 at every point.
    for (int i = 0; i < test::kGridPoints; i += 7)
        EXPECT_EQ(RunPlan(plan, test::GridPoint(i)).x, 7.0f) << "the old plan does not see the link";
    // This drops the slots the old plan reads from, so that plan is not run again after this line.
    ShaderNode::ResetParameterBlock();
    const ShaderPlan relinked = Output(graph.Nodes(), "a");
    ShaderNode::Parameters().Refresh();
    for (int i = 0; i < test::kGridPoints; i += 7) {
        const ShaderGlobals sg = test::GridPoint(i);
        const float4 r = RunPlan(relinked, sg);
        // Y is still (7, 8, 9) from the last edit, and X is now the position at the hit, hence the
        // factors 7 and 8.
        EXPECT_EQ(r.x, sg.position.x * 7.0f);
        EXPECT_EQ(r.y, sg.position.y * 8.0f);
    }
}

// A node reached along two paths runs once per label; the labels keep their
// variables apart.
TEST_F(ShaderPlanTest, SharedUpstreamRunsOncePerLabel) {
    NodeMap nodes;
    nodes["src"] = std::make_unique<SourceNode<float>>("src", "out", float4{4.0f});
    auto *sum = new ArithmeticNode("sum");
    nodes["sum"].reset(sum);
    // Both inputs take the same output. The second link finds the source already executed under
    // this label and reuses its variable, so no second store is emitted.
    sum->Connect("X", "src", "out");
    sum->Connect("Y", "src", "out");
    VariableMap variables{nodes};
    ExecutedSet executed;
    PlanBuilder plan{"labels", &diagnostics};
    const auto *node = static_cast<const ExecutableNode *>(nodes["sum"].get());
    node->Execute(plan, plan.Globals(), nodes, executed, variables, "default");
    // Shares executed and variables with the run before it, so the label is the only difference.
    // Without the label in the keys this run would count as done, and nothing would be published
    // for "opac".
    node->Execute(plan, plan.Globals(), nodes, executed, variables, "opac");
    EXPECT_EQ(variables.size(), 4u); // src.out and sum.out under both labels
    EXPECT_TRUE(variables.Find(VariableKey{"sum", "out", "opac"}));
    EXPECT_TRUE(executed.Contains("src", "default") && executed.Contains("src", "opac"));
    // The result has to be chosen before Finish, which turns the builder's steps into the runnable
    // plan. Taking the "default" sum gives 4 + 4 = 8.
    plan.SetResult(variables.Find(VariableKey{"sum", "out", "default"})->value);
    const ShaderPlan built = plan.Finish();
    EXPECT_EQ(RunPlan(built, ShaderGlobals{}).x, 8.0f);
    EXPECT_EQ(built.StepCount(), 4u) << "one source store and one sum per label";
}

// The filtered Execute follows only the named inputs.
TEST_F(ShaderPlanTest, FilteredExecuteFollowsOnlyNamedInputs) {
    NodeMap nodes;
    nodes["p"] = std::make_unique<SourceNode<float3>>("p", "out", float4{1.0f});
    nodes["q"] = std::make_unique<SourceNode<float3>>("q", "out", float4{2.0f});
    auto *arith = new ArithmeticNode("a");
    nodes["a"].reset(arith);
    arith->Connect("X", "p", "out");
    arith->Connect("Y", "q", "out");
    VariableMap variables{nodes};
    ExecutedSet executed;
    PlanBuilder plan{"filtered", &diagnostics};
    // Called through the base class because an Execute override in a derived class hides the other
    // overloads of that name.
    static_cast<const ExecutableNode *>(arith)->Execute(ParamSet{"Y"}, plan, plan.Globals(), nodes, executed,
                                                        variables, "opac");
    EXPECT_TRUE(executed.Contains("a", "opac"));
    EXPECT_TRUE(executed.Contains("q", "opac"));
    EXPECT_FALSE(executed.Contains("p", "opac"));
    // The one variable is q.out. The node "a" is marked as executed but publishes nothing here:
    // this overload runs the upstream of the named inputs and leaves the node's own output to the
    // caller.
    EXPECT_EQ(variables.size(), 1u);
}

// Keys are triples: node "a_b" with output "c" and node "a" with output "b_c"
// are different variables.
TEST_F(ShaderPlanTest, VariableKeysCannotCollide) {
    // Joined with an underscore, both pairs would read "a_b_c". The sources hold 5 and 7, so the
    // difference is -2 if they stay apart and 0 if one overwrites or hides the other.
    NodeMap nodes;
    nodes["a"] = std::make_unique<SourceNode<float>>("a", "b_c", float4{5.0f});
    nodes["a_b"] = std::make_unique<SourceNode<float>>("a_b", "c", float4{7.0f});
    nodes["r1"] = std::make_unique<ReaderNode<float>>("r1");
    nodes["r2"] = std::make_unique<ReaderNode<float>>("r2");
    nodes["r1"]->Connect("in", "a", "b_c");
    nodes["r2"]->Connect("in", "a_b", "c");
    auto *sum = new ArithmeticNode("sum");
    nodes["sum"].reset(sum);
    sum->Connect("X", "r1", "out");
    sum->Connect("Y", "r2", "out");
    sum->SetValue("mode", 1, false); // X - Y
    const ShaderPlan plan = Output(nodes, "sum");
    EXPECT_EQ(RunPlan(plan, ShaderGlobals{}).x, -2.0f);
}

// A cycle ends: the link that closes it reads zero, and the material gets one
// clear report.
TEST_F(ShaderPlanTest, CycleTerminatesWithAReport) {
    NodeMap nodes;
    auto *a = new ArithmeticNode("a");
    auto *b = new ArithmeticNode("b");
    nodes["a"].reset(a);
    nodes["b"].reset(b);
    a->Connect("X", "b", "out");
    b->Connect("X", "a", "out");
    a->SetValue("Y", float3{1.0f, 2.0f, 3.0f}, false);
    b->SetValue("Y", float3{10.0f, 20.0f, 30.0f}, false);
    // The report goes to the log as well as to diagnostics, so stdout is captured around the
    // build, where the cycle is found.
    testing::internal::CaptureStdout();
    const ShaderPlan plan = Output(nodes, "a");
    const std::string log = testing::internal::GetCapturedStdout();
    // A cycle is reported but does not fail the plan, unlike the errors counted as PlanError
    // further down.
    ASSERT_TRUE(plan.Valid());
    const float4 r = RunPlan(plan, ShaderGlobals{});
    // The walk goes from a to b and meets a again, so that link gives 0. Then b = 0 + 10 = 10 and
    // a = 10 + 1 = 11; in z it is 0 + 30 + 3 = 33.
    EXPECT_EQ(r.x, 11.0f); // b reads zero for a, a = b + Y
    EXPECT_EQ(r.z, 33.0f);
    ASSERT_EQ(diagnostics.Count(ShaderDiagnostics::Kind::Cycle), 1u);
    EXPECT_NE(diagnostics.Messages()[0].find("closes a cycle"), std::string::npos) << diagnostics.Messages()[0];
    EXPECT_NE(log.find("test_material"), std::string::npos) << log;
}

// Links to a missing node or to a node that is not a shader node act as
// unlinked (the declared value), with one logged warning per material; an
// executable upstream that published nothing reads zero.
TEST_F(ShaderPlanTest, DanglingLinksUseTheDeclaredValueWithOneWarning) {
    NodeMap nodes;
    // Present in the graph, but not an executable shader node, so a link to it is treated like one
    // to a missing node.
    nodes["bloom"] = std::make_unique<PostProcessBloom>("bloom");
    nodes["src"] = std::make_unique<SourceNode<float3>>("src", "out", float4{9.0f});
    auto *a = new ArithmeticNode("a");
    nodes["a"].reset(a);
    a->SetValue("X", float3{1.0f, 2.0f, 3.0f}, false);
    a->SetValue("Y", float3{4.0f, 5.0f, 6.0f}, false);
    a->SetValue("x_amount", 0.5f, false);
    a->Connect("X", "nowhere", "out");
    a->Connect("Y", "bloom", "out");
    // The third kind of broken link: the source runs, but publishes "out" and not this name.
    a->Connect("x_amount", "src", "missing_output");
    testing::internal::CaptureStdout();
    const ShaderPlan plan = Output(nodes, "a");
    const std::string log = testing::internal::GetCapturedStdout();
    const float4 r = RunPlan(plan, ShaderGlobals{});
    // Both links fall back to the declared values: 1 + 4 = 5 in x and 3 + 6 = 9 in z.
    EXPECT_EQ(r.x, 5.0f);
    EXPECT_EQ(r.z, 9.0f);
    // X and Y are each reported while the upstream nodes run and when read.
    EXPECT_GE(diagnostics.Count(ShaderDiagnostics::Kind::UnresolvedLink), 2u);
    EXPECT_NE(diagnostics.Messages()[0].find("'nowhere', which is not in the graph"), std::string::npos)
        << diagnostics.Messages()[0];
    size_t warnings = 0;
    // Counts the occurrences by searching again one character after each hit. Diagnostics keep
    // every unresolved link, while the log gets the first one only, so the two counts differ.
    for (size_t at = log.find("is linked to node"); at != std::string::npos; at = log.find("is linked to node", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 1u) << log;

    // x_amount: the source exists but has no such output, so it reads zero,
    // which mode 29 (rotation by x_amount degrees) shows.
    a->SetValue("mode", 29, false);
    // The new mode needs a new plan. Its slots go behind those of the first plan, as the block was
    // not reset.
    const ShaderPlan rotation = Output(nodes, "a");
    const float4 unrotated = RunPlan(rotation, ShaderGlobals{});
    // Zero degrees leaves X = (1, 2, ...) exactly as it was. Falling back to the declared 0.5, as
    // the other two links do, would have turned the vector by half a degree.
    EXPECT_EQ(unrotated.x, 1.0f);
    EXPECT_EQ(unrotated.y, 2.0f);
}

TEST_F(ShaderPlanTest, UnknownTokensGiveEmptyHandlesAndAMessage) {
    ShaderGraph graph;
    // The second token differs from a known one by its capital letter alone, so the look-up is
    // case-sensitive.
    for (const char *token : {"no_such_node", "Arithmetic"}) {
        // A capture per token lets the whole text be compared, which also rules out a second
        // message.
        test::LogCapture log;
        const auto &handle = graph.CreateNode(token, "n");
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(log.Text(), std::string{"Unknown node type token: '"} + token + "'\n");
    }
    // A failed creation returns an empty handle without leaving an entry under "n"; the build
    // below therefore fails on a node that does not exist.
    EXPECT_TRUE(graph.Nodes().empty());
    EXPECT_FALSE(BuildOutputPlan(graph.Nodes(), "n", "out", diagnostics).Valid());
    EXPECT_EQ(diagnostics.Count(ShaderDiagnostics::Kind::PlanError), 1u);
}

TEST_F(ShaderPlanTest, ReadingAnUndeclaredInputFailsThePlan) {
    // Asks for an input it has not declared. Such a name is a mistake in the node's code, so the
    // plan fails, whereas a broken link in a graph still gives a valid plan.
    struct BadNode : ExecutableNode {
        using ExecutableNode::ExecutableNode;
        const std::string &TypeToken() const override {
            // Returned by reference, so the string has to outlive the call.
            static const std::string t = "bad";
            return t;
        }
        void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                     VariableMap &variables, const std::string &label) const override {
            // The base version runs the upstream nodes first. In a node with links, their
            // variables have to exist before GetParam reads them.
            ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
            Output(variables, plan, "out", label).Store(plan, GetParam<float>("nope", plan, variables, label));
        }
    };
    NodeMap nodes;
    nodes["bad"] = std::make_unique<BadNode>("bad");
    EXPECT_FALSE(Output(nodes, "bad").Valid());
    ASSERT_EQ(diagnostics.Count(ShaderDiagnostics::Kind::PlanError), 1u);
    EXPECT_NE(diagnostics.Messages()[0].find("'nope'"), std::string::npos);
}

// ---- the builder's own facilities ----

void BackFacingStep(const uint32_t *ops, const PlanLane &f) { f.Store(ops[1], f.Globals(ops[0]).backFacing); }
// A step gets bare indices in the order of its Emit list, and nothing checks their meaning, so
// list and function have to agree. SetStep and AddStep take the destination first; BackFacingStep
// and IdStep take the globals first and the destination second.
void SetStep(const uint32_t *ops, const PlanLane &f) { f.Store(ops[0], f.Read<float>(ops[1])); }
// Reads its destination before writing it, so the register needs a value by the time the step
// runs.
void AddStep(const uint32_t *ops, const PlanLane &f) { f.Store(ops[0], f.Read<float>(ops[0]) + f.Read<float>(ops[1])); }
void IdStep(const uint32_t *ops, const PlanLane &f) { f.Store(ops[1], static_cast<int>(f.Globals(ops[0]).idHash)); }

TEST_F(ShaderPlanTest, IfElseAndSwitchChooseSteps) {
    PlanBuilder plan{"flow", &diagnostics};
    const Var<bool> back = plan.New<bool>();
    plan.Emit<&BackFacingStep>({plan.Globals(), back});
    const Var<float> out = plan.New<float>();
    // The returned handle ties Else and EndIf to this If, which is what lets blocks be nested. The
    // branch is chosen when the plan runs, so the steps of both sides are recorded here.
    auto branch = plan.If(back);
    plan.Emit<&SetStep>({out, plan.Constant(100.0f)});
    plan.Else(branch);
    plan.Emit<&SetStep>({out, plan.Constant(200.0f)});
    plan.EndIf(branch);

    const Var<int> id = plan.New<int>();
    plan.Emit<&IdStep>({plan.Globals(), id});
    // Like the If, the switch selects at run time. A case ends where the next begins: for id 1
    // only 1 is added, with no fall-through into the body for 3.
    auto sw = plan.BeginSwitch(id);
    plan.Case(sw, 1);
    plan.Emit<&AddStep>({out, plan.Constant(1.0f)});
    plan.Case(sw, 3);
    {
        auto inner = plan.If(back); // nested control flow inside a case
        plan.Emit<&AddStep>({out, plan.Constant(3.0f)});
        plan.EndIf(inner);
    }
    plan.Case(sw, 1); // a second body for a value is never taken
    plan.Emit<&AddStep>({out, plan.Constant(1000.0f)});
    plan.Default(sw);
    plan.Emit<&AddStep>({out, plan.Constant(7.0f)});
    plan.EndSwitch(sw);
    plan.SetResult(out);
    const ShaderPlan built = plan.Finish();
    ASSERT_TRUE(built.Valid());

    struct Case {
        bool back;
        uint id;
        // The base is 100 for a back-facing hit and 200 otherwise. Id 1 adds 1, and 1001 would
        // mean that the second body ran too. Id 3 adds 3 only when back-facing, because its inner
        // If has no Else. Ids 2 and 9 match no case and get the default's 7.
        float expected;
    } cases[] = {{true, 1, 101}, {false, 1, 201}, {true, 3, 103}, {false, 3, 200}, {true, 2, 107}, {false, 9, 207}};
    for (const Case &c : cases) {
        ShaderGlobals sg;
        sg.backFacing = c.back;
        sg.idHash = c.id;
        EXPECT_EQ(RunPlan(built, sg).x, c.expected) << c.back << " " << c.id;
    }
}

// A batch gives every lane what a single run of its point gives, also where
// the lanes take different branches and cases (more lanes than one piece of
// a batch, so the pieces are checked too).
void HashStep(const uint32_t *ops, const PlanLane &f) {
    // The remainder is taken on the unsigned value, so the selector stays within 0 to 3.
    f.Store(ops[1], static_cast<int>(f.Globals(ops[0]).idHash % 4u));
}
void PublishInBranch(const uint32_t *ops, const PlanLane &f) {
    f.Store(ops[1], f.Read<float3>(ops[0]) * 2.0f);
}

// Puts the switch result in x and the vector from the branch in y, z and w, so one float4 shows
// both for each lane.
void Pack(const uint32_t *ops, const PlanLane &f) {
    const float3 b = f.Read<float3>(ops[1]);
    f.Store(ops[2], float4{f.Read<float>(ops[0]), b.x, b.y, b.z});
}

TEST_F(ShaderPlanTest, BatchesAgreeWithSingleHits) {
    ShaderGraph graph;
    graph.CreateNode("shader_globals", "g")->SetValue("type", 1, false);
    auto *arith = graph.CreateNode("arithmetic", "a").get();
    arith->SetValue("mode", 24, false); // normalize the position
    graph.ConnectNodes("a", "X", "g", "out");

    PlanBuilder plan{"batch", &diagnostics};
    VariableMap variables{graph.Nodes()};
    ExecutedSet executed;
    // The graph's steps are emitted into a builder the test owns, so that further steps can be
    // added behind them before Finish.
    static_cast<const ExecutableNode *>(arith)->Execute(plan, plan.Globals(), graph.Nodes(), executed, variables,
                                                        "default");
    const Var<float4> dir = variables.Find(VariableKey{"a", "out", "default"})->value;
    const Var<float> out = plan.New<float>();
    const Var<bool> back = plan.New<bool>();
    plan.Emit<&BackFacingStep>({plan.Globals(), back});
    auto branch = plan.If(back);
    const Var<float3> inBranch = plan.Temporary<float3>(); // first written inside the branch: cleared per lane
    plan.Emit<&PublishInBranch>({dir, inBranch});
    plan.EndIf(branch);
    const Var<int> selector = plan.New<int>();
    plan.Emit<&HashStep>({plan.Globals(), selector});
    auto sw = plan.BeginSwitch(selector);
    // Selectors 0 and 2 have bodies; 1 and 3 go to the default, so neighbouring lanes part ways at
    // the switch.
    plan.Case(sw, 0);
    plan.Emit<&SetStep>({out, plan.Constant(10.0f)});
    plan.Case(sw, 2);
    {
        auto inner = plan.If(back);
        plan.Emit<&SetStep>({out, plan.Constant(20.0f)});
        plan.Else(inner);
        plan.Emit<&SetStep>({out, plan.Constant(30.0f)});
        plan.EndIf(inner);
    }
    plan.Default(sw);
    // Adds to a register these lanes have not written. The expected 1.0 therefore also depends on
    // out starting at zero in every lane, with nothing left from a lane that stored 10, 20 or 30.
    plan.Emit<&AddStep>({out, plan.Constant(1.0f)});
    plan.EndSwitch(sw);
    const Var<float4> result = plan.New<float4>();
    plan.Emit<&Pack>({out, inBranch, result});
    plan.SetResult(result);
    const ShaderPlan built = plan.Finish();
    ASSERT_TRUE(built.Valid());

    constexpr uint32_t kCount = 150;
    // Sized up front, because the batch takes pointers to the elements and growth would move them.
    std::vector<ShaderGlobals> points(kCount);
    std::vector<const ShaderGlobals *> pointers(kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
        points[i] = test::GridPoint(static_cast<int>(i % test::kGridPoints));
        // Multiples of 7 modulo 4 run 0, 3, 2, 1 and repeat, which spreads the lanes over both
        // cases and the default.
        points[i].idHash = i * 7u;
        pointers[i] = &points[i];
    }
    std::vector<float4> results(kCount);
    ShadingBatch batch;
    batch.count = kCount;
    batch.globals = pointers.data();
    // Taken after the plan is built: building can append slots, and growth may move the bytes.
    batch.parameters = ShaderNode::GetParameterBlockData().data();
    batch.parameterBytes = ShaderNode::GetParameterBlockData().size();
    batch.results = results.data();
    PlanWorkspace workspace;
    built.Run(batch, workspace);
    for (uint32_t i = 0; i < kCount; ++i) {
        const float4 single = RunPlan(built, points[i]);
        // Compares the bits, so a batch that rounds differently from a single run fails as well.
        EXPECT_EQ(std::memcmp(&single, &results[i], 16), 0) << "lane " << i;
        // Lane 0 selects 0 and gives 10; lane 1 has 7 % 4 = 3 and gives the default's 1; lane 2
        // has 14 % 4 = 2 and gives 20 or 30 depending on its side.
        const float expected = i * 7 % 4 == 0 ? 10.0f : i * 7 % 4 == 2 ? (points[i].backFacing ? 20.0f : 30.0f) : 1.0f;
        EXPECT_EQ(results[i].x, expected) << "lane " << i;
        if (!points[i].backFacing) {
            // This lane skipped the branch that writes inBranch, so anything but zero would come
            // from another lane or an earlier piece.
            EXPECT_EQ(results[i].y, 0.0f) << "lane " << i;
        }
    }
}

// A shifted context: the upstream graph runs again on a copy of the globals
// under a label of its own, as a bump node does for finite differences.
void ShiftPosition(const uint32_t *ops, const PlanLane &f) {
    // Changes the globals in place, so the operand has to be a copy made by CopyGlobals; every
    // later step that reads this copy sees the shift.
    f.MutableGlobals(ops[0]).position += f.Read<float3>(ops[1]);
}

void Difference(const uint32_t *ops, const PlanLane &f) {
    f.Store(ops[2], f.Read<float3>(ops[0]) - f.Read<float3>(ops[1]));
}

TEST_F(ShaderPlanTest, CopiedGlobalsEvaluateAShiftedContext) {
    ShaderGraph graph;
    graph.CreateNode("shader_globals", "g")->SetValue("type", 1, false);
    auto *twice = graph.CreateNode("arithmetic", "twice").get();
    twice->SetValue("mode", 3, false);
    twice->SetValue("Y", float3{2.0f, 2.0f, 2.0f}, false);
    graph.ConnectNodes("twice", "X", "g", "out");

    PlanBuilder plan{"dx", &diagnostics};
    // The copy has to come before the shift, and the shift before the node's second run, because
    // steps take effect in the order they were emitted.
    const GlobalsRef shifted = plan.CopyGlobals(plan.Globals());
    plan.Emit<&ShiftPosition>({shifted, plan.Constant(float3{0.5f, 0.0f, 0.0f})});
    const auto *node = static_cast<const ExecutableNode *>(graph.Node("twice").get());
    VariableMap variables{graph.Nodes()};
    ExecutedSet executed;
    node->Execute(plan, plan.Globals(), graph.Nodes(), executed, variables, "default");
    // Needs its own label: under "default" the node would already count as executed, and the
    // difference would be zero.
    node->Execute(plan, shifted, graph.Nodes(), executed, variables, "twice_dx");
    const ComputeVariable *shiftedOut = variables.Find(VariableKey{"twice", "out", "twice_dx"});
    const ComputeVariable *out = variables.Find(VariableKey{"twice", "out", "default"});
    ASSERT_TRUE(shiftedOut && out);
    const Var<float3> dx = plan.New<float3>();
    // The shifted value comes first, so the difference is 2(x + 0.5) - 2x = 1.
    plan.Emit<&Difference>({shiftedOut->value, out->value, dx});
    plan.SetResult(dx);
    const ShaderPlan built = plan.Finish();
    // The hit's own globals count as one, the copy as the second.
    EXPECT_EQ(built.GlobalsCount(), 2u);
    for (int i = 0; i < test::kGridPoints; i += 9) {
        const ShaderGlobals sg = test::GridPoint(i);
        const float4 r = RunPlan(built, sg);
        // Adding 0.5 to x may round, so x is compared with a tolerance. The shift leaves y alone,
        // both runs give the same bits, and the difference is exactly 0.
        EXPECT_FLOAT_EQ(r.x, 1.0f);
        EXPECT_EQ(r.y, 0.0f);
        EXPECT_EQ(sg.position.x, test::GridPoint(i).position.x) << "the caller's globals are untouched";
    }
}

// The builder takes calls beyond a limit without stopping and reports the failure from Finish as
// an invalid plan, with one message for each of the three plans.
TEST_F(ShaderPlanTest, PlansBeyondTheirLimitsFail) {
    {
        PlanBuilder plan{"registers", &diagnostics};
        for (uint32_t i = 0; i < ShaderPlan::kMaxRegisters; ++i) plan.New<float4>();
        EXPECT_FALSE(plan.Finish().Valid());
    }
    {
        PlanBuilder plan{"globals", &diagnostics};
        // The original globals already take one place, so this many copies is one more than fits.
        for (uint32_t i = 0; i < ShaderPlan::kMaxGlobals; ++i) plan.CopyGlobals(plan.Globals());
        EXPECT_FALSE(plan.Finish().Valid());
    }
    {
        PlanBuilder plan{"unclosed", &diagnostics};
        // An If without its EndIf leaves the control flow open, and Finish rejects that too.
        plan.If(plan.Constant(true));
        EXPECT_FALSE(plan.Finish().Valid());
    }
    EXPECT_EQ(diagnostics.Count(ShaderDiagnostics::Kind::PlanError), 3u);
    const ShaderPlan invalid;
    // Running a plan that is not valid is allowed and gives zero.
    EXPECT_EQ(RunPlan(invalid, ShaderGlobals{}).x, 0.0f);
}

// Plans built for a device resource take their slots in that resource's own
// block, never in the process's or another resource's: two render cores
// building plans at once (as two Hydra delegates do) each get a block that
// holds exactly their slots, and their plans read the right values.
TEST_F(ShaderPlanTest, PlansOfTwoResourcesTakeSlotsInTheirOwnBlocks) {
    DeviceResource resources[2];
    for (DeviceResource &r : resources) {
        // A resource gets a block of its own only when one is set here; it starts with a Reset
        // like the process's block.
        r.shading.hostParameters = std::make_shared<ParameterBlock>();
        r.shading.hostParameters->Reset();
    }
    constexpr int kPlans = 200;
    float results[2] = {};
    std::thread builders[2];
    // k is captured by value, since the loop variable changes while the threads run. Each thread
    // has its own nodes and diagnostics and writes one element of results, so the threads share no
    // data of the test that either one changes.
    for (int k = 0; k < 2; ++k)
        builders[k] = std::thread([&, k] {
            NodeMap nodes;
            auto *arith = new ArithmeticNode("a");
            nodes["a"].reset(arith);
            arith->SetValue("X", float3{0.25f + k, 0.5f, 0.75f}, false);
            arith->SetValue("Y", float3{2.0f, 3.0f, 4.0f}, false);
            ShaderDiagnostics own{"resource_material"};
            ShaderPlan plan;
            // Passing the resource is what directs the slots to its own block. Many builds in a
            // row make the two threads likely to overlap; the last plan is kept, and its slots lie
            // at the very end of the block.
            for (int i = 0; i < kPlans; ++i) plan = BuildOutputPlan(nodes, "a", "out", own, &resources[k]);
            // Fetched after the last build, as every build appends and may move the bytes.
            const std::vector<uint8_t> &block = ShaderNode::ParametersOf(&resources[k]).Data();
            ShadingPoint point;
            const ShaderGlobals sg{};
            point.globals = &sg;
            point.parameters = block.data();
            point.parameterBytes = block.size();
            results[k] = plan.Run(point).x;
        });
    // The results and block sizes may be read once both threads have ended.
    for (std::thread &t : builders) t.join();
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(&ShaderNode::ParametersOf(&resources[k]), resources[k].shading.hostParameters.get());
        // X, Y and x_amount for every plan built.
        EXPECT_EQ(resources[k].shading.hostParameters->Size(), size_t{48} * kPlans) << "resource " << k;
        // X differs by k, so the expected sums are 2.25 and 3.25; a plan that read the other
        // resource's block would give the other number.
        EXPECT_EQ(results[k], 2.25f + k) << "resource " << k;
    }
    EXPECT_EQ(ShaderNode::GetParameterBlockData().size(), 0u) << "the process's block took no slot";
    // A resource without a block of its own uses the process's.
    const DeviceResource bare;
    EXPECT_EQ(&ShaderNode::ParametersOf(&bare), &ShaderNode::Parameters());
    EXPECT_EQ(&ShaderNode::ParametersOf(nullptr), &ShaderNode::Parameters());
}

// ---- the parameter block ----

TEST(ParameterBlockTest, ResetKeepsCapacity) {
    ParameterBlock block;
    block.Reset();
    EXPECT_EQ(block.Size(), 0u);
    EXPECT_EQ(block.Capacity(), ParameterBlock::kInitialCapacity);
    const NodeParam p{0.5f};
    while (block.Size() < 40000) block.Append(p, ParameterBlock::SlotKind::Float);
    // The room gained by appending is kept over a Reset, so refilling the block to the same size
    // needs no new allocation.
    const size_t grown = block.Capacity();
    block.Reset();
    EXPECT_EQ(block.Size(), 0u);
    EXPECT_EQ(block.Capacity(), grown);
}

TEST(ParameterBlockTest, RefreshRewritesFromTheSources) {
    ParameterBlock block;
    block.Reset();
    NodeParam p{float3{1.0f, 2.0f, 3.0f}};
    // Append returns the byte offset of the slot and keeps a reference to p, so p has to stay
    // where it is for as long as the block may be refreshed.
    const uint32_t vector = block.Append(p, ParameterBlock::SlotKind::Float3);
    // A constant has no source parameter, so Refresh has to leave its bits as they are.
    const uint32_t constant = block.AppendConstant(0xdeadbeefu);
    p.vectorValue = float4{7.0f, 8.0f, 9.0f, 1.0f};
    block.Refresh();
    float v[4];
    std::memcpy(v, block.Data().data() + vector, 16);
    // Changed in p only after Append, so a 7 here can come from Refresh alone.
    EXPECT_EQ(v[0], 7.0f);
    EXPECT_EQ(v[3], 1.0f);
    uint32_t bits;
    std::memcpy(&bits, block.Data().data() + constant, 4);
    EXPECT_EQ(bits, 0xdeadbeefu);
}

TEST(ParameterBlockTest, UploadRefusesABlockLargerThanTheDeviceBuffer) {
    compute::ByteBuffer device{ParameterBlock::kDeviceBufferSize};
    compute::Stream stream;
    ParameterBlock block;
    block.Reset();
    const NodeParam p{0.25f};
    block.Append(p, ParameterBlock::SlotKind::Float);
    ASSERT_TRUE(block.Upload(device.view(), stream));
    EXPECT_EQ(device.read<float>(0), 0.25f);

    while (block.Size() <= ParameterBlock::kDeviceBufferSize) block.AppendConstant(0x3f800000u);
    // A marker that differs from the 0.25 in the block's first slot, so even a partial copy would
    // be noticed below.
    device.write<float>(0, -1.0f);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(block.Upload(device.view(), stream));
    const std::string log = testing::internal::GetCapturedStdout();
    // The limit appears as a written-out number, so changing kDeviceBufferSize means changing this
    // text too.
    EXPECT_NE(log.find("more than the 4194304 bytes"), std::string::npos) << log;
    EXPECT_EQ(device.read<float>(0), -1.0f) << "nothing written";
}

} // namespace
} // namespace orvane
