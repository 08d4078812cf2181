// The material prim: which networks of a material resource become which
// core materials, how they are queued in the render state, what a sync that
// is not about the resource does, and removal while the render thread runs.

#include "Support/HydraSession.h"

#include "HdKsMaterial.h"

#include "gf/GfVec3f.h"
#include "hd/HdMaterialNetwork.h"

#include "Scene/Scene.h"
#include "Scene/ShaderGraph/GraphGeometryMaterial.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/GraphVolumeMaterial.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

const SdfPath materialId("/materials/m");

HdMaterialNode MakeNode(const std::string &relative, const std::string &identifier) {
    HdMaterialNode node;
    node.path = SdfPath(materialId.GetString() + "/" + relative);
    node.identifier = TfToken(identifier);
    return node;
}

HdMaterialRelationship MakeLink(const std::string &upstream, const std::string &output, const std::string &downstream,
                                const std::string &input) {
    return HdMaterialRelationship{SdfPath(materialId.GetString() + "/" + upstream), TfToken(output),
                                  SdfPath(materialId.GetString() + "/" + downstream), TfToken(input)};
}

// Counts what the prim asks for.
class CountingDelegate : public usdtest::HdTestSceneDelegate {
public:
    using HdTestSceneDelegate::HdTestSceneDelegate;
    VtValue GetMaterialResource(const SdfPath &id) override {
        ++resourceCalls;
        return HdTestSceneDelegate::GetMaterialResource(id);
    }
    int resourceCalls = 0;
};

class HydraMaterialSprim : public ::testing::Test {
protected:
    static void SetUpTestSuite() { environment = new HydraEnvironment(); }
    static void TearDownTestSuite() { delete environment; }
    static HydraEnvironment *environment;

    void SetUp() override {
        delegate = std::make_unique<CountingDelegate>(session.index.get());
        scene = session.Core().GetScene();
        HdKsRenderState::Get()->dirtyFlags = 0;
    }
    void Sync(HdKsMaterial &material, const HdMaterialNetworkMap &map, HdDirtyBits bits = HdMaterial::AllDirty) {
        delegate->SetMaterialResource(materialId, VtValue(map));
        HdDirtyBits dirty = bits;
        material.Sync(delegate.get(), nullptr, &dirty);
        EXPECT_EQ(dirty, HdMaterial::Clean);
    }
    HdKsPendingWork &Pending() { return HdKsRenderState::Get()->PendingFor(scene); }

    HydraSession session;
    std::unique_ptr<CountingDelegate> delegate;
    Scene *scene = nullptr;
};
HydraEnvironment *HydraMaterialSprim::environment = nullptr;

TEST_F(HydraMaterialSprim, VolumeOnlyMapQueuesOneVolumeMaterialWithTheVolumeBits) {
    HdKsMaterial material(scene, materialId);
    HdMaterialNetworkMap map;
    map.map[HdMaterialTerminalTokens->volume].nodes.push_back(MakeNode("vol", "orv:standard_volume"));
    map.terminals.push_back(map.map[HdMaterialTerminalTokens->volume].nodes[0].path);
    Sync(material, map);

    ASSERT_EQ(Pending().volumeMaterials.size(), 1u);
    const auto &volume = *Pending().volumeMaterials.begin();
    EXPECT_EQ(volume, material.VolumeMaterial());
    EXPECT_EQ(volume->Name(), materialId.GetString());
    EXPECT_EQ(volume->RootName(), "vol");
    EXPECT_TRUE(Pending().materials.empty());
    EXPECT_FALSE(material.SurfaceMaterial());
    EXPECT_EQ(HdKsRenderState::Get()->dirtyFlags & 0x81u, 0x81u);
    // Nothing of the surface to remove.
    material.Finalize(nullptr);
}

