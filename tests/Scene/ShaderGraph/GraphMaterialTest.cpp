// Materials: validity and answers by root class, graph names, the default
// results of instances without a suitable root, and plans built for a
// material (one diagnostics record, one warning, for all of them).

#include "Scene/ShaderGraph/ShaderTestNodes.h"

#include "Internal/Records/SurfaceClosure.h"
#include "Scene/ShaderGraph/MaterialInstance.h"
#include "Internal/Records/VolumeClosure.h"
#include "Internal/NodeRegistry.h"
#include "Scene/ShaderGraph/BSDFNode.h"
#include "Scene/ShaderGraph/GeometryMaterialInstance.h"
#include "Scene/ShaderGraph/GeometryNode.h"
#include "Scene/ShaderGraph/GraphGeometryMaterial.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/GraphVolumeMaterial.h"
#include "Scene/ShaderGraph/PrimvarAccessNode.h"
#include "Scene/ShaderGraph/VolumeMaterialInstance.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// A surface: baseColor from "color"; "layer", when linked to a surface,
// lets that surface fill the closure instead; opacity from "opacity".
class TestSurface : public BSDFNode {
public:
    explicit TestSurface(std::string name) : BSDFNode{std::move(name)} {
        AddInput("color", float3{0.25f, 0.5f, 0.75f});
        AddInput("opacity", float3{1.0f, 1.0f, 1.0f});
        AddInput("layer", NodeParam{GRAPH_DATA_CLOSURE});
        AddOutput("surface", NodeParam{GRAPH_DATA_CLOSURE});
    }
    const std::string &TypeToken() const override {
        static const std::string t = "test_surface";
        return t;
    }
    // Differs from BSDF_STANDARD_SURFACE, the answer of a material without a usable root, so a
    // test can tell whether this node was really asked.
    BSDF_TYPE BSDFId() const override { return BSDF_VRAY_MATERIAL; }
    bool EvaluateOpacity(const NodeMap &) const override {
        // A link counts as possible transparency whatever it leads to, since its value is not
        // known before the plan runs. For an unlinked input the x component decides: {0.5, 1, 1}
        // gives true, the declared {1, 1, 1} false.
        return InputLinks().count("opacity") || Inputs().at("opacity").vectorValue.x < 1.0f;
    }
    Var<float3> EvaluateOpacity(PlanBuilder &plan, Var<float2>, GlobalsRef sg, const NodeMap &nodes) const override {
        VariableMap variables{nodes};
        ExecutedSet executed;
        // Restricts the run to what "opacity" depends on, so the opacity plan does not evaluate
        // the colour. It must come before GetParam, which reads the result from variables.
        Execute(ParamSet{"opacity"}, plan, sg, nodes, executed, variables, "opac");
        return GetParam<float3>("opacity", plan, variables, "opac");
    }
    Var<uint> FillClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override {
        // Gives null both for an unlinked input and for a node that is not a surface; in either
        // case the node goes on to fill the closure itself. When a layer is found, its return
        // value is passed on, so the reported BSDF is the layer's.
        if (const BSDFNode *layer = LinkedNode<BSDFNode>("layer", nodes, plan))
            return layer->FillClosure(plan, u, sg, nodes);
        VariableMap variables{nodes};
        ExecutedSet executed;
        Execute(plan, sg, nodes, executed, variables, "default");
        // Writing the closure is a step of the plan: nothing happens here while building, and Fill
        // runs when the plan does. The id returned below is a plain constant and needs no step.
        plan.Emit<&Fill>({GetParam<float3>("color", plan, variables, "default")});
        return plan.Constant<uint>(BSDF_VRAY_MATERIAL);
    }
    void FillTransmissionClosure(PlanBuilder &, Var<float2>, GlobalsRef, const NodeMap &) const override {}

private:
    // The operands arrive in the order of the Emit list, so ops[0] is the colour. Changing that
    // list means changing this function.
    static void Fill(const uint32_t *ops, const PlanLane &lane) { lane.Closure().baseColor = lane.Read<float3>(ops[0]); }
};

// A displacement root: height "h" along the shading normal.
class TestDisplacement : public GeometryNode {
public:
    explicit TestDisplacement(std::string name) : GeometryNode{std::move(name)} { AddInput("h", 0.5f); }
    const std::string &TypeToken() const override {
        static const std::string t = "test_displacement";
        return t;
    }
    Var<float3> PositionOffset(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes) const override {
        VariableMap variables{nodes};
        ExecutedSet executed;
        Execute(plan, sg, nodes, executed, variables, "default");
        // The temporary is allocated first so that the step can take it as its destination. The
        // returned variable has a value once that step has run.
        const Var<float3> offset = plan.Temporary<float3>();
        plan.Emit<&Offset>({sg, GetParam<float>("h", plan, variables, "default"), offset});
        return offset;
    }

private:
    static void Offset(const uint32_t *ops, const PlanLane &lane) {
        // Operands as emitted: globals, height, destination. With h = 0.25 and the normal {0, 0,
        // 1} the stored offset is {0, 0, 0.25}.
        lane.Store(ops[2], lane.Globals(ops[0]).normal * lane.Read<float>(ops[1]));
    }
};

