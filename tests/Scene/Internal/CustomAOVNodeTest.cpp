// The "custom_aov" node: which of its eight slots write (a name registered in
// the render), the element offset and the colour each writes, and what the
// slots it leaves alone keep.

#include "Scene/Internal/PatternNodeTestSupport.h"

#include "Internal/Records/DeviceResource.h"
#include "Scene/Internal/CustomAOVNode.h"

#include <array>
#include <string>

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

struct Written {
    int32_t ids[8];
    float3 values[8];
};

// ops: slot, id, value
void WriteSlot(const uint32_t *ops, const PlanLane &l) {
    l.CustomAOVs().ids[ops[0]] = l.Read<int>(ops[1]);
    l.CustomAOVs().values[ops[0]] = l.Read<float3>(ops[2]);
}

// A plan of the node's OutputToAOVs that writes the filled slots into the
// caller's arrays, as material instances build it; the arrays start at
// id -1 and value (9, 9, 9).
Written RunAOVs(const CustomAOVNode &node, const NodeMap &nodes, const DeviceResource &resource,
                const ShaderGlobals &sg, size_t *slotsTaken = nullptr) {
    const size_t before = ShaderNode::GetParameterBlockData().size();
    PlanBuilder plan{"aovs", nullptr, &resource};
    AOVOutputNode::AOVIds ids;
    AOVOutputNode::AOVValues values;
    ids.fill(plan.Constant(-1));
    values.fill(plan.Constant(float3{9.0f}));
    const auto unset = ids[0].operand;
    node.OutputToAOVs(plan, plan.Globals(), nodes, ids, values);
    if (slotsTaken) *slotsTaken = (ShaderNode::GetParameterBlockData().size() - before) / 16;
    for (uint32_t k = 0; k < 8; ++k) {
        if (ids[k].operand == unset) continue;
        plan.Emit<&WriteSlot>({k, ids[k], values[k]});
    }
    const ShaderPlan built = plan.Finish();
    EXPECT_TRUE(built.Valid());
    Written w;
    for (int k = 0; k < 8; ++k) w.ids[k] = -1, w.values[k] = float3{9.0f};
    CustomAOVOutput out{w.ids, w.values};
    ShadingPoint point;
    point.customAOVs = &out;
    test::RunPlan(built, sg, point);
    return w;
}

class CustomAOVNodeTest : public test::PatternNodeTest {
protected:
    void SetUp() override {
        test::PatternNodeTest::SetUp();
        for (const auto &[name, offset] : {std::pair{"mask_a", 4096u}, std::pair{"mask_b", 12288u}}) {
            AOV aov;
            aov.name = name;
            aov.offset = offset;
            aov.isCustom = true;
            resource.film.aovs[name] = aov;
        }
    }
    DeviceResource resource;
};
ORVANE_PATTERN_TEST_SUITE(CustomAOVNodeTest);

TEST_P(CustomAOVNodeTest, SlotsWriteRegisteredNames) {
    PatternGraph g;
    auto &node = static_cast<CustomAOVNode &>(g.Add("custom_aov", "aovs"));
    node.SetValue("aov3", std::string{"mask_a"}, false);      // slots 1 and 2 empty
    node.SetValue("aov4", std::string{"not_rendered"}, false); // not registered: untouched, colour unread
    node.SetValue("color4", float3{0.5f}, false);
    node.SetValue("aov5", std::string{"mask_b"}, false);
    node.SetValue("color5", float3{0.1f, 0.2f, 0.3f}, false);
    node.SetValue("aov6", std::string{"mask_a"}, false);      // a second slot of one AOV
    node.SetValue("aov7", std::string{"mask_b"}, false);      // its colour at the default
    g.LinkUnitColor("aovs", "color3");
    g.Connect("aovs", "color6", "aovs_color3_color"); // the same upstream node twice
    node.Connect("color8", "deleted", "out");          // linked to a node that is gone
    node.SetValue("aov8", std::string{"mask_b"}, false);
    size_t slots = 0;
    for (int i = 0; i < 10; ++i) {
        const ShaderGlobals sg = test::GridPoint(i);
        const Written w = RunAOVs(node, g.nodes, resource, sg, &slots);
        const int32_t expectedIds[8] = {-1, -1, 4096, -1, 12288, 4096, 12288, 12288};
        for (int k = 0; k < 8; ++k) EXPECT_EQ(w.ids[k], expectedIds[k]) << "slot " << k + 1;
        const float3 color = test::UnitColor(sg);
        const float3 expected[8] = {float3{9.0f}, float3{9.0f}, color,        float3{9.0f},
                                    float3{0.1f, 0.2f, 0.3f}, color, float3{0.0f}, float3{0.0f}};
        for (int k = 0; k < 8; ++k)
            EXPECT_TRUE(SameColor(float4{w.values[k].x, w.values[k].y, w.values[k].z, 0.0f}, expected[k]))
                << "slot " << k + 1;
    }
    // Parameter slots for the unlinked colours that are written (5, 7, 8:
    // a dangling link reads the stored value) and none for slot 4.
    EXPECT_EQ(slots, GetParam() ? 0u : 3u);
}

TEST_P(CustomAOVNodeTest, NoNamesWriteNothing) {
    PatternGraph g;
    auto &node = static_cast<CustomAOVNode &>(g.Add("custom_aov", "aovs"));
    g.LinkUnitColor("aovs", "color1");
    const Written w = RunAOVs(node, g.nodes, resource, test::GridPoint(0));
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(w.ids[k], -1);
        EXPECT_EQ(w.values[k].x, 9.0f);
    }
}

} // namespace
} // namespace orvane
