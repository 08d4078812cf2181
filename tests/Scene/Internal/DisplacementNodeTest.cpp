// The displacement node: the offset of a displacement material's root
// (global scale x scale x height along the shading normal) and the "out" it
// publishes downstream (height x scale x 16), with values, links and dangling
// links.

#include "Scene/Internal/SurfaceTestNodes.h"

#include "Scene/ShaderGraph/GeometryMaterialInstance.h"
#include "Scene/ShaderGraph/GraphEvaluation.h"
#include "Scene/ShaderGraph/GraphGeometryMaterial.h"
#include "Scene/Internal/DisplacementNode.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Builds a geometry material with one displacement node as its root and checks two plans made from
// it: the position offset, asked of a material instance, and the node's "out", read by name from
// the node map. Tests first set values or links on the node, then build the plans, then run them
// on hits. The settings and the parameter block are state shared beyond the fixture, so they are
// set up before each test, and the settings pointer is withdrawn afterwards. Both plans report
// into the same diagnostics object.
class DisplacementNodeTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        settings.jit = GetParam();
        ShaderNode::SetGlobalSettings(&settings);
        ShaderNode::ResetParameterBlock();
        material = GraphGeometryMaterial::Create("bumps");
        // A borrowed pointer: the material holds the node, so it is valid only as long as the
        // material member is.
        node = material->CreateNode("displacement", "d").get();
        material->SetRoot("d");
    }
    // The global pointer refers to a member of this fixture and would dangle once the test object
    // is destroyed.
    void TearDown() override { ShaderNode::SetGlobalSettings(nullptr); }

    // Goes through the instance and therefore needs the root set in SetUp, unlike OutPlan, which
    // names the node itself.
    ShaderPlan OffsetPlan() {
        PlanBuilder plan{"offset", &diagnostics};
        plan.SetResult(material->CreateInstance(nullptr)->PositionOffset(plan, plan.Globals()));
        return plan.Finish();
    }
    ShaderPlan OutPlan() { return BuildOutputPlan(material->Nodes(), "d", "out", diagnostics); }

    ShaderSettings settings;
    ShaderDiagnostics diagnostics{"bumps"};
    std::shared_ptr<GraphGeometryMaterial> material;
    GraphNode *node = nullptr;
};

TEST_P(DisplacementNodeTest, OffsetAlongTheNormalAndScaledOut) {
    struct Case {
        float height, scale, globalScale;
        int autoBump;
    } cases[] = {
        {0.0f, 1.0f, 1.0f, 1}, // the defaults: nothing moves
        {0.1f, 2.0f, 0.5f, 1}, {-0.25f, 1.0f, 1.0f, 1}, {0.3f, -2.0f, 3.0f, 0}, {0.7f, 0.0f, 1.0f, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.scale << " " << c.globalScale);
        // One reset serves both plans. None may come between them, since both are run below and
        // can read their values from the shared block.
        ShaderNode::ResetParameterBlock();
        node->SetValue("displacement", c.height, false);
        node->SetValue("scale", c.scale, false);
        node->SetValue("global_scale", c.globalScale, false);
        // Absent from both expected values: the formulas must hold with auto_bump at 0, as in the
        // fourth case, and at 1.
        node->SetValue("auto_bump", c.autoBump, false);
        const ShaderPlan offset = OffsetPlan();
        const ShaderPlan out = OutPlan();
        ASSERT_TRUE(offset.Valid() && out.Valid());
        // For height 0.3, scale -2 and global scale 3 this is -1.8, so the point moves against the
        // normal; "out" is 0.3 x -2 x 16 = -9.6.
        const float h = c.globalScale * c.scale * c.height;
        for (int i = 0; i < test::kGridPoints; i += 7) {
            const ShaderGlobals sg = test::GridPoint(i);
            const float4 r = test::RunPlan(offset, sg);
            for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(r[k], h * sg.normal[k]) << i << " " << k;
            EXPECT_FLOAT_EQ(test::RunPlan(out, sg).x, c.height * c.scale * 16.0f) << "no global scale in out";
        }
    }
    // Checked after the loop, so it covers every plan built for every case.
    EXPECT_EQ(diagnostics.Messages().size(), 0u);
}