class TestPrimvarReader : public PrimvarAccessNode {
public:
    explicit TestPrimvarReader(std::string name) : PrimvarAccessNode{std::move(name)} { AddInput("name", "Cd"); }
    const std::string &TypeToken() const override {
        static const std::string t = "test_primvar";
        return t;
    }
    void GetPrimvarNames(std::unordered_set<std::string> &names) const override {
        // Reads the parameter at the time of the call, so a name set after the node was created is
        // the one reported.
        names.insert(Inputs().at("name").stringValue);
    }
};

// These objects are built at program start, before any test runs, so CreateNode can already find
// the three classes by these names.
const node_registry::AutoRegister surfaceRegistration{
    "test_surface", [](const std::string &n) -> ShaderNode * { return new TestSurface(n); }};
const node_registry::AutoRegister displacementRegistration{
    "test_displacement", [](const std::string &n) -> ShaderNode * { return new TestDisplacement(n); }};
const node_registry::AutoRegister primvarRegistration{
    "test_primvar", [](const std::string &n) -> ShaderNode * { return new TestPrimvarReader(n); }};

class GraphMaterialTest : public ::testing::Test {
protected:
    // The settings and the parameter block are static state shared by all shader nodes. Resetting
    // them before each test keeps the results independent of the order in which tests run.
    void SetUp() override {
        ShaderNode::SetGlobalSettings(nullptr);
        ShaderNode::ResetParameterBlock();
    }
};

TEST_F(GraphMaterialTest, ValidityFollowsTheRootClass) {
    std::shared_ptr<GraphMaterial> empty = GraphMaterial::Create("empty");
    EXPECT_FALSE(empty->Valid());
    EXPECT_EQ(empty->BSDFId(), BSDF_STANDARD_SURFACE);
    EXPECT_FALSE(empty->OpacityShader());
    // The two overloads behave differently: the const one reports null while there is no AOV
    // graph, the other creates it on first use. The cast picks the const one, and after the
    // creating call both return the same pointer.
    EXPECT_EQ(static_cast<const GraphMaterial &>(*empty).GetAOVGraph(), nullptr);
    ShaderGraph *aov = empty->GetAOVGraph();
    EXPECT_EQ(empty->GetAOVGraph(), aov);
    EXPECT_EQ(static_cast<const GraphMaterial &>(*empty).GetAOVGraph(), aov);

    std::shared_ptr<GraphMaterial> pattern = GraphMaterial::Create("pattern");
    pattern->CreateNode("arithmetic", "a");
    // This root exists but is not a surface, so the material stays invalid and answers with the
    // same default id as one without a root.
    pattern->SetRoot("a");
    EXPECT_FALSE(pattern->Valid());
    EXPECT_EQ(pattern->BSDFId(), BSDF_STANDARD_SURFACE);

    std::shared_ptr<GraphMaterial> surface = GraphMaterial::Create("surface");
    surface->CreateNode("test_surface", "s");
    surface->SetRoot("s");
    EXPECT_TRUE(surface->Valid());
    EXPECT_EQ(surface->BSDFId(), BSDF_VRAY_MATERIAL);
    EXPECT_FALSE(surface->OpacityShader());
    // One opacity component below 1 is enough to switch the answer from false to true, with no
    // need to set the root again.
    surface->Node("s")->SetValue("opacity", float3{0.5f, 1.0f, 1.0f}, false);
    EXPECT_TRUE(surface->OpacityShader());
    // Naming a node that does not exist makes a valid material invalid again, although "s" is
    // still in its graph.
    surface->SetRoot("gone");
    EXPECT_FALSE(surface->Valid());

    std::shared_ptr<GraphVolumeMaterial> volume = GraphVolumeMaterial::Create("fog");
    volume->CreateNode("test_surface", "s");
    volume->SetRoot("s");
    // The same node class that made the surface material valid does not suit a volume: validity
    // depends on the kind of material as well as on the root.
    EXPECT_FALSE(volume->Valid());
    std::shared_ptr<GraphGeometryMaterial> displacement = GraphGeometryMaterial::Create("bumps");
    displacement->CreateNode("test_displacement", "d");
    displacement->SetRoot("d");
    EXPECT_TRUE(displacement->Valid());
    surface->AttachGeometryMaterial(displacement);
    EXPECT_EQ(surface->AttachedGeometryMaterial(), displacement.get());
}

