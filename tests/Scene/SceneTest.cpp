// The scene container: default materials, keys and replacement, refused
// empty ids, look-up fallbacks, listing filters, and the resources of lights
// and materials reaching LoadTexture through the virtual interface.

#include "Scene/SceneTestSupport.h"

#include "Internal/Support/LogCapture.h"
#include "Scene/Camera.h"
#include "Scene/Curve.h"
#include "Scene/GaussianSplatting.h"
#include "Scene/ShaderGraph/GraphGeometryMaterial.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/GraphVolumeMaterial.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Points.h"
#include "Scene/Textures/Texture.h"
#include "Scene/VolumeAsset.h"
#include "Scene/VolumeBound.h"

#include <functional>
#include <utility>

namespace orvane {
namespace {


TEST(Scene, NewSceneHoldsTheDefaultMaterials) {
    Scene scene("fresh", true);
    std::vector<std::shared_ptr<const Material>> materials;
    scene.GetAllMaterials(materials);
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials[0]->Name(), "default");
    ASSERT_NE(scene.GetVolumeMaterial("defaultVol"), nullptr);
    EXPECT_EQ(scene.GetVolumeMaterial("defaultVol")->GraphName(), "defaultVol");

    // GetMaterial returns the base type, so the cast is needed to reach the root, and it gives
    // null if the default is some other kind of material.
    const auto *surface = dynamic_cast<const GraphMaterial *>(scene.GetMaterial("default"));
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->RootName(), "s");
    ASSERT_NE(surface->RootNode(), nullptr) << "standard_surface is registered at start-up";
    const NodeParam &color = surface->RootNode()->Inputs().at("base_color");
    EXPECT_EQ(color.type, GRAPH_DATA_FLOAT3);
    EXPECT_EQ(color.vectorValue.x, 0.5f);
    EXPECT_EQ(color.vectorValue.y, 0.5f);
    EXPECT_EQ(color.vectorValue.z, 0.5f);
}