// The worked case: height 0.1, scale 2, global scale 0.5 on the normal
// (0, 0, 1) lifts the point by 0.1; out is 3.2.
TEST_P(DisplacementNodeTest, WorkedValue) {
    node->SetValue("displacement", 0.1f, false);
    node->SetValue("scale", 2.0f, false);
    node->SetValue("global_scale", 0.5f, false);
    ShaderGlobals sg;
    sg.normal = float3{0.0f, 0.0f, 1.0f};
    const float4 r = test::RunPlan(OffsetPlan(), sg);
    // Exact, because a zero normal component makes the product exactly 0; z carries rounding and
    // is compared with a tolerance.
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.y, 0.0f);
    EXPECT_FLOAT_EQ(r.z, 0.1f);
    EXPECT_FLOAT_EQ(test::RunPlan(OutPlan(), sg).x, 3.2f);
}

// A height driven by a pattern per hit; a link to a missing node reads the
// declared value, with one warning.
TEST_P(DisplacementNodeTest, LinkedAndDanglingHeights) {
    auto &pattern = material->CreateNode("shader_globals", "g"); // uv: the height is uv.x
    pattern->SetValue("type", 0, false);
    material->ConnectNodes("d", "displacement", "g", "out");
    // The global scale keeps its default of 1, so the offset is 3 x uv.x along the normal and
    // "out" is 3 x 16 = 48 times uv.x.
    node->SetValue("scale", 3.0f, false);
    const ShaderPlan offset = OffsetPlan();
    const ShaderPlan out = OutPlan();
    for (int i = 0; i < test::kGridPoints; i += 9) {
        const ShaderGlobals sg = test::GridPoint(i);
        EXPECT_FLOAT_EQ(test::RunPlan(offset, sg).y, 3.0f * sg.uv.x * sg.normal.y) << i;
        EXPECT_FLOAT_EQ(test::RunPlan(out, sg).x, 48.0f * sg.uv.x) << i;
    }

    // The two linked plans are not run again after this point, so the block can be emptied for the
    // next one.
    ShaderNode::ResetParameterBlock();
    node->Connect("displacement", "deleted", "out");
    // Storing a value keeps the link in place; the warning counted below depends on that. The
    // offset is then 0.5 x 3 = 1.5 along the normal.
    node->SetValue("displacement", 0.5f, false);
    // The warning is printed while the plan is being built, so the capture has to enclose
    // OffsetPlan.
    testing::internal::CaptureStdout();
    const ShaderPlan dangling = OffsetPlan();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(test::CountLines(log, "material [bumps]"), 1u) << log;
    const ShaderGlobals sg = test::GridPoint(12);
    EXPECT_FLOAT_EQ(test::RunPlan(dangling, sg).z, 1.5f * sg.normal.z);
}

INSTANTIATE_TEST_SUITE_P(JitOffAndOn, DisplacementNodeTest, ::testing::Values(false, true));

TEST(DisplacementNodeDeclarationTest, ParametersAndRegistration) {
    std::unique_ptr<ShaderNode> node{node_registry::CreateNode("displacement", "d")};
    ASSERT_TRUE(dynamic_cast<DisplacementNode *>(node.get()));
    EXPECT_EQ(node->TypeToken(), "displacement");
    struct Param {
        const char *name;
        GRAPH_DATA_TYPE type;
        float value;
    } params[] = {{"auto_bump", GRAPH_DATA_INT, 1},
                  {"displacement", GRAPH_DATA_FLOAT, 0},
                  {"global_scale", GRAPH_DATA_FLOAT, 1},
                  {"scale", GRAPH_DATA_FLOAT, 1}};
    ASSERT_EQ(node->Inputs().size(), 4u);
    for (const Param &p : params) {
        EXPECT_EQ(node->ValueType(p.name), p.type) << p.name;
        const NodeParam &v = node->Inputs().at(p.name);
        // Int and float defaults live in different members of NodeParam, so the declared type
        // decides which one is read.
        EXPECT_EQ(p.type == GRAPH_DATA_INT ? static_cast<float>(v.intValue) : v.floatValue, p.value) << p.name;
    }
    EXPECT_EQ(node->Outputs().at("out").type, GRAPH_DATA_FLOAT);
    std::shared_ptr<GraphGeometryMaterial> m = GraphGeometryMaterial::Create("m");
    m->CreateNode("displacement", "d");
    m->SetRoot("d");
    // The node alone, as root and with nothing set or linked, already makes a valid material.
    EXPECT_TRUE(m->Valid());
}

} // namespace
} // namespace orvane
