// The material prim: which networks of a material resource become which
// core materials, how they are queued in the render state, what a sync that
// is not about the resource does, and removal while the render thread runs.

#include "Support/HydraSession.h"

#include "HdKsMaterial.h"

#include "HdTestSceneIndex.h"
#include "gf/GfVec3f.h"
#include "gf/GfVec4f.h"
#include "hd/HdMaterialNetwork.h"

#include "Scene/Scene.h"
#include "Scene/ShaderGraph/GraphGeometryMaterial.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/GraphVolumeMaterial.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// The prim id the tests share. The core material made from it is named by this path's string,
// which is how the scene is asked for it in the removal test.
const SdfPath materialId("/materials/m");

// The part after the material's path becomes the node's name in the core graph, so the tests look
// up "std1" and not the full path.
HdMaterialNode MakeNode(const std::string &relative, const std::string &identifier) {
    HdMaterialNode node;
    node.path = SdfPath(materialId.GetString() + "/" + relative);
    node.identifier = TfToken(identifier);
    return node;
}

// Upstream end first, matching the relationship's own field order, as it is filled by position.
HdMaterialRelationship MakeLink(const std::string &upstream, const std::string &output, const std::string &downstream,
                                const std::string &input) {
    return HdMaterialRelationship{SdfPath(materialId.GetString() + "/" + upstream), TfToken(output),
                                  SdfPath(materialId.GetString() + "/" + downstream), TfToken(input)};
}

// Counts what the prim asks for.
class CountingDelegate : public usdtest::HdTestSceneDelegate {
public:
    using HdTestSceneDelegate::HdTestSceneDelegate;
    // Counted before forwarding, so a sync that never asked can be told from one that asked and
    // got nothing usable.
    VtValue GetMaterialResource(const SdfPath &id) override {
        ++resourceCalls;
        return HdTestSceneDelegate::GetMaterialResource(id);
    }
    int resourceCalls = 0;
};

// The environment is shared by the whole suite, while each test has its own session, delegate and
// scene. Tests drive a material prim by hand through Sync and then read what it queued for the
// scene.
class HydraMaterialSprim : public ::testing::Test {
protected:
    // Runs before the first fixture is constructed, so the environment already exists when a
    // session member is built, and it is deleted after the last session has gone.
    static void SetUpTestSuite() { environment = new HydraEnvironment(); }
    static void TearDownTestSuite() { delete environment; }
    static HydraEnvironment *environment;

    void SetUp() override {
        // Built on the session's render index, so it must not outlive the session. Declaring it
        // after the session has it destroyed first.
        delegate = std::make_unique<CountingDelegate>(session.index.get());
        scene = session.Core().GetScene();
        // The render state is reached through a global accessor, so bits set by the session's
        // start or by an earlier test could satisfy a check below. Clearing them here ties the
        // bits to the test's own syncs.
        HdKsRenderState::Get()->dirtyFlags = 0;
    }
    // Publishes the map as the prim's resource and syncs directly, without the render index's own
    // sync. Each use also checks that the prim hands its dirty bits back clean, whichever bits it
    // was given.
    void Sync(HdKsMaterial &material, const HdMaterialNetworkMap &map, HdDirtyBits bits = HdMaterial::AllDirty) {
        delegate->SetMaterialResource(materialId, VtValue(map));
        HdDirtyBits dirty = bits;
        material.Sync(delegate.get(), nullptr, &dirty);
        EXPECT_EQ(dirty, HdMaterial::Clean);
    }
    // Pending work is kept for each scene, so this looks at what was queued for the session's
    // scene.
    HdKsPendingWork &Pending() { return HdKsRenderState::Get()->PendingFor(scene); }

    HydraSession session;
    std::unique_ptr<CountingDelegate> delegate;
    Scene *scene = nullptr;
};
HydraEnvironment *HydraMaterialSprim::environment = nullptr;

// With no surface network, the one volume material must be the prim's own and the queue of surface
// materials must stay empty.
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
    // The mask leaves other bits free, but both bits of 0x81 must be set. The surface test further
    // down asks for the lower one, 0x1.
    EXPECT_EQ(HdKsRenderState::Get()->dirtyFlags & 0x81u, 0x81u);
    // Nothing of the surface to remove.
    material.Finalize(nullptr);
}

