// Maya cameras into the core's camera block: lens and film in the scene's
// unit, film fit, orientation, orthographic cameras, instancing, and the
// render camera's shutter-close sample.

#include "Support/MayaPluginFixture.h"

#include "translator/SceneDelegate.h"

#include "Scene/Light.h"
#include "maya/MSelectionList.h"

#include <cmath>

namespace orvane::test {
namespace {

using orvane_maya::FillCameraParameters;
using orvane_maya::SceneDelegate;

// Builds cameras on the fake Maya and compares the core's camera block with values worked out by
// hand. FillCameraParameters is called directly for lens, film and orientation, and SceneDelegate
// is used where the choice of cameras, the shutter times or the shift to the origin matter.
class CameraTranslation : public MayaPluginTest {
protected:
    // A camera shape under a transform with matrix `m`.
    MDagPath Camera(const std::string &name, const MMatrix &m = MMatrix()) {
        MObject t = fakemaya::CreateNode("transform", name);
        fakemaya::SetMatrix(t, m);
        MObject shape = fakemaya::CreateNode("camera", name + "Shape", t);
        fakemaya::SetDouble(shape, "focalLength", 35.0);
        // Maya gives film apertures in inches and the focal length in millimetres: 1.417 * 2.54 =
        // 3.59918 cm and 0.945 * 2.54 = 2.4003 cm, with 35 mm = 3.5 cm.
        fakemaya::SetDouble(shape, "horizontalFilmAperture", 1.417);
        fakemaya::SetDouble(shape, "verticalFilmAperture", 0.945);
        // The path names the transform; a test that needs the shape extends a copy of it.
        return fakemaya::PathOf(t);
    }
};

float Length(const compute::float3 &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TEST_F(CameraTranslation, LensFilmAndFitByUnit) {
    struct Case {
        const char *unit;
        int filmFit;
        float focal, apertureX, apertureY;
        uint32_t crop;
    };
    const Case cases[] = {
        {"cm", 0, 3.5f, 3.59918f, 2.4003f, 1},          {"cm", 1, 3.5f, 3.59918f, 2.4003f, 1},
        {"cm", 2, 3.5f, 3.59918f, 2.4003f, 0},          {"cm", 3, 3.5f, 3.59918f, 2.4003f, 0},
        {"m", 0, 0.035f, 0.0359918f, 0.024003f, 1},     {"mm", 0, 35.0f, 35.9918f, 24.003f, 1},
        {"km", 0, 0.035f, 0.0359918f, 0.024003f, 1}, // an unknown unit is the metre
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " fit " + std::to_string(c.filmFit));
        fakemaya::AnswerMel("currentUnit -query -linear", std::string(c.unit));
        const MDagPath path = Camera("cam" + std::to_string(&c - cases));
        MDagPath shape = path;
        // extendToShape changes the path in place, so it is applied to a copy and the fill still
        // receives the transform.
        shape.extendToShape();
        fakemaya::SetInt(shape.node(), "filmFit", c.filmFit);
        orvane::Camera camera;
        // 7 is neither of the expected values 0 and 1, so a fill that left the field alone would
        // be noticed.
        camera.cropAperture = 7;
        FillCameraParameters(camera, path, 1.0f, 0, 0, 0);
        // The tolerance is relative, as the expected lengths range from 0.024 to about 36.
        EXPECT_NEAR(camera.focalLength, c.focal, 1e-5f * c.focal);
        EXPECT_NEAR(camera.apertureSize.x, c.apertureX, 1e-5f * c.apertureX);
        EXPECT_NEAR(camera.apertureSize.y, c.apertureY, 1e-5f * c.apertureY);
        EXPECT_EQ(camera.cropAperture, c.crop);
        EXPECT_EQ(camera.name, shape.fullPathName().str());
        EXPECT_EQ(camera.apertureBlades, 5u) << "the extension attribute's default";
    }
}

TEST_F(CameraTranslation, OrientationPositionAndScale) {
    // Rotated 90 degrees about y (Maya's rows are the images of the axes),
    // scaled by 2 and moved to (1, 2, 3).
    MMatrix m;
    // Row 0 sends x to -z and row 2 sends z to +x, so a camera looking along -z looks along -x,
    // with its right side towards -z.
    m[0][0] = 0, m[0][2] = -2;
    m[1][1] = 2;
    m[2][0] = 2, m[2][2] = 0;
    m[3][0] = 1, m[3][1] = 2, m[3][2] = 3;
    const MDagPath path = Camera("cam", m);
    orvane::Camera camera;
    FillCameraParameters(camera, path, 0.5f, 10, 20, 30);
    // Without a shutter-close pass both samples hold the same placement.
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(camera.forward[i].x, -1.0f, 1e-6f); // local -z carried to world -x
        EXPECT_NEAR(camera.right[i].z, -1.0f, 1e-6f);
        EXPECT_NEAR(camera.up[i].y, 1.0f, 1e-6f);
        EXPECT_NEAR(Length(camera.forward[i]), 1.0f, 1e-6f);
        // The scale is applied before the offset: 10 + 0.5 * 1 = 10.5 here and 30 + 0.5 * 3 = 31.5
        // for z.
        EXPECT_NEAR(camera.position[i].x, 10.5f, 1e-6f);
        EXPECT_NEAR(camera.position[i].z, 31.5f, 1e-6f);
    }
    EXPECT_NEAR(camera.focalLength, 0.5f * 3.5f, 1e-5f);
}

TEST_F(CameraTranslation, OrthographicCamerasAreSkippedAndInstancesTranslatedOnce) {
    const MDagPath perspective = Camera("persp");
    const MDagPath ortho = Camera("top");
    MDagPath orthoShape = ortho;
    orthoShape.extendToShape();
    fakemaya::SetBool(orthoShape.node(), "orthographic", true);
    MObject second = fakemaya::CreateNode("transform", "second");
    MDagPath perspShape = perspective;
    perspShape.extendToShape();
    // The shape now has two transforms and so two paths, yet it may become one camera only.
    fakemaya::AddParent(perspShape.node(), second);

    orvane::Camera untouched;
    // A mark that survives if the fill returns without writing for an orthographic camera.
    untouched.focalLength = 9.0f;
    FillCameraParameters(untouched, ortho, 1.0f, 0, 0, 0);
    EXPECT_EQ(untouched.focalLength, 9.0f);

    Scene scene("cameras", true);
    SceneDelegate delegate(&scene, false);
    delegate.ParseCamera(1.0f);
    std::vector<const orvane::Camera *> cameras;
    scene.GetAllCameras(cameras);
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras[0]->name, "|persp|perspShape") << "the first instance's path";
    EXPECT_EQ(delegate.cameraCallbacks.length(), 2u);
}

