// Archive stand-ins of the Maya scene: the file is read once, under the name
// of the first stand-in that names it, and placed once per visible stand-in.

#include "Support/MayaMeshes.h"
#include "Support/MayaPluginFixture.h"
#include "Support/SceneArchives.h"

#include "translator/SceneDelegate.h"

#include "Scene/Light.h"
#include "Scene/Mesh.h"

namespace orvane::test {
namespace {

TEST_F(MayaPluginTest, ArchiveStandInsShareOneReadOfTheirFile) {
    const std::string file = files.Write("plane.ass", PlaneArchive(true));
    for (int i = 0; i < 3; ++i) {
        MObject at = fakemaya::CreateNode("transform", "at" + std::to_string(i));
        fakemaya::SetMatrix(at, Translation(10.0 * i, 0, 0));
        MObject standIn = fakemaya::CreateNode("aiStandIn", "standin" + std::to_string(i), at);
        fakemaya::SetString(standIn, "dso", file);
        if (i == 2) fakemaya::SetVisible(standIn, false);
    }
    Scene scene("target", true);
    orvane_maya::SceneDelegate delegate(&scene, false);
    delegate.ParseASSs();
    std::vector<std::shared_ptr<const Scene>> subscenes;
    scene.GetAllSubscenes(subscenes);
    EXPECT_EQ(subscenes.size(), 1u);
    auto mesh = scene.GetMesh("standin0pPlane1");
    ASSERT_TRUE(mesh) << "named after the first stand-in";
    ASSERT_EQ(mesh->instanceTransforms.size(), 2u) << "the hidden stand-in adds nothing";
    // The archive's own placement (5, 6, 7), then the stand-in's.
    EXPECT_FLOAT_EQ(mesh->instanceTransforms[0].TransformPoint({0, 0, 0}).x, 5.0f);
    EXPECT_FLOAT_EQ(mesh->instanceTransforms[1].TransformPoint({0, 0, 0}).x, 15.0f);
    EXPECT_TRUE(scene.GetMaterial("standin0/mat1"));
    EXPECT_TRUE(scene.GetLight("test_id"));
}

} // namespace
} // namespace orvane::test