TEST_F(HydraMaterialSprim, SurfaceNodeNamedVolumeTranslatesAsVolumeAndTheVolumeTerminalIsIgnored) {
    HdKsMaterial material(scene, materialId);
    HdMaterialNetworkMap map;
    // The node sits in the surface network but carries a volume shader's identifier, and that
    // identifier decides what is built. Both networks would give a volume, so the different names
    // "pyro" and "other" show which one was used.
    map.map[HdMaterialTerminalTokens->surface].nodes.push_back(MakeNode("pyro", "orv:standard_volume"));
    map.map[HdMaterialTerminalTokens->volume].nodes.push_back(MakeNode("other", "orv:standard_volume"));
    map.terminals = {map.map[HdMaterialTerminalTokens->surface].nodes[0].path,
                     map.map[HdMaterialTerminalTokens->volume].nodes[0].path};
    Sync(material, map);
    ASSERT_EQ(Pending().volumeMaterials.size(), 1u);
    EXPECT_EQ((*Pending().volumeMaterials.begin())->RootName(), "pyro");
    EXPECT_FALSE(material.SurfaceMaterial());
}

// Both networks arrive in the same sync, so the surface must be attached to the displacement made
// in that sync.
TEST_F(HydraMaterialSprim, DisplacementAndSurfaceInOneSyncAttachTheNewDisplacement) {
    HdKsMaterial material(scene, materialId);
    HdMaterialNetworkMap map;
    HdMaterialNetwork &displacement = map.map[HdMaterialTerminalTokens->displacement];
    // The order matters later in the test: cutting the list to one entry keeps "noise" and drops
    // "disp".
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
    // The surface refers to the displacement by raw pointer while the prim holds it as a shared
    // pointer, hence the comparison with get().
    EXPECT_EQ(material.SurfaceMaterial()->AttachedGeometryMaterial(), material.DisplacementMaterial().get());
    // The displacement does not appear in this queue as a material of its own; it reaches the
    // scene's work through the surface it is attached to.
    ASSERT_EQ(Pending().materials.size(), 1u);
    EXPECT_EQ(*Pending().materials.begin(), material.SurfaceMaterial());
    const auto *graph = dynamic_cast<const GraphMaterial *>(material.SurfaceMaterial().get());
    ASSERT_NE(graph, nullptr);
    // The terminal is the wrapper "out", yet the root is "std1", the shader linked into its
    // "bsdf".
    EXPECT_EQ(graph->RootName(), "std1");
    EXPECT_EQ(HdKsRenderState::Get()->dirtyFlags & 0x1u, 0x1u);

    // A later map without displacement keeps the one made before and
    // attaches it to the new surface; a one-node displacement changes nothing.
    const std::shared_ptr<GraphGeometryMaterial> first = material.DisplacementMaterial();
    map.map[HdMaterialTerminalTokens->displacement].nodes.resize(1);
    Sync(material, map);
    // The test's own shared pointer keeps the first displacement alive, so equal pointers mean the
    // same object and not a new one at a reused address.
    EXPECT_EQ(material.DisplacementMaterial(), first);
    EXPECT_EQ(material.SurfaceMaterial()->AttachedGeometryMaterial(), first.get());
}