TEST_F(GraphMaterialTest, GraphNamesOfCreatedNodes) {
    std::shared_ptr<GraphMaterial> surface = GraphMaterial::Create("wood");
    std::shared_ptr<GraphVolumeMaterial> volume = GraphVolumeMaterial::Create("smoke");
    std::shared_ptr<GraphGeometryMaterial> displacement = GraphGeometryMaterial::Create("bumps");
    // CreateNode hands out the node through its base type, so the cast is needed to reach
    // GraphName.
    auto name = [](const std::unique_ptr<GraphNode> &n) { return static_cast<const ShaderNode &>(*n).GraphName(); };
    EXPECT_EQ(surface->Name(), "wood");
    EXPECT_EQ(name(surface->CreateNode("arithmetic", "a")), "wood");
    EXPECT_EQ(name(volume->CreateNode("arithmetic", "a")), "smoke");
    EXPECT_EQ(displacement->Name(), "bumps");
    // Nodes of a geometry material get an empty graph name even though the material itself is
    // called "bumps", unlike those of the surface and volume materials.
    EXPECT_EQ(name(displacement->CreateNode("arithmetic", "a")), "");
}

TEST_F(GraphMaterialTest, InstancesWithoutASuitableRootGiveTheDefaults) {
    std::shared_ptr<GraphMaterial> surface = GraphMaterial::Create("none");
    const auto instance = surface->CreateInstance(nullptr, surface);
    ShaderDiagnostics diagnostics{"none"};
    SurfacePlans plans = BuildSurfacePlans(*instance, diagnostics);
    SurfaceClosure closure;
    ShadingPoint point;
    // The plan writes through this pointer, so the closure must stay alive during the run and is
    // inspected directly afterwards.
    point.closure = &closure;
    const float4 result = test::RunPlan(plans.closure, ShaderGlobals{}, point);
    EXPECT_EQ(result.x, 0.0f);
    EXPECT_EQ(closure.weight, 0.0f) << "no root: nothing written";
    // Without a root the material counts as fully opaque, while its closure result is zero.
    EXPECT_EQ(test::RunPlan(plans.opacity, ShaderGlobals{}).y, 1.0f);
    EXPECT_FALSE(instance->WriteCustomAOV());
    // Called for its side effect: it creates the AOV graph. An empty one is already enough for a
    // new instance to report custom AOVs.
    surface->GetAOVGraph();
    EXPECT_TRUE(surface->CreateInstance(nullptr, surface)->WriteCustomAOV());

    std::shared_ptr<GraphVolumeMaterial> volume = GraphVolumeMaterial::Create("fog");
    volume->CreateNode("test_surface", "s");
    volume->SetRoot("s");
    const auto volumeInstance = volume->CreateInstance(nullptr);
    PlanBuilder plan{"volume", &diagnostics};
    const Var<float> density = volumeInstance->Density(plan, plan.Globals());
    const Var<float> scale = volumeInstance->OpacityScale(plan);
    const Var<bool> emissive = volumeInstance->IsEmissive(plan);
    const Var<float3> emission = volumeInstance->Emission(plan, plan.Globals());
    const Var<float> skip = volumeInstance->DistanceToSkip(plan, plan.Constant(float3{}), plan.Constant(float3{1, 1, 1}));
    volumeInstance->FillClosure(plan, plan.Globals());
    // Five queries and FillClosure have been made against the builder, and none emitted a step, so
    // an unsuitable root adds no work to the plan.
    EXPECT_EQ(plan.StepCount(), 0u) << "the defaults are constants";
    const ShaderPlan built = plan.Finish();
    // Masking off the offset bits leaves the part of the operand that names its space, which must
    // be the constant one for all five results.
    for (uint32_t op : {density.operand, scale.operand, emissive.operand, emission.operand, skip.operand})
        EXPECT_TRUE((op & ~kOperandOffsetMask) == kConstantSpace);
    EXPECT_TRUE(built.Valid());

    std::shared_ptr<GraphGeometryMaterial> flat = GraphGeometryMaterial::Create("flat");
    PlanBuilder offsetPlan{"offset", &diagnostics};
    // The offset has to be set as the plan's result, otherwise RunPlan would have nothing of it to
    // return. Without a root it is zero.
    offsetPlan.SetResult(flat->CreateInstance(nullptr)->PositionOffset(offsetPlan, offsetPlan.Globals()));
    EXPECT_EQ(test::RunPlan(offsetPlan.Finish(), test::GridPoint(7)).z, 0.0f);
}