TEST(Scene, ObjectsWithoutAnIdAreRefusedWithAWarning) {
    struct Case {
        const char *warning;
        std::function<void(Scene &)> add;
        std::function<bool(const Scene &)> stored;
    };
    // Each case pairs the exact warning with the call that causes it and a probe telling whether
    // the object got in. Volume bounds and volume assets share one warning text, so a failure
    // trace alone does not tell those two apart.
    const Case cases[] = {
        {"The mesh doesn't have an id. This is not allowed.", [](Scene &s) { s.AddMesh(std::make_shared<Mesh>("")); },
         [](const Scene &s) { return s.HasMesh(); }},
        {"The curve doesn't have an id. This is not allowed.",
         [](Scene &s) { s.AddCurve(std::make_shared<Curve>("")); }, [](const Scene &s) { return s.HasCurve(); }},
        {"The point set doesn't have an id. This is not allowed.",
         [](Scene &s) { s.AddPoints(std::make_shared<Points>("")); }, [](const Scene &s) { return s.HasPoints(); }},
        {"The volume doesn't have an id. This is not allowed.",
         [](Scene &s) { s.AddVolumeBound(std::make_shared<VolumeBound>("")); },
         [](const Scene &s) { return s.HasVolumeBound(); }},
        {"The gaussian splatting doesn't have an id. This is not allowed.",
         [](Scene &s) { s.AddGaussianSplatting(std::make_shared<GaussianSplatting>("")); },
         [](const Scene &s) { return s.HasGS(); }},
        {"The light doesn't have an id. This is not allowed.", [](Scene &s) { s.AddLight(Light::CreateLight("")); },
         [](const Scene &s) { return s.HasLight(); }},
        {"The material doesn't have an id. This is not allowed.",
         [](Scene &s) { s.AddMaterial(std::shared_ptr<Material>(GraphMaterial::Create(""))); },
         [](const Scene &s) {
             std::vector<std::shared_ptr<const Material>> all;
             s.GetAllMaterials(all);
             // A new scene already lists "default", so the count to compare with is one, not zero.
             return all.size() != 1u;
         }},
        {"The volume doesn't have an id. This is not allowed.",
         [](Scene &s) { s.AddVolumeAsset(std::make_shared<VolumeAsset>("")); },
         [](const Scene &s) {
             std::vector<const VolumeAsset *> all;
             s.GetAllVolumeAssets(all);
             return !all.empty();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.warning);
        // A fresh scene for each case keeps an earlier object from satisfying a later probe. The
        // flags are cleared before the add, so any flag found afterwards comes from the refused
        // object.
        Scene scene("ids", false);
        scene.ClearModifyFlags();
        // Starts after the scene is built, so the comparison with the whole text covers just what
        // the add logs: one warning and its newline, nothing more.
        test::LogCapture log;
        c.add(scene);
        EXPECT_EQ(log.Text(), std::string{c.warning} + "\n");
        EXPECT_FALSE(c.stored(scene));
        EXPECT_EQ(scene.GetModifyFlag(), Scene::MODIFY_NONE);
    }
}

TEST(Scene, SameIdReplacesAndInvisibleMeshesAreNotListed) {
    Scene scene("keys", false);
    auto first = std::make_shared<Mesh>("m");
    auto second = std::make_shared<Mesh>("m");
    scene.AddMesh(first);
    scene.AddMesh(second);
    std::vector<const Mesh *> listed;
    scene.GetAllMeshes(listed);
    ASSERT_EQ(listed.size(), 1u);
    // Compares addresses, since both meshes have the same id and a name check could not tell which
    // one was kept.
    EXPECT_EQ(listed[0], second.get());

    auto hidden = std::make_shared<Mesh>("hidden");
    hidden->visible = false;
    scene.AddMesh(hidden);
    EXPECT_EQ(scene.GetMesh("hidden"), hidden);
    // The vector still holds the entry of the first call. A size of one therefore shows two
    // things: the hidden mesh is left out, and this listing replaces the contents instead of
    // appending, unlike GetAllGaussianSplattings.
    scene.GetAllMeshes(listed);
    EXPECT_EQ(listed.size(), 1u);
}

TEST(Scene, LookUpFallbacks) {
    Scene scene("fallbacks", false);
    EXPECT_EQ(scene.GetCamera("any"), nullptr);
    auto camera = std::make_shared<Camera>();
    camera->name = "main";
    scene.AddCamera(camera);
    // With a camera stored, an unknown name yields that camera; the null above is the answer of a
    // scene that has none.
    EXPECT_EQ(scene.GetCamera("missing"), camera.get());

    // Unknown and invalid (rootless) volume materials fall back to "defaultVol".
    scene.AddVolumeMaterial(GraphVolumeMaterial::Create("rootless"));
    const GraphVolumeMaterial *fallback = scene.GetVolumeMaterial("defaultVol");
    EXPECT_EQ(scene.GetVolumeMaterial("missing"), fallback);
    EXPECT_EQ(scene.GetVolumeMaterial("rootless"), fallback);
    // A surface material without a valid root is not returned.
    scene.AddMaterial(std::shared_ptr<Material>(GraphMaterial::Create("rootless")));
    // Surface materials differ from volume materials here: the caller gets null and not the
    // default, so it has to handle that itself.
    EXPECT_EQ(scene.GetMaterial("rootless"), nullptr);
    EXPECT_EQ(scene.GetMesh("missing"), nullptr);
    EXPECT_EQ(scene.GetSubscene("missing"), nullptr);
    EXPECT_EQ(scene.GetTexturePurpose("missing"), Scene::TEXTURE_PURPOSE_NONE);
}

TEST(Scene, ListingsFilter) {
    Scene scene("lists", false);
    auto empty = std::make_shared<GaussianSplatting>("empty");
    auto full = std::make_shared<GaussianSplatting>("full");
    // Gives this set some content, because a set without splats is stored but not listed. Two
    // calls then leave two pointers to "full" and none to "empty".
    full->splats.resize(3);
    scene.AddGaussianSplatting(empty);
    scene.AddGaussianSplatting(full);
    std::vector<const GaussianSplatting *> sets;
    scene.GetAllGaussianSplattings(sets);
    scene.GetAllGaussianSplattings(sets); // appends
    EXPECT_EQ(sets, (std::vector<const GaussianSplatting *>{full.get(), full.get()}));

    scene.AddTexture(Texture::CreatePlaceholder("s.png"), Scene::TEXTURE_PURPOSE_SURFACE);
    scene.AddTexture(Texture::CreatePlaceholder("l.png"), Scene::TEXTURE_PURPOSE_LIGHT);
    scene.AddTexture(Texture::CreatePlaceholder("l.png"), Scene::TEXTURE_PURPOSE_DISPLACEMENT); // replaces the bits
    // Counts into a new vector on each call, so results do not depend on whether the listing
    // appends.
    const auto count = [&](Scene::TEXTURE_PURPOSE mask) {
        std::vector<const Texture *> textures;
        scene.GetAllTextures(textures, mask);
        return textures.size();
    };
    EXPECT_EQ(count(Scene::TEXTURE_PURPOSE_ALL), 2u);
    EXPECT_EQ(count(Scene::TEXTURE_PURPOSE_SURFACE), 1u);
    // The second add of "l.png" dropped the light purpose and put displacement in its place, while
    // the total stays at two textures.
    EXPECT_EQ(count(Scene::TEXTURE_PURPOSE_LIGHT), 0u);
    EXPECT_EQ(scene.GetTexturePurpose("l.png"), Scene::TEXTURE_PURPOSE_DISPLACEMENT);
}

// Records the LoadTexture calls that ApplyLightResource and
// ApplyMaterialResource make through the virtual interface.
class RecordingScene : public Scene {
public:
    RecordingScene() : Scene("recording", false) {}
    // Reports success without touching the disk, so the file names used below need not exist.
    bool LoadTexture(const std::string &path, TEXTURE_PURPOSE purpose) override {
        calls.emplace_back(path, purpose);
        return true;
    }
    std::vector<std::pair<std::string, TEXTURE_PURPOSE>> calls;
};

TEST(Scene, ResourcesOfLightsAndMaterialsAreLoadedWithTheirPurpose) {
    // Has to run before the first CreateNode of "scene_test_texture", which finds the node class
    // by that name. Repeated calls register it once, as the registration is a function-local
    // static.
    test::RegisterTextureReaderNode();
    RecordingScene scene;

    std::shared_ptr<GraphMaterial> material = GraphMaterial::Create("wood");
    // No root is set on the material, the displacement or the light: textures are collected from
    // the nodes present, linked to a root or not.
    material->CreateNode("scene_test_texture", "t")->SetValue("file", "wood.png", false);
    std::shared_ptr<GraphGeometryMaterial> displacement = GraphGeometryMaterial::Create("bump");
    displacement->CreateNode("scene_test_texture", "h")->SetValue("file", "height.exr", false);
    // The displacement is not added to the scene by itself; its texture is found through the
    // material it is attached to.
    material->AttachGeometryMaterial(displacement);
    scene.AddMaterial(material);

    std::shared_ptr<Light> light = Light::CreateLight("lamp");
    light->CreateNode("scene_test_texture", "gobo")->SetValue("file", "gobo.png", false);
    light->iesFile = "lamp.ies";
    scene.AddLight(light);

    scene.ApplyMaterialResource("wood");
    scene.ApplyLightResource("lamp");
    // Unknown names are ignored and must leave no entry in the record.
    scene.ApplyMaterialResource("missing");
    scene.ApplyLightResource("missing");
    using P = Scene::TEXTURE_PURPOSE;
    const std::vector<std::pair<std::string, P>> expected{{"wood.png", Scene::TEXTURE_PURPOSE_SURFACE},
                                                          {"height.exr", Scene::TEXTURE_PURPOSE_DISPLACEMENT},
                                                          {"gobo.png", Scene::TEXTURE_PURPOSE_LIGHT},
                                                          {"lamp.ies", Scene::TEXTURE_PURPOSE_LIGHT}};
    // Comparing whole vectors fixes the order as well: the surface texture before the
    // displacement's, the light's node texture before its IES file. Four entries in total also
    // show that AddMaterial and AddLight load nothing by themselves.
    EXPECT_EQ(scene.calls, expected);
}

} // namespace
} // namespace orvane