TEST_F(HydraMaterialSprim, AovNodeGivesAnAovGraphAndRootsTheSurfaceAtItsBaseShader) {
    HdKsMaterial material(scene, materialId);
    HdMaterialNetworkMap map;
    // The surface network is also found under a key with a render context in front, not just under
    // the plain surface terminal.
    HdMaterialNetwork &surface = map.map[TfToken("arnold:surface")];
    surface.nodes = {MakeNode("std1", "arnold:standard_surface"), MakeNode("aovs", "orv:aovs")};
    surface.relationships = {MakeLink("std1", "out", "aovs", "base_shader")};
    map.terminals = {SdfPath(materialId.GetString() + "/aovs")};
    Sync(material, map);
    auto *graph = dynamic_cast<GraphMaterial *>(material.SurfaceMaterial().get());
    ASSERT_NE(graph, nullptr);
    // The terminal names the AOV node, which cannot shade the surface itself. The link into its
    // "base_shader" is followed back to "std1", and the AOV node becomes the root of a separate
    // graph.
    EXPECT_EQ(graph->RootName(), "std1");
    ASSERT_NE(graph->GetAOVGraph(), nullptr);
    EXPECT_EQ(graph->GetAOVGraph()->RootName(), "aovs");
    const auto *aov = dynamic_cast<const ShaderNode *>(graph->GetAOVGraph()->RootNode().get());
    ASSERT_NE(aov, nullptr);
    EXPECT_EQ(aov->TypeToken(), "custom_aov");
}

TEST_F(HydraMaterialSprim, PtexWithoutTextureShowsTheMaterialBaseColor) {
    HdKsMaterial material(scene, materialId);
    // The colour is a value the delegate holds for the material prim, not a parameter in the
    // network, so the translation has to ask the delegate for it.
    delegate->Set(materialId, TfToken("inputs:baseColor"), VtValue(GfVec3f(0.2f, 0.3f, 0.4f)));
    HdMaterialNetworkMap map;
    HdMaterialNetwork &surface = map.map[HdMaterialTerminalTokens->surface];
    // The two nodes differ in nothing but their name and the "file" value set on the second one.
    // Neither is named as a terminal, and both are still translated.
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
    // The painted node keeps a fallback of its own. The check needs just a difference from 0.2, so
    // it does not depend on what that default is.
    EXPECT_NE(painted.vectorValue.x, 0.2f);
}

// Two syncs that must leave the prim without a surface. With the parameters bit alone the resource
// is not even asked for; with all bits it is, but it holds a float where a network map is
// expected. The dirty bits come back clean in both.
TEST_F(HydraMaterialSprim, OnlyTheParametersBitOrAWrongResourceChangesNothing) {
    HdKsMaterial material(scene, materialId);
    HdMaterialNetworkMap map;
    map.map[HdMaterialTerminalTokens->surface].nodes.push_back(MakeNode("s", "arnold:standard_surface"));
    Sync(material, map, HdMaterial::DirtyParams);
    EXPECT_EQ(delegate->resourceCalls, 0);
    EXPECT_FALSE(material.SurfaceMaterial());
    EXPECT_TRUE(Pending().materials.empty());

    // Set and synced by hand, because the helper wraps its argument as a network map and could not
    // deliver the wrong type.
    delegate->SetMaterialResource(materialId, VtValue(1.0f));
    HdDirtyBits dirty = HdMaterial::AllDirty;
    material.Sync(delegate.get(), nullptr, &dirty);
    EXPECT_EQ(dirty, HdMaterial::Clean);
    EXPECT_FALSE(material.SurfaceMaterial());
}

// The scene index's view of the material prim: its MDL network under a
// render context, with one node's sub-identifier.
std::shared_ptr<usdtest::HdTestSceneIndex> MdlSceneIndex(const std::string &context, const std::string &node,
                                                          const std::string &subIdentifier) {
    using usdtest::HdRetainedContainerDataSource;
    // Built from the inside out. The finished nesting is material, render context, "nodes", the
    // node's name, "nodeTypeInfo" and last the sub-identifier, and a reader has to follow the same
    // names to find it.
    auto info = HdRetainedContainerDataSource::New(
        {{TfToken("mdl:sourceAsset:subIdentifier"),
          usdtest::HdRetainedTypedSampledDataSource<TfToken>::New(TfToken(subIdentifier))}});
    auto nodes = HdRetainedContainerDataSource::New(
        {{TfToken(node), HdRetainedContainerDataSource::New({{TfToken("nodeTypeInfo"), info}})}});
    auto network = HdRetainedContainerDataSource::New({{TfToken("nodes"), nodes}});
    auto material = HdRetainedContainerDataSource::New({{TfToken(context), network}});
    auto index = std::make_shared<usdtest::HdTestSceneIndex>();
    index->SetPrim(materialId, HdSceneIndexPrim{TfToken("material"),
                                                HdRetainedContainerDataSource::New({{TfToken("material"), material}})});
    return index;
}