TEST_F(HydraMaterialSprim, SurfaceNodeNamedVolumeTranslatesAsVolumeAndTheVolumeTerminalIsIgnored) {
    HdKsMaterial material(scene, materialId);
    HdMaterialNetworkMap map;
    map.map[HdMaterialTerminalTokens->surface].nodes.push_back(MakeNode("pyro", "orv:standard_volume"));
    map.map[HdMaterialTerminalTokens->volume].nodes.push_back(MakeNode("other", "orv:standard_volume"));
    map.terminals = {map.map[HdMaterialTerminalTokens->surface].nodes[0].path,
                     map.map[HdMaterialTerminalTokens->volume].nodes[0].path};
    Sync(material, map);
    ASSERT_EQ(Pending().volumeMaterials.size(), 1u);
    EXPECT_EQ((*Pending().volumeMaterials.begin())->RootName(), "pyro");
    EXPECT_FALSE(material.SurfaceMaterial());
}

TEST_F(HydraMaterialSprim, DisplacementAndSurfaceInOneSyncAttachTheNewDisplacement) {
    HdKsMaterial material(scene, materialId);
    HdMaterialNetworkMap map;
    HdMaterialNetwork &displacement = map.map[HdMaterialTerminalTokens->displacement];
    displacement.nodes = {MakeNode("noise", "orv:cell_noise"), MakeNode("disp", "ND_displacement_float")};
    displacement.relationships = {MakeLink("noise", "out", "disp", "displacement")};
    // A MaterialX surface wraps the shader feeding its "bsdf".
    HdMaterialNetwork &surface = map.map[HdMaterialTerminalTokens->surface];
    surface.nodes = {MakeNode("std1", "ND_standard_surface"), MakeNode("out", "ND_surface")};
    surface.relationships = {MakeLink("std1", "out", "out", "bsdf")};
    map.terminals = {SdfPath(materialId.GetString() + "/disp"), SdfPath(materialId.GetString() + "/out")};
    Sync(material, map);

    ASSERT_TRUE(material.DisplacementMaterial());
    ASSERT_TRUE(material.SurfaceMaterial());
    EXPECT_EQ(material.SurfaceMaterial()->AttachedGeometryMaterial(), material.DisplacementMaterial().get());
    ASSERT_EQ(Pending().materials.size(), 1u);
    EXPECT_EQ(*Pending().materials.begin(), material.SurfaceMaterial());
    const auto *graph = dynamic_cast<const GraphMaterial *>(material.SurfaceMaterial().get());
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->RootName(), "std1");
    EXPECT_EQ(HdKsRenderState::Get()->dirtyFlags & 0x1u, 0x1u);

    // A later map without displacement keeps the one made before and
    // attaches it to the new surface; a one-node displacement changes nothing.
    const std::shared_ptr<GraphGeometryMaterial> first = material.DisplacementMaterial();
    map.map[HdMaterialTerminalTokens->displacement].nodes.resize(1);
    Sync(material, map);
    EXPECT_EQ(material.DisplacementMaterial(), first);
    EXPECT_EQ(material.SurfaceMaterial()->AttachedGeometryMaterial(), first.get());
}

TEST_F(HydraMaterialSprim, AovNodeGivesAnAovGraphAndRootsTheSurfaceAtItsBaseShader) {
    HdKsMaterial material(scene, materialId);
    HdMaterialNetworkMap map;
    HdMaterialNetwork &surface = map.map[TfToken("arnold:surface")];
    surface.nodes = {MakeNode("std1", "arnold:standard_surface"), MakeNode("aovs", "orv:aovs")};
    surface.relationships = {MakeLink("std1", "out", "aovs", "base_shader")};
    map.terminals = {SdfPath(materialId.GetString() + "/aovs")};
    Sync(material, map);
    auto *graph = dynamic_cast<GraphMaterial *>(material.SurfaceMaterial().get());
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->RootName(), "std1");
    ASSERT_NE(graph->GetAOVGraph(), nullptr);
    EXPECT_EQ(graph->GetAOVGraph()->RootName(), "aovs");
    const auto *aov = dynamic_cast<const ShaderNode *>(graph->GetAOVGraph()->RootNode().get());
    ASSERT_NE(aov, nullptr);
    EXPECT_EQ(aov->TypeToken(), "custom_aov");
}

