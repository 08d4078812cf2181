// The material pass on scenes of the fake Maya: a shading group becomes a
// core material named by its surface shader with its displacement
// attached, and an edit inside a network re-translates only the groups
// that use it.

#include "Support/MayaMeshes.h"
#include "Support/MayaPluginFixture.h"

#include "translator/SceneDelegate.h"

#include "Scene/ShaderGraph/GraphGeometryMaterial.h"
#include "Scene/ShaderGraph/GraphMaterial.h"

namespace orvane::test {
namespace {

using orvane_maya::SceneDelegate;

// Each test builds shading groups and meshes in the fake Maya, runs a SceneDelegate over the
// fixture's `scene`, and looks up the resulting core materials by name. ParseMeshes has to come
// before ParseMaterials: it fills `geometryPaths`, through which the groups assigned to the meshes
// are reached, and ParseMaterials empties that list. The delegate's second argument chooses the
// mode. With false the test ends after one translation; with true later node edits mark materials
// dirty, and the idle queue then translates them again.
class MaterialAssignment : public MayaPluginTest {
protected:
    // The delegates take this scene by address. As a fixture member it outlives the delegate that
    // each test makes on its stack.
    Scene scene{"target", true};

    static MObject Shader(const std::string &type, const std::string &name, const MObject &engine,
                          const std::string &slot = "surfaceShader") {
        MObject shader = fakemaya::CreateNode(type, name);
        fakemaya::Connect(shader, "outColor", engine, slot);
        return shader;
    }
    // The displacement node of `engine`, scaled by `scale`.
    static MObject Displacement(const std::string &name, const MObject &engine) {
        MObject node = fakemaya::CreateNode("displacementShader", name);
        // The scale is the same 0.5 for every displacement. It differs from the first test's
        // `sceneScale` of 2.5, so that test can tell the core inputs "scale" and "global_scale"
        // apart.
        fakemaya::SetFloat(node, "scale", 0.5f);
        fakemaya::Connect(node, "displacement", engine, "displacementShader");
        return node;
    }
    const GraphMaterial *Material(const std::string &id) {
        // Null means either that no material has this id or that it is not a GraphMaterial.
        return dynamic_cast<const GraphMaterial *>(scene.GetMaterial(id));
    }
};

TEST_F(MaterialAssignment, GroupsGiveMaterialsNamedByTheirShadersWithDisplacementAttached) {
    // Two groups share one shader: one material, with the displacement of
    // the group translated first.
    MObject shared1 = fakemaya::CreateNode("shadingEngine", "sharedSG1");
    MObject shared2 = fakemaya::CreateNode("shadingEngine", "sharedSG2");
    MObject sharedShader = Shader("lambert", "sharedShader", shared1);
    fakemaya::Connect(sharedShader, "outColor", shared2, "surfaceShader");
    Displacement("first", shared1);
    // The two displacements have different names so that the shared material's attached root shows
    // which one was kept.
    Displacement("second", shared2);
    // The Arnold slot wins over Maya's own.
    MObject both = fakemaya::CreateNode("shadingEngine", "bothSG");
    Shader("lambert", "mayaSide", both);
    Shader("aiStandardSurface", "arnoldSide", both, "aiSurfaceShader");
    Displacement("bumps", both);
    // A displacement without a surface adds nothing.
    MObject bare = fakemaya::CreateNode("shadingEngine", "bareSG");
    Displacement("lonely", bare);

    // One mesh per group, since a group is translated here because a mesh is assigned to it.
    MObject a = AddMesh("a", CubeData()), b = AddMesh("b", CubeData()), c = AddMesh("c", CubeData()),
            d = AddMesh("d", CubeData());
    fakemaya::AssignShadingGroup(a, both);
    fakemaya::AssignShadingGroup(b, bare);
    fakemaya::AssignShadingGroup(c, shared1);
    fakemaya::AssignShadingGroup(d, shared2);
    SceneDelegate delegate{&scene, false};
    // Set before ParseMaterials, which writes it into the displacement node as "global_scale".
    delegate.sceneScale = 2.5f;
    delegate.ParseMeshes();
    ASSERT_EQ(delegate.geometryPaths.size(), 4u);
    delegate.ParseMaterials();
    EXPECT_TRUE(delegate.geometryPaths.empty());

    auto arnold = Material("arnoldSide");
    ASSERT_TRUE(arnold);
    EXPECT_EQ(arnold->RootName(), "arnoldSide");
    ASSERT_TRUE(arnold->RootNode());
    EXPECT_FALSE(Material("mayaSide")) << "the Arnold slot's network only";
    const auto displacement = arnold->AttachedGeometryMaterial();
    ASSERT_TRUE(displacement);
    EXPECT_EQ(displacement->RootName(), "bumps");
    ASSERT_TRUE(displacement->Node("bumps"));
    EXPECT_EQ(displacement->Node("bumps")->Inputs().at("global_scale").floatValue, 2.5f);
    EXPECT_EQ(displacement->Node("bumps")->Inputs().at("scale").floatValue, 0.5f);
    // Asks the scene directly, so a material of any type under this name fails the check;
    // Material() would return null for other types.
    EXPECT_FALSE(scene.GetMaterial("lonely"));
    EXPECT_FALSE(scene.GetMaterial("bareSG"));
    auto shared = Material("sharedShader");
    ASSERT_TRUE(shared);
    ASSERT_TRUE(shared->AttachedGeometryMaterial());
    const std::string kept = shared->AttachedGeometryMaterial()->RootName();
    // Either name passes, because the test does not fix which of the two groups is translated
    // first.
    EXPECT_TRUE(kept == "first" || kept == "second") << kept;
    EXPECT_EQ(delegate.materialCallbacks.length(), 0u) << "a final frame watches nothing";
    EXPECT_TRUE(delegate.materialUsers.empty());
}

TEST_F(MaterialAssignment, SwitchShaderTakesTheNetworkOfItsFirstLayer) {
    MObject engine = fakemaya::CreateNode("shadingEngine", "switchSG");
    MObject sw = Shader("yzoSwitchShader", "switch1", engine);
    MObject layer0 = fakemaya::CreateNode("lambert", "layerZero");
    MObject layer1 = fakemaya::CreateNode("lambert", "layerOne");
    // The switch's inputs are colour attributes of the node.
    fakemaya::SetColor(sw, "shader0", 0, 0, 0);
    fakemaya::SetColor(sw, "shader1", 0, 0, 0);
    fakemaya::Connect(layer0, "outColor", sw, "shader0");
    fakemaya::Connect(layer1, "outColor", sw, "shader1");
    MObject mesh = AddMesh("m", CubeData());
    fakemaya::AssignShadingGroup(mesh, engine);
    SceneDelegate delegate{&scene, false};
    delegate.ParseMeshes();
    delegate.ParseMaterials();
    auto material = Material("switch1");
    ASSERT_TRUE(material);
    ASSERT_TRUE(material->Node("switch1")) << "the switch maps to a core node";
    const auto &links = material->Node("switch1")->InputLinks();
    // The Maya attribute "shader0" arrives as the core input "layer_0".
    const auto first = links.find("layer_0");
    ASSERT_NE(first, links.end());
    EXPECT_EQ(first->second.otherNode, "layerZero");
    // Name and root differ here: the material is still found as "switch1", but its root is the
    // node linked to the first layer.
    EXPECT_EQ(material->RootName(), "layerZero");
}

// Interactive mode: an edit of a node inside one network marks only the
// materials whose networks hold it; their groups are translated again, the
// others keep their core material. "aiTransparency" edits mark nothing.
TEST_F(MaterialAssignment, AnEditInsideANetworkRetranslatesOnlyTheGroupsThatUseIt) {
    MObject edited = fakemaya::CreateNode("shadingEngine", "editedSG");
    MObject kept = fakemaya::CreateNode("shadingEngine", "keptSG");
    MObject editedShader = Shader("lambert", "editedShader", edited);
    // This node feeds `editedShader` alone, so an edit of it must leave `keptShader` untouched.
    MObject correct = fakemaya::CreateNode("aiColorCorrect", "correct1");
    fakemaya::SetColor(editedShader, "color", 1, 1, 1);
    fakemaya::Connect(correct, "outColor", editedShader, "color");
    MObject keptShader = Shader("lambert", "keptShader", kept);
    MObject a = AddMesh("a", CubeData()), b = AddMesh("b", CubeData());
    fakemaya::AssignShadingGroup(a, edited);
    fakemaya::AssignShadingGroup(b, kept);
    SceneDelegate delegate{&scene, true};
    delegate.ParseMeshes();
    delegate.ParseMaterials();
    ASSERT_TRUE(Material("editedShader") && Material("keptShader"));
    // Marks on the core materials, which a translation does not keep.
    const auto weight = [&](const std::string &id) {
        // Looks the material up on every call, so it reads the current one after a new
        // translation. The shader node has the same name as its material, hence `id` twice.
        return Material(id)->Node(id)->Inputs().at("diffuse_weight").floatValue;
    };
    // A fresh translation gives 1.0, so after the edit 1.0 means translated again and 0.25 means
    // left alone.
    for (const char *id : {"editedShader", "keptShader"})
        Material(id)->Node(id)->SetValue("diffuse_weight", 0.25f, false);
    ASSERT_TRUE(Material("editedShader")->Node("correct1")) << "the upstream node is in the network";
    // The map is keyed by the hash of any node in a network, upstream ones included, not just the
    // surface shader.
    EXPECT_EQ(delegate.materialUsers.count(MObjectHandle(correct).hashCode()), 1u);
    // Drains the queue and clears the flags so that the checks below see only the effects of the
    // edits that follow.
    fakemaya::RunIdleTasks();
    delegate.pendingFlags = 0;

    // `keptShader` is itself in a watched network, so it is the attribute that keeps this edit
    // from marking anything.
    fakemaya::SetFloat(keptShader, "aiTransparency", 0.5f);
    EXPECT_EQ(delegate.pendingFlags, 0u);
    EXPECT_TRUE(delegate.materialDirtyObjects.empty());
    EXPECT_EQ(fakemaya::IdleTasksQueued(), 0u);

    fakemaya::SetFloat(correct, "gamma", 2.2f);
    EXPECT_EQ(delegate.pendingFlags & Scene::MODIFY_MATERIAL, uint32_t(Scene::MODIFY_MATERIAL));
    ASSERT_EQ(delegate.materialDirtyObjects.size(), 1u);
    // The dirty set holds the network's surface shader, not the node that was edited.
    EXPECT_EQ(delegate.materialDirtyObjects.count(MObjectHandle(editedShader).hashCode()), 1u);
    // The edit only marks and queues one task; the translation happens when the idle queue runs.
    EXPECT_EQ(fakemaya::IdleTasksQueued(), 1u);
    fakemaya::RunIdleTasks();
    ASSERT_TRUE(Material("editedShader") && Material("keptShader"));
    EXPECT_EQ(weight("editedShader"), 1.0f) << "translated again";
    EXPECT_EQ(weight("keptShader"), 0.25f);
    EXPECT_TRUE(delegate.materialDirtyObjects.empty());

    // MaterialModified with a node no network holds changes nothing.
    delegate.pendingFlags = 0;
    delegate.MaterialModified(MObjectHandle(a).hashCode());
    EXPECT_EQ(delegate.pendingFlags, 0u);
    // The same call with a node of a network does mark its shader, which also shows that
    // `materialUsers` still knows the node after the second translation.
    delegate.MaterialModified(MObjectHandle(correct).hashCode());
    EXPECT_EQ(delegate.materialDirtyObjects.count(MObjectHandle(editedShader).hashCode()), 1u);
}

} // namespace
} // namespace orvane::test