// Each case sends the same two-node network down one of two paths. An MDL material gives a graph
// with a single node called "root"; any other goes the ordinary way and keeps the names from the
// network.
TEST_F(HydraMaterialSprim, MdlNodesFoundByIdentifierOrSceneIndexSubIdentifierTable) {
    struct Case {
        const char *what;
        const char *identifier;
        // The scene index's render context and the sub-identifier of the
        // node named "Shader" in it; no scene index when context is null.
        const char *context;
        const char *subIdentifier;
        // "pbr", "glass", "omni" (either: the model is chosen by the
        // identifier and parameters, not by the sub-identifier) or "" (not
        // an MDL material).
        const char *model;
    };
    const Case cases[] = {
        {"an OmniPBR identifier", "OmniPBR", nullptr, "", "pbr"},
        {"an identifier with mdl and OmniGlass", "mdl:OmniGlass.mdl", nullptr, "", "glass"},
        {"OmniPBR without mdl among other characters", "OmniPBR_v2", nullptr, "", ""},
        {"an empty identifier named by the mdl context", "", "mdl", "OmniGlass", "omni"},
        {"an empty identifier named by the universal context", "", "", "OmniPBR", "pbr"},
        {"a sub-identifier of another shader", "", "mdl", "MyShader", ""},
        {"no scene index", "", nullptr, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew for each case, with null for those that have no context, so that the index of
        // an earlier case cannot name the shader of a later one.
        session.index->SetTerminalSceneIndex(c.context ? MdlSceneIndex(c.context, "Shader", c.subIdentifier)
                                                       : nullptr);
        HdKsMaterial material(scene, materialId);
        HdMaterialNetworkMap map;
        HdMaterialNetwork &surface = map.map[HdMaterialTerminalTokens->surface];
        // The AOV node tells the two paths apart: the ordinary one makes use of it, while the MDL
        // path leaves no trace of it, as the node count of 1 at the end of the loop shows.
        surface.nodes = {MakeNode("Shader", c.identifier), MakeNode("aovs", "orv:aovs")};
        surface.relationships = {MakeLink("Shader", "out", "aovs", "base_shader")};
        map.terminals.push_back(surface.nodes[0].path);
        // The scene's queue lasts through the whole test, so materials of earlier cases are
        // dropped before the new one is looked for.
        Pending().materials.clear();
        Sync(material, map);
        const auto *graph = dynamic_cast<const GraphMaterial *>(material.SurfaceMaterial().get());
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(Pending().materials.count(material.SurfaceMaterial()), 1u);
        if (!*c.model) {
            // The ordinary surface path: the AOV node makes an AOV graph.
            EXPECT_NE(graph->RootName(), "root");
            continue;
        }
        EXPECT_EQ(graph->RootName(), "root");
        const auto *root = dynamic_cast<const ShaderNode *>(graph->RootNode().get());
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->TypeToken(), "standard_surface");
        // Transmission is what separates the models here: 1 for glass and 0 for the opaque one.
        // The "omni" case accepts either, so its value is not compared.
        const float transmission = root->Inputs().at("transmission").floatValue;
        if (std::string(c.model) != "omni") {
            EXPECT_EQ(transmission, std::string(c.model) == "glass" ? 1.0f : 0.0f);
        }
        EXPECT_EQ(graph->Nodes().size(), 1u);
    }
    session.index->SetTerminalSceneIndex(nullptr);
}