TEST_F(HydraMaterialSprim, PtexWithoutTextureShowsTheMaterialBaseColor) {
    HdKsMaterial material(scene, materialId);
    delegate->Set(materialId, TfToken("inputs:baseColor"), VtValue(GfVec3f(0.2f, 0.3f, 0.4f)));
    HdMaterialNetworkMap map;
    HdMaterialNetwork &surface = map.map[HdMaterialTerminalTokens->surface];
    surface.nodes = {MakeNode("bare", "HwPtexTexture_1"), MakeNode("painted", "HwPtexTexture_1")};
    surface.nodes[1].parameters[TfToken("file")] = VtValue(std::string("paint.ptx"));
    Sync(material, map);
    const auto *graph = dynamic_cast<const GraphMaterial *>(material.SurfaceMaterial().get());
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(graph->Node("bare"));
    const NodeParam &bare = graph->Node("bare")->Inputs().at("fallback");
    EXPECT_FLOAT_EQ(bare.vectorValue.x, 0.2f);
    EXPECT_FLOAT_EQ(bare.vectorValue.z, 0.4f);
    const NodeParam &painted = graph->Node("painted")->Inputs().at("fallback");
    EXPECT_NE(painted.vectorValue.x, 0.2f);
}

TEST_F(HydraMaterialSprim, OnlyTheParametersBitOrAWrongResourceChangesNothing) {
    HdKsMaterial material(scene, materialId);
    HdMaterialNetworkMap map;
    map.map[HdMaterialTerminalTokens->surface].nodes.push_back(MakeNode("s", "arnold:standard_surface"));
    Sync(material, map, HdMaterial::DirtyParams);
    EXPECT_EQ(delegate->resourceCalls, 0);
    EXPECT_FALSE(material.SurfaceMaterial());
    EXPECT_TRUE(Pending().materials.empty());

    delegate->SetMaterialResource(materialId, VtValue(1.0f));
    HdDirtyBits dirty = HdMaterial::AllDirty;
    material.Sync(delegate.get(), nullptr, &dirty);
    EXPECT_EQ(dirty, HdMaterial::Clean);
    EXPECT_FALSE(material.SurfaceMaterial());
}

TEST(HydraMaterialRemoval, RemovingTheMaterialPrimWhileRenderingLeavesTheSceneConsistent) {
    HydraEnvironment environment;
    HydraSession session;
    session.delegate->SetRenderSetting(TfToken("sampleCount"), VtValue(6));
    HdMaterialNetworkMap map;
    HdMaterialNode surface = MakeNode("s", "UsdPreviewSurface");
    map.map[HdMaterialTerminalTokens->surface].nodes.push_back(surface);
    map.terminals.push_back(surface.path);
    session.scene->SetMaterialResource(materialId, VtValue(map));
    session.index->InsertSprim(HdPrimTypeTokens->material, session.scene.get(), materialId);
    session.AddQuad("/World/quad", {GfVec3f(-1, -1, 0), GfVec3f(1, -1, 0), GfVec3f(1, 1, 0), GfVec3f(-1, 1, 0)});
    session.scene->SetMaterialId(SdfPath("/World/quad"), materialId);
    session.AddCamera("/World/camera", GfVec3f(0.0f, 0.0f, 4.0f), 1.0f, 0.8f);
    HdKsRenderBuffer *color = session.AddBuffer("/Render/color", 16, 16);
    session.Bind("color", color);
    session.SetViewport(16, 16);
    ASSERT_TRUE(session.RunToConvergence());
    ASSERT_NE(session.Core().GetScene()->GetMaterial(materialId.GetString()), nullptr);

    // Restart sampling, then remove the prim while the thread renders.
    session.index->MarkRprimDirty(SdfPath("/World/quad"), HdChangeTracker::DirtyPoints);
    session.Frame();
    session.index->RemoveSprim(HdPrimTypeTokens->material, materialId);
    EXPECT_EQ(session.Core().GetScene()->GetMaterial(materialId.GetString()), nullptr);
    ASSERT_TRUE(session.RunToConvergence());
}

} // namespace
} // namespace orvane::test
