// The selection-only fill: cameras, meshes and volumes come from below the
// selected DAG nodes only, while splats and archives come from the whole
// scene, and an empty result still gets the default sky.

#include "Support/MayaMeshes.h"
#include "Support/MayaPluginFixture.h"
#include "Support/SceneArchives.h"

#include "translator/SceneDelegate.h"

#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/VolumeBound.h"

namespace orvane::test {
namespace {

using orvane_maya::SceneDelegate;

// Fills a scene from Maya's active selection and checks what gets in. The fixture builds a group
// holding a mesh and a volume, a second mesh and volume outside it, a splat node and a camera. A
// test sets the selection first, then hands a new Scene to a SceneDelegate, calls
// FillSceneWithSelected and looks the results up by DAG path. Nodes outside the group show that
// nothing unselected slips in, and the motion blur test follows the host's time instead.
class SelectionFill : public MayaPluginTest {
protected:
    void SetUp() override {
        MayaPluginTest::SetUp();
        Globals();
        group = fakemaya::CreateNode("transform", "grp");
        innerMesh = fakemaya::CreateNode("mesh", "innerShape", fakemaya::CreateNode("transform", "inner", group));
        fakemaya::SetMeshData(innerMesh, CubeData());
        fog = AddVolume("fog", group);
        // This mesh and the volume "mist" lie outside the group; they must stay out of the scene
        // in every test here.
        AddMesh("outer", CubeData());
        AddVolume("mist", MObject());
        MObject splats = fakemaya::CreateNode("orvGaussianSplatting", "splats");
        fakemaya::SetString(splats, "filename", "test_gs");
        cameraPath = fakemaya::PathOf(AddCamera("cam", compute::float3{0.0f, 0.0f, 10.0f}));
        cameraPath.extendToShape();
    }
    MObject AddVolume(const std::string &name, const MObject &parent) {
        MObject transform = fakemaya::CreateNode("transform", name, parent);
        MObject shape = fakemaya::CreateNode("aiVolume", name + "Shape", transform);
        // Only a path is set and no file is written to it, yet the tests expect a bound for a
        // volume below the selection.
        fakemaya::SetString(shape, "filename", files.Path(name + ".abc"));
        return shape;
    }
    std::vector<std::string> LightIds(const Scene &scene) const {
        std::vector<std::shared_ptr<const Light>> lights;
        scene.GetAllLights(lights);
        std::vector<std::string> ids;
        for (const auto &l : lights) ids.push_back(l->name);
        return ids;
    }
    // Counts the bounds of the whole scene, so a volume that came in under an unexpected name is
    // noticed too.
    size_t BoundCount(const Scene &scene) const {
        std::vector<const VolumeBound *> bounds;
        scene.GetAllVolumeBounds(bounds);
        return bounds.size();
    }

    MObject group, innerMesh, fog;
    MDagPath cameraPath;
};

TEST_F(SelectionFill, NothingSelectedGivesOnlySplatsArchivesAndTheSky) {
    fakemaya::SetActiveSelection({});
    {
        Scene scene("target", true);
        SceneDelegate delegate(&scene, false);
        // The camera path is an argument, not a selection: the camera exists in Maya, but the
        // scene must end up without one.
        delegate.FillSceneWithSelected(cameraPath, false, false);
        EXPECT_FALSE(scene.HasMesh());
        EXPECT_EQ(BoundCount(scene), 0u);
        std::vector<const Camera *> cameras;
        scene.GetAllCameras(cameras);
        EXPECT_TRUE(cameras.empty());
        EXPECT_TRUE(scene.HasGS()) << "the splats of the whole scene";
        EXPECT_EQ(LightIds(scene), std::vector<std::string>{"sky"});
        auto sky = scene.GetLight("sky");
        ASSERT_TRUE(sky);
        EXPECT_EQ(sky->type, Light::DIRECTIONAL);
        EXPECT_FLOAT_EQ(sky->intensity, 5.0f);
        EXPECT_FLOAT_EQ(sky->dir.y, -1.0f);
        EXPECT_TRUE(fakemaya::TimeChanges().empty()) << "without motion blur the time stays";
    }
    // An archive stand-in anywhere in the scene is read as well.
    MObject standIn = fakemaya::CreateNode("aiStandIn", "standin", fakemaya::CreateNode("transform", "far"));
    fakemaya::SetString(standIn, "dso", files.Write("plane.ass", PlaneArchive(false)));
    Scene scene("target", true);
    SceneDelegate delegate(&scene, false);
    delegate.FillSceneWithSelected(cameraPath, false, false);
    EXPECT_TRUE(scene.GetMesh("standinpPlane1"));
    EXPECT_FALSE(scene.GetMesh("/outer/outerShape"));
    EXPECT_EQ(BoundCount(scene), 0u);
}

TEST_F(SelectionFill, ASelectedGroupTakesItsShapesASelectedShapeAloneDoesNot) {
    struct Case {
        const char *what;
        std::vector<MObject> selected;
        bool inside;
    };
    // The fill looks below what is selected. From the group it reaches innerShape and fogShape;
    // the same shapes selected directly have nothing below them, so the scene gets neither mesh
    // nor bound.
    const Case cases[] = {
        {"the group", {group}, true},
        {"the shapes themselves", {innerMesh, fog}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fakemaya::SetActiveSelection(c.selected);
        Scene scene("target", true);
        SceneDelegate delegate(&scene, false);
        delegate.FillSceneWithSelected(cameraPath, false, false);
        EXPECT_EQ(bool(scene.GetMesh("/grp/inner/innerShape")), c.inside);
        EXPECT_EQ(bool(scene.GetVolumeBound("/grp/fog/fogShape")), c.inside);
        EXPECT_FALSE(scene.GetMesh("/outer/outerShape"));
        EXPECT_FALSE(scene.GetVolumeBound("/mist/mistShape"));
        EXPECT_EQ(BoundCount(scene), c.inside ? 1u : 0u);
        EXPECT_TRUE(scene.GetLight("sky")) << "no light was selected";
    }
}

TEST_F(SelectionFill, MotionBlurMovesTheTimeForTheCloseSampleAndBack) {
    fakemaya::SetActiveSelection({group});
    // Starting at 5 rather than 0 makes the return visible: a fill that left the time at 0 would
    // fail the checks below.
    fakemaya::SetCurrentFrame(5.0);
    Scene scene("target", true);
    SceneDelegate delegate(&scene, false);
    delegate.FillSceneWithSelected(cameraPath, true, false);
    // Both shutter values are 0: no move for the open sample, then start
    // plus 0 for the close sample and back.
    EXPECT_EQ(fakemaya::TimeChanges(), (std::vector<double>{5.0, 5.0}));
    EXPECT_DOUBLE_EQ(fakemaya::CurrentFrame(), 5.0);
}

} // namespace
} // namespace orvane::test