TEST_F(HydraMaterialSprim, OmniMaterialTakesNoDisplacementButTheVolumeNetworkStillTranslates) {
    HdKsMaterial material(scene, materialId);
    HdMaterialNetworkMap map;
    HdMaterialNetwork &displacement = map.map[HdMaterialTerminalTokens->displacement];
    // Two linked nodes are needed, since a displacement network of one node makes nothing, and the
    // missing attachment below would then prove nothing.
    displacement.nodes = {MakeNode("disp", "ND_displacement_float"), MakeNode("noise", "orv:cell_noise")};
    displacement.relationships = {MakeLink("noise", "out", "disp", "displacement")};
    HdMaterialNetwork &surface = map.map[HdMaterialTerminalTokens->surface];
    surface.nodes = {MakeNode("Shader", "OmniPBR")};
    map.map[HdMaterialTerminalTokens->volume].nodes = {MakeNode("vol", "orv:standard_volume")};
    map.terminals = {displacement.nodes[0].path, surface.nodes[0].path, SdfPath(materialId.GetString() + "/vol")};
    Sync(material, map);
    ASSERT_TRUE(material.SurfaceMaterial());
    ASSERT_TRUE(material.DisplacementMaterial());
    // The displacement material has been made and the prim holds it, but the surface built from an
    // OmniPBR shader is not given it.
    EXPECT_FALSE(material.SurfaceMaterial()->AttachedGeometryMaterial());
    EXPECT_TRUE(material.VolumeMaterial());
}

TEST_F(HydraMaterialSprim, BaseColorSourcesInOrderTable) {
    // The colour a "tex_ptex" node without a texture falls back to, from the
    // "inputs:" value, the plain value, and (in the 21.0 build) the scene
    // index's material override of the interface input.
    struct Case {
        const char *what;
        // The three sources in the order they are tried: the first that holds a colour wins, and
        // one of another type is passed over as if it were absent.
        VtValue inputs, plain, overrideValue;
        // When false, no source has a usable colour and the node must keep the fallback it was
        // created with.
        bool expected;
        compute::float3 color;
    };
    // In the second row the "inputs:" value is a plain float, so the search moves on to (0.5, 0.6,
    // 0.7, 0.1), takes its first three components and never reaches the override. In the last row
    // a string and an integer are no colours either, so the node's default stays.
    const Case cases[] = {
        {"inputs: first", VtValue(GfVec3f(0.2f, 0.3f, 0.4f)), VtValue(GfVec3f(0.9f, 0.9f, 0.9f)), VtValue(), true,
         {0.2f, 0.3f, 0.4f}},
        {"the plain name next, a four-float colour's first three", VtValue(1.0f),
         VtValue(GfVec4f(0.5f, 0.6f, 0.7f, 0.1f)), VtValue(GfVec3f(0.9f, 0.9f, 0.9f)), true, {0.5f, 0.6f, 0.7f}},
#ifdef ORVANE_HOUDINI_21
        {"the material override last", VtValue(), VtValue(), VtValue(GfVec3f(0.1f, 0.8f, 0.3f)), true,
         {0.1f, 0.8f, 0.3f}},
#else
        {"no override source in this build", VtValue(), VtValue(), VtValue(GfVec3f(0.1f, 0.8f, 0.3f)), false, {}},
#endif
        {"no colour anywhere", VtValue(), VtValue(std::string("red")), VtValue(1), false, {}},
    };
    HdMaterialNetworkMap map;
    HdMaterialNetwork &surface = map.map[HdMaterialTerminalTokens->surface];
    surface.nodes = {MakeNode("bare", "HwPtexTexture_1")};
    // A node of the same core type made directly, to read the default fallback from. The cases
    // without a colour are compared with that and not with a number written here.
    std::unique_ptr<GraphMaterial> fresh = GraphMaterial::Create("fresh");
    fresh->CreateNode("tex_ptex", "bare");
    ASSERT_TRUE(fresh->Node("bare"));
    const compute::float4 defaultFallback = fresh->Node("bare")->Inputs().at("fallback").vectorValue;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both values are written in each case, the empty ones too, so a colour from the previous
        // case does not remain in the delegate.
        delegate->Set(materialId, TfToken("inputs:baseColor"), c.inputs);
        delegate->Set(materialId, TfToken("baseColor"), c.plain);
        using usdtest::HdRetainedContainerDataSource;
        auto index = std::make_shared<usdtest::HdTestSceneIndex>();
        if (!c.overrideValue.IsEmpty()) {
            // The override is nested as "materialOverride", "interfaceValues", the input's name
            // and "value", again built from the inside out.
            auto parameter = HdRetainedContainerDataSource::New(
                {{TfToken("value"), std::make_shared<usdtest::HdRetainedSampledDataSource>(c.overrideValue)}});
            auto values = HdRetainedContainerDataSource::New({{TfToken("baseColor"), parameter}});
            auto overrides = HdRetainedContainerDataSource::New({{TfToken("interfaceValues"), values}});
            auto prim = HdRetainedContainerDataSource::New({{TfToken("materialOverride"), overrides}});
            index->SetPrim(materialId, HdSceneIndexPrim{TfToken("material"), prim});
        }
        session.index->SetTerminalSceneIndex(index);
        // A new prim for each case, so the material of the case before cannot stand in for one
        // that was not made.
        HdKsMaterial material(scene, materialId);
        Sync(material, map);
        const auto *graph = dynamic_cast<const GraphMaterial *>(material.SurfaceMaterial().get());
        ASSERT_NE(graph, nullptr);
        ASSERT_TRUE(graph->Node("bare"));
        const compute::float4 fallback = graph->Node("bare")->Inputs().at("fallback").vectorValue;
        const compute::float3 unchanged{defaultFallback.x, defaultFallback.y, defaultFallback.z};
        const compute::float3 want = c.expected ? c.color : unchanged;
        EXPECT_FLOAT_EQ(fallback.x, want.x);
        EXPECT_FLOAT_EQ(fallback.y, want.y);
        EXPECT_FLOAT_EQ(fallback.z, want.z);
    }
    session.index->SetTerminalSceneIndex(nullptr);
}