TEST_F(GraphMaterialTest, DisplacementOffsetAlongTheNormal) {
    std::shared_ptr<GraphGeometryMaterial> bumps = GraphGeometryMaterial::Create("bumps");
    bumps->CreateNode("test_displacement", "d")->SetValue("h", 0.25f, false);
    bumps->SetRoot("d");
    ShaderDiagnostics diagnostics{"bumps"};
    PlanBuilder plan{"offset", &diagnostics};
    plan.SetResult(bumps->CreateInstance(nullptr)->PositionOffset(plan, plan.Globals()));
    const ShaderPlan built = plan.Finish();
    // One finished plan serves all sampled points, as the globals are passed in for each run. The
    // stride of 11 checks a spread of the grid instead of every point.
    for (int i = 0; i < test::kGridPoints; i += 11) {
        const ShaderGlobals sg = test::GridPoint(i);
        const float4 r = test::RunPlan(built, sg);
        EXPECT_FLOAT_EQ(r.x, 0.25f * sg.normal.x);
        EXPECT_FLOAT_EQ(r.z, 0.25f * sg.normal.z);
    }
}

TEST_F(GraphMaterialTest, RequiredPrimvars) {
    std::shared_ptr<GraphMaterial> m = GraphMaterial::Create("m");
    m->CreateNode("test_primvar", "p1");
    m->CreateNode("test_primvar", "p2")->SetValue("name", std::string{"uv2"}, false);
    m->CreateNode("test_primvar", "p3");
    m->GetAOVGraph()->CreateNode("test_primvar", "aov")->SetValue("name", std::string{"aovOnly"}, false);
    std::unordered_set<std::string> names;
    m->RequiredPrimvars(names);
    // p1 and p3 both keep the default "Cd", which the set merges into one entry. The name used in
    // the AOV graph is not reported, and no root is needed for the others to be found.
    EXPECT_EQ(names, (std::unordered_set<std::string>{"Cd", "uv2"}));
}

// A material's plans, with a dangling link and a layer that is not a surface:
// both act as unlinked, and the material gets one warning for all its plans.
TEST_F(GraphMaterialTest, SurfacePlansShareOneWarning) {
    std::shared_ptr<GraphMaterial> m = GraphMaterial::Create("broken");
    // A reference to the pointer owned by the graph, not a copy. It is used again after more nodes
    // are created, so it relies on the graph keeping that pointer in place.
    auto &root = m->CreateNode("test_surface", "s");
    m->CreateNode("arithmetic", "pattern");
    // Three unusable links: two lead to a node that does not exist, the third to a node of the
    // wrong class.
    root->Connect("color", "deleted_node", "out");
    root->Connect("opacity", "deleted_node", "out");
    root->Connect("layer", "pattern", "out");
    m->SetRoot("s");
    const auto instance = m->CreateInstance(nullptr, m);
    ShaderDiagnostics diagnostics{m->Name()};
    testing::internal::CaptureStdout();
    SurfacePlans plans = BuildSurfacePlans(*instance, diagnostics);
    const std::string log = testing::internal::GetCapturedStdout();
    // Equal first and last positions mean the text occurs at most once. They are also equal when
    // it is absent, both being npos, so the next check is needed to rule that out.
    EXPECT_EQ(log.find("material [broken]"), log.rfind("material [broken]")) << log;
    EXPECT_NE(log.find("material [broken]"), std::string::npos) << log;
    EXPECT_GE(diagnostics.Count(ShaderDiagnostics::Kind::UnresolvedLink), 3u);

    SurfaceClosure closure;
    ShadingPoint point;
    point.closure = &closure;
    const float4 r = test::RunPlan(plans.closure, ShaderGlobals{}, point);
    uint32_t bsdf;
    // The plan returns the id as raw bits in a float, so the bytes are copied; converting the
    // float's value would give a different number.
    std::memcpy(&bsdf, &r.x, 4);
    EXPECT_EQ(bsdf, BSDF_VRAY_MATERIAL);
    EXPECT_EQ(closure.weight, 1.0f);
    EXPECT_EQ(closure.baseColor.y, 0.5f) << "the declared colour";
    EXPECT_EQ(test::RunPlan(plans.opacity, ShaderGlobals{}).x, 1.0f);

    // Linked to a real surface, the layer fills the closure.
    m->CreateNode("test_surface", "other")->SetValue("color", float3{0.9f, 0.9f, 0.9f}, false);
    root->Connect("layer", "other", "surface");
    ShaderDiagnostics again{"layered"};
    // Uses the instance made before the layer was relinked, so the links are read when plans are
    // built, not when the instance is created. The plans built earlier are separate objects, which
    // is why a new set is needed.
    SurfacePlans layered = BuildSurfacePlans(*instance, again);
    test::RunPlan(layered.closure, ShaderGlobals{}, point);
    // The closure still held the 0.5-based default colour from the first run; 0.9 shows that
    // "other" filled it and not the root's own colour.
    EXPECT_EQ(closure.baseColor.x, 0.9f);
}

} // namespace
} // namespace orvane