TEST_F(CameraTranslation, ShutterCloseSampleOfTheRenderCamera) {
    Globals();
    MSelectionList list;
    list.add(GLOBAL_NODE);
    MObject globals;
    list.getDependNode(0, globals);
    fakemaya::SetFloat(globals, "shutterStart", -0.25f);
    fakemaya::SetFloat(globals, "shutterEnd", 0.25f);
    MObject t = fakemaya::CreateNode("transform", "moving");
    // x moves from -1 at frame 9 to 1 at frame 11, so x equals frame - 10 and the shutter times
    // 9.75 and 10.25 give -0.25 and 0.25.
    MMatrix at0, at1;
    at0[3][0] = -1.0;
    at1[3][0] = 1.0;
    at1[0][0] = 3.0; // scaled along x at the later key
    fakemaya::SetMatrixKey(t, 9.0, at0);
    fakemaya::SetMatrixKey(t, 11.0, at1);
    fakemaya::CreateNode("camera", "movingShape", t);
    fakemaya::SetCurrentFrame(10.0);

    Scene scene("motion", true);
    SceneDelegate delegate(&scene, false);
    delegate.FillEmptyScene(fakemaya::PathOf(t), true, false);
    EXPECT_NEAR(delegate.camera.position[0].x, -0.25f, 1e-5f) << "shutter open at frame 9.75";
    EXPECT_NEAR(delegate.camera.position[1].x, 0.25f, 1e-5f) << "shutter close at frame 10.25";
    // The x axis is longer than 1 between the keys. The open sample is normalized while the close
    // sample isn't, so code reading right[1] can't expect a unit vector.
    EXPECT_GT(Length(delegate.camera.right[1]), 1.0f) << "the close sample keeps the scale's length";
    EXPECT_NEAR(Length(delegate.camera.right[0]), 1.0f, 1e-6f);
    EXPECT_EQ(fakemaya::CurrentFrame(), 10.0) << "the time is put back";
    EXPECT_EQ(fakemaya::TimeChanges().back(), 10.0);
}

TEST_F(CameraTranslation, WithoutMotionTheTimeNeverMovesAndTheSkyIsAdded) {
    Globals();
    MMatrix m;
    m[3][0] = 1, m[3][1] = 2, m[3][2] = 3;
    const MDagPath path = Camera("still", m);
    Scene scene("still", true);
    SceneDelegate delegate(&scene, false);
    fakemaya::SetCurrentFrame(3.0);
    // Counted after the test's own change to frame 3, so that one isn't included.
    const size_t changes = fakemaya::TimeChanges().size();
    delegate.FillEmptyScene(path, false, true);
    // The fill's and the curve pass's re-evaluations, both at the same time.
    ASSERT_EQ(fakemaya::TimeChanges().size(), changes + 2) << "only viewFrame's re-evaluations";
    for (size_t i = changes; i < fakemaya::TimeChanges().size(); ++i) EXPECT_EQ(fakemaya::TimeChanges()[i], 3.0);
    EXPECT_EQ(delegate.camera.position[0].x, 0.0f) << "the camera at the origin";
    EXPECT_EQ(delegate.camera.position[0].z, 0.0f);
    // The camera goes to the origin and its negated position becomes the offset for the rest of
    // the scene, so (1, 2, 3) gives (-1, -2, -3).
    EXPECT_EQ(delegate.originOffset, (std::array<float, 3>{-1.0f, -2.0f, -3.0f}));
    EXPECT_EQ(delegate.camera.position[1].z, 3.0f) << "the close sample stays as filled";
    std::vector<std::shared_ptr<const Light>> lights;
    scene.GetAllLights(lights);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0]->type, Light::DIRECTIONAL);
    EXPECT_EQ(lights[0]->intensity, 5.0f);
    EXPECT_EQ(lights[0]->dir.y, -1.0f);
}

} // namespace
} // namespace orvane::test