// This test does not use the fixture above, so it makes its own environment, which must come
// before the session. It goes through the render index and real frames, where the others call the
// prim directly.
TEST(HydraMaterialRemoval, RemovingTheMaterialPrimWhileRenderingLeavesTheSceneConsistent) {
    HydraEnvironment environment;
    HydraSession session;
    session.delegate->SetRenderSetting(TfToken("sampleCount"), VtValue(6));
    HdMaterialNetworkMap map;
    HdMaterialNode surface = MakeNode("s", "UsdPreviewSurface");
    map.map[HdMaterialTerminalTokens->surface].nodes.push_back(surface);
    map.terminals.push_back(surface.path);
    // The resource has to be in place before the prim is inserted and synced, or the first sync
    // would find no network to translate.
    session.scene->SetMaterialResource(materialId, VtValue(map));
    session.index->InsertSprim(HdPrimTypeTokens->material, session.scene.get(), materialId);
    session.AddQuad("/World/quad", {GfVec3f(-1, -1, 0), GfVec3f(1, -1, 0), GfVec3f(1, 1, 0), GfVec3f(-1, 1, 0)});
    session.scene->SetMaterialId(SdfPath("/World/quad"), materialId);
    session.AddCamera("/World/camera", GfVec3f(0.0f, 0.0f, 4.0f), 1.0f, 0.8f);
    HdKsRenderBuffer *color = session.AddBuffer("/Render/color", 16, 16);
    session.Bind("color", color);
    session.SetViewport(16, 16);
    ASSERT_TRUE(session.RunToConvergence());
    // Shows that the queued material has really reached the scene. Without this, finding it absent
    // after the removal would prove nothing.
    ASSERT_NE(session.Core().GetScene()->GetMaterial(materialId.GetString()), nullptr);

    // Restart sampling, then remove the prim while the thread renders.
    session.index->MarkRprimDirty(SdfPath("/World/quad"), HdChangeTracker::DirtyPoints);
    // Starts the new sampling and returns without waiting for convergence, so the removal on the
    // next line can meet a render in progress.
    session.Frame();
    session.index->RemoveSprim(HdPrimTypeTokens->material, materialId);
    // The material must be gone as soon as the removal returns, with no further frame needed to
    // apply it.
    EXPECT_EQ(session.Core().GetScene()->GetMaterial(materialId.GetString()), nullptr);
    // The quad's material id has not been changed and still names the removed prim, so rendering
    // must be able to finish with a binding that leads nowhere.
    ASSERT_TRUE(session.RunToConvergence());
}

} // namespace
} // namespace orvane::test
