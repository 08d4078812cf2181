// The "switch_rgba" node: the lowest-numbered linked colour, else the
// colour the stored index names, chosen while building; an index without
// a colour gives black with one warning per material.

#include "Scene/Internal/PatternNodeTestSupport.h"

#include <string>
#include <vector>

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

// Builds small graphs around the switch node, captures what is printed while the plan is built,
// then runs the plan and compares colours. The choice shows up only in the plan's results, so each
// candidate input carries a recognisable value: a stored colour that varies with its index, or the
// hit position times a factor of its own.
class SwitchNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(SwitchNodeTest);

// Differs for each index and is never black, so neither a wrong pick nor the black default can
// pass for the right one: index 5 gives (0.05, 0.5, 0.9).
float3 Stored(int i) { return float3{0.01f * i, 0.5f, 1.0f - 0.02f * i}; }

size_t Count(const std::string &log, const std::string &text) {
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

TEST_P(SwitchNodeTest, ChoosesWhileBuilding) {
    struct Case {
        const char *what;
        std::vector<int> linked; // linked to the position scaled by (k + 1)
        int index;
        int chosen; // -1: black
        bool linkIndex = false;
    } cases[] = {
        {"index 5, nothing linked", {}, 5, 5},
        {"3 and 7 linked, index 7: the lowest linked", {3, 7}, 7, 3},
        {"only 12 linked", {12}, 0, 12},
        {"a link into index changes nothing", {}, 4, 4, true},
        {"the defaults", {}, 0, 0},
        {"index 20 has no colour", {}, 20, -1},
        {"index -1 has no colour", {}, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &node = g.Add("switch_rgba", "sw");
        // Linked inputs get a stored colour too, so a link that was ignored would show as
        // Stored(k) instead of a scaled position.
        for (int i = 0; i < 20; ++i) node.SetValue("color_" + std::to_string(i), Stored(i), false);
        node.SetValue("index", c.index, false);
        for (int k : c.linked)
            g.LinkGlobal("sw", "color_" + std::to_string(k), test::kSourcePosition, float3{static_cast<float>(k + 1)});
        // 9 is in range but differs from the stored 4, so following the link would give Stored(9)
        // and fail.
        if (c.linkIndex) g.LinkConstant<int>("sw", "index", float4{9.0f});
        // The capture has to enclose Plan, since the warning is printed during building, not when
        // the plan runs.
        testing::internal::CaptureStdout();
        const ShaderPlan plan = g.Plan("sw");
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(plan.Valid());
        EXPECT_EQ(Count(log, "outside 0 to 19"), c.chosen < 0 ? 1u : 0u) << log;
        for (int i = 0; i < 20; ++i) {
            const ShaderGlobals sg = test::GridPoint(i);
            float3 expected{0.0f};
            bool linked = false;
            for (int k : c.linked) linked = linked || k == c.chosen;
            // With 3 and 7 linked the expected colour is position * 4; taking input 7 would give
            // position * 8. A chosen of -1 leaves black.
            if (c.chosen >= 0) expected = linked ? sg.position * static_cast<float>(c.chosen + 1) : Stored(c.chosen);
            const float4 r = test::RunPlan(plan, sg);
            ASSERT_TRUE(SameColor(r, expected)) << "point " << i;
            ASSERT_EQ(r.w, 0.0f);
        }
    }
}

// Two switches out of range in one material: one warning.
TEST_P(SwitchNodeTest, OneWarningPerMaterial) {
    PatternGraph g;
    g.Add("switch_rgba", "a").SetValue("index", 25, false);
    g.Add("switch_rgba", "b").SetValue("index", -3, false);
    g.Add("mix_value", "m");
    g.Connect("m", "X", "a");
    g.Connect("m", "Y", "b");
    testing::internal::CaptureStdout();
    const ShaderPlan plan = g.Plan("m");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Count(log, "outside 0 to 19"), 1u) << log;
    // Both bad indices are still recorded in the diagnostics, although only one line is printed.
    EXPECT_EQ(g.diagnostics.Count(ShaderDiagnostics::Kind::UnresolvedLink), 2u);
    EXPECT_TRUE(SameColor(test::RunPlan(plan, ShaderGlobals{}), float3{0.0f}));
}

} // namespace
} // namespace orvane
