// Scene proxies: one sub-scene per file with one placement per visible
// node, placed as Maya shows it, and bad files that warn without ending the
// translation.

#include "Support/MayaPluginFixture.h"

#include "translator/SceneDelegate.h"

#include "Scene/Light.h"
#include "Scene/Mesh.h"

#include <cmath>

namespace orvane::test {
namespace {

using orvane_maya::SceneDelegate;

class SceneProxies : public MayaPluginTest {
protected:
    // A scene file of one mesh "part" whose own transform moves it by `own`.
    std::string MeshFile(const std::string &name, const compute::float3 &own) {
        Scene scene("file", true);
        auto mesh = std::make_shared<Mesh>("part");
        mesh->vertices = {compute::float3{0, 0, 0}, compute::float3{1, 0, 0}, compute::float3{0, 1, 0}};
        mesh->faceVertexCounts = {3u};
        mesh->faceVertexIndices = {0u, 1u, 2u};
        TransformMatrix t;
        t.matrix = compute::translation(own);
        mesh->motionTransforms[0.0f] = t;
        scene.AddMesh(mesh);
        std::vector<uint8_t> bytes;
        SceneDescription::SerializeScene(&scene, std::make_shared<MemoryDataStream>(bytes));
        const std::string path = files.Path(name);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    MObject Placed(const std::string &name, const MMatrix &m) {
        MObject t = fakemaya::CreateNode("transform", name);
        fakemaya::SetMatrix(t, m);
        return t;
    }
};

TEST_F(SceneProxies, VisibleProxiesOfOneFileShareOneSubscene) {
    const std::string file = MeshFile("shared.kss", compute::float3{0, 0, 0});
    for (int i = 0; i < 4; ++i) {
        MMatrix m;
        m[3][0] = i;
        MObject proxy = AddProxy("proxy" + std::to_string(i), file, Placed("at" + std::to_string(i), m));
        if (i == 3) fakemaya::SetVisible(proxy, false);
    }
    Scene scene("target", true);
    SceneDelegate delegate(&scene, false);
    delegate.ParseOrvaneSceneproxy();
    std::vector<std::shared_ptr<const Scene>> subscenes;
    scene.GetAllSubscenes(subscenes);
    EXPECT_EQ(subscenes.size(), 1u);
    auto mesh = scene.GetMesh("part");
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->instanceTransforms.size(), 3u) << "the hidden node adds nothing";
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(mesh->instanceTransforms[i].TransformPoint({0, 0, 0}).x, i);
}

TEST_F(SceneProxies, ARotatedProxyOverATranslatedMeshLandsWhereMayaShowsIt) {
    // The mesh sits at x = 1 in its file; the proxy turns it 90 degrees about
    // z and lifts it by 5 in z: Maya shows the mesh's origin at (0, 1, 5).
    MMatrix m;
    m[0][0] = 0, m[0][1] = 1;  // x axis to +y
    m[1][0] = -1, m[1][1] = 0; // y axis to -x
    m[3][2] = 5;
    MObject proxy = AddProxy("proxy", MeshFile("moved.kss", compute::float3{1, 0, 0}), Placed("turned", m));
    Scene scene("target", true);
    SceneDelegate delegate(&scene, false);
    // The placement's decomposition, and the camera-relative shift.
    delegate.originOffset = {0.0f, 0.0f, -5.0f};
    const TransformMatrix t = delegate.GetTransform(fakemaya::PathOf(proxy), true);
    EXPECT_NEAR(t.rotation.z, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(t.rotation.w, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(t.scale.x, 1.0f, 1e-6f);
    EXPECT_NEAR(t.translation.z, 0.0f, 1e-6f);
    EXPECT_NEAR(t.TransformPoint({1, 0, 0}).y, 1.0f, 1e-6f);
    delegate.originOffset = {0.0f, 0.0f, 0.0f};
    delegate.ParseOrvaneSceneproxy();
    auto mesh = scene.GetMesh("part");
    ASSERT_TRUE(mesh);
    const compute::float3 p = mesh->motionTransforms.at(0.0f).TransformPoint({0, 0, 0});
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
    EXPECT_NEAR(p.z, 5.0f, 1e-6f);
}

// The viewer's sequence: the scene parse (proxies last), a light edit that
// the idle task applies, a second edit. The file's light stays through
// each re-translation of Maya's lights, and Maya's light takes its edits.
TEST_F(SceneProxies, AProxyFilesLightOutlivesLightEdits) {
    Globals();
    AddProxy("lit", WriteSceneFile("lit.kss", BuildLitQuad));
    MObject lampTransform = fakemaya::CreateNode("transform", "lamp");
    MObject lamp = fakemaya::CreateNode("pointLight", "lampShape", lampTransform);
    fakemaya::SetFloat(lamp, "intensity", 1.0f);

    Scene scene("viewer", true);
    SceneDelegate delegate(&scene, true);
    delegate.ParseSceneImpl();
    const auto proxyLight = scene.GetLight("key");
    ASSERT_TRUE(proxyLight) << "the file's rect light";
    ASSERT_TRUE(scene.GetLight("/lamp/lampShape"));

    const float first = scene.GetLight("/lamp/lampShape")->intensity;
    for (float intensity : {2.0f, 3.0f}) {
        SCOPED_TRACE(intensity);
        fakemaya::SetFloat(lamp, "intensity", intensity);
        EXPECT_EQ(fakemaya::RunIdleTasks(), 1) << "the edit's one idle task";
        EXPECT_EQ(scene.GetLight("key"), proxyLight) << "kept as it was";
        const auto mayaLight = scene.GetLight("/lamp/lampShape");
        ASSERT_TRUE(mayaLight);
        EXPECT_FLOAT_EQ(mayaLight->intensity, first * intensity) << "the edit is in";
        std::vector<std::shared_ptr<const Light>> lights;
        scene.GetAllLights(lights);
        EXPECT_EQ(lights.size(), 2u) << "no copy and no default sky";
    }
    // Hiding Maya's light takes it out; the file's light stays.
    fakemaya::SetVisible(lamp, false);
    fakemaya::MarkDirty(lamp);
    fakemaya::RunIdleTasks();
    EXPECT_FALSE(scene.GetLight("/lamp/lampShape"));
    EXPECT_EQ(scene.GetLight("key"), proxyLight);
}

TEST_F(SceneProxies, BadFilesWarnAndTheRestIsTranslated) {
    const std::string good = MeshFile("good.kss", compute::float3{0, 0, 0});
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string truncated = files.Write("truncated.kss", bytes.substr(0, bytes.size() / 2));
    AddProxy("broken", truncated);
    AddProxy("fine", good);
    MObject splats = fakemaya::CreateNode("orvGaussianSplatting", "splats");
    fakemaya::SetString(splats, "filename", files.Path("missing.ply"));
    fakemaya::CreateNode("orvGaussianSplatting", "nameless"); // no "filename": skipped

    Scene scene("target", true);
    SceneDelegate delegate(&scene, false);
    delegate.ParseGSs();
    delegate.ParseOrvaneSceneproxy();
    EXPECT_TRUE(scene.GetMesh("part")) << "the good file is translated";
    const auto &warnings = fakemaya::WarningLines();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("'splats'"), std::string::npos);
    EXPECT_NE(warnings[0].find("missing.ply"), std::string::npos);
    EXPECT_NE(warnings[1].find("'broken'"), std::string::npos);
    EXPECT_NE(warnings[1].find("truncated.kss"), std::string::npos);
    EXPECT_FALSE(scene.HasGS());
}

TEST_F(SceneProxies, AMissingFileWarnsWithItsNodeAndPath) {
    AddProxy("lost", files.Path("nowhere.kss"));
    Scene scene("target", true);
    SceneDelegate delegate(&scene, false);
    delegate.ParseOrvaneSceneproxy();
    const auto &warnings = fakemaya::WarningLines();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("'lost'"), std::string::npos);
    EXPECT_NE(warnings[0].find("nowhere.kss"), std::string::npos);
    EXPECT_FALSE(scene.HasMesh());
}

} // namespace
} // namespace orvane::test
