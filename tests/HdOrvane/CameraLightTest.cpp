// The camera and light prims as the core camera and light show them.

#include "Support/HydraSession.h"

#include "HdKsCamera.h"
#include "HdKsLight.h"

#include "sdf/SdfAssetPath.h"
#include "Scene/Camera.h"
#include "Scene/Light.h"
#include "Scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace orvane::test {
namespace {

// SetUpTestSuite runs before gtest constructs the first fixture object, so the shared environment
// already exists when a session is built. The session is an ordinary member, so each test gets a
// new one, with its own scene and index, and prims inserted by one test are not in the index of
// the next.
class HydraCameraLight : public ::testing::Test {
protected:
    static void SetUpTestSuite() { environment = new HydraEnvironment(); }
    static void TearDownTestSuite() { delete environment; }
    static HydraEnvironment *environment;
    HydraSession session;
};
HydraEnvironment *HydraCameraLight::environment = nullptr;

TEST_F(HydraCameraLight, CameraDefaultsAndTransform) {
    // No lens value of an accepted type is authored, so the values checked after the first sync
    // are the camera's defaults.
    const SdfPath id("/cam");
    GfMatrix4d m(1.0);
    m.SetTranslate(1, 2, 3);
    session.scene->SetTransform(id, m);
    session.scene->Set(id, HdCameraTokens->focalLength, VtValue(35.0)); // a double is not accepted
    session.index->InsertSprim(HdPrimTypeTokens->camera, session.scene.get(), id);
    // Cleared after the insertion and just before the sync, so the DirtyCamera bit checked below
    // can only have been raised by SyncAll.
    HdKsRenderState::Get()->dirtyFlags = 0;
    session.index->SyncAll();
    EXPECT_NE(HdKsRenderState::Get()->dirtyFlags & HdKsRenderState::DirtyCamera, 0u);
    auto *prim = static_cast<HdKsCamera *>(session.index->GetSprim(HdPrimTypeTokens->camera, id));
    // The reference is kept across the second sync and read again at the end, so the test also
    // relies on the prim updating its core camera in place rather than replacing it.
    const Camera &c = *prim->CoreCamera();
    EXPECT_EQ(session.Core().GetScene()->GetCamera("/cam"), &c);
    // Still 50, not the authored 35: the value was held as a double and was passed over.
    EXPECT_EQ(c.focalLength, 50.0f);
    EXPECT_EQ(c.apertureSize.x, 20.0f);
    EXPECT_EQ(c.apertureSize.y, 20.0f);
    EXPECT_EQ(c.clippingPlanes.x, 0.01f);
    EXPECT_EQ(c.clippingPlanes.y, 10000000.0f);
    EXPECT_EQ(c.fstop, 0.0f);
    EXPECT_EQ(c.depthOfField, 0u);
    EXPECT_EQ(c.focusDistance, 5.0f);
    EXPECT_EQ(c.panorama, 0u);
    // Both entries of each two-element array must hold the one authored transform. It has no
    // rotation, so the axes are the world's, with the view down -z.
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(c.position[s].x, 1.0f);
        EXPECT_EQ(c.position[s].z, 3.0f);
        EXPECT_EQ(c.forward[s].z, -1.0f);
        EXPECT_EQ(c.right[s].x, 1.0f);
        EXPECT_EQ(c.up[s].y, 1.0f);
    }
    // Gf matrices keep the translation in the last row, which is now (1, 2, 3, 2): the expected y
    // is 2 / 2 = 1.
    m[3][3] = 2.0;
    session.scene->SetTransform(id, m);
    session.scene->Set(id, HdCameraTokens->fStop, VtValue(2.8f));
    // The first sync left the prim clean, so it has to be marked before SyncAll will visit it
    // again. AllDirty covers both changes, the transform and the fStop, which is a float this time
    // and turns depth of field from 0 to 1.
    session.index->MarkSprimDirty(id, HdCamera::AllDirty);
    session.index->SyncAll();
    EXPECT_EQ(c.position[0].y, 1.0f) << "divided by the homogeneous coordinate";
    EXPECT_EQ(c.depthOfField, 1u);
}

TEST_F(HydraCameraLight, TransformSamplingInterval) {
    // The two cameras differ only in the authored motion switch and shutter, so any difference in
    // the recorded intervals comes from those.
    const SdfPath still("/still"), moving("/moving");
    session.scene->Set(moving, TfToken("KS:CameraMotion"), VtValue(true));
    session.scene->Set(moving, HdCameraTokens->shutterOpen, VtValue(-0.25));
    session.scene->Set(moving, HdCameraTokens->shutterClose, VtValue(0.5));
    session.index->InsertSprim(HdPrimTypeTokens->camera, session.scene.get(), still);
    session.index->InsertSprim(HdPrimTypeTokens->camera, session.scene.get(), moving);
    session.index->SyncAll();
#ifdef ORVANE_HOUDINI_21
    // Houdini 21.0's Hydra samples over an interval: the frame, or the
    // camera's own shutter when "KS:CameraMotion" asks for it.
    EXPECT_EQ(session.scene->lastInterval.at(still), (std::pair<float, float>(0.0f, 1.0f)));
    EXPECT_EQ(session.scene->lastInterval.at(moving), (std::pair<float, float>(-0.25f, 0.5f)));
#else
    // Houdini 20.5's Hydra takes no interval.
    EXPECT_TRUE(session.scene->lastInterval.empty());
#endif
}

// One row of the table below: `author` writes the parameters into the scene delegate before the
// light is inserted, and `check` reads the core light after the sync. An empty `author` leaves the
// light at its defaults.
struct LightCase {
    const char *what;
    TfToken type;
    std::function<void(usdtest::HdTestSceneDelegate &, const SdfPath &)> author;
    std::function<void(const Light &)> check;
};

TEST_F(HydraCameraLight, LightTypes) {
    const float pi = 3.1415927f;
    const std::vector<LightCase> cases{
        {"distant default angle", HdPrimTypeTokens->distantLight, [](auto &, auto &) {},
         [](const Light &l) {
             EXPECT_EQ(l.type, Light::DIRECTIONAL);
             EXPECT_FLOAT_EQ(l.size.x, 0.53f);
         }},
        {"distant negative angle", HdPrimTypeTokens->distantLight,
         [](auto &s, auto &id) { s.SetLightParam(id, HdLightTokens->angle, VtValue(-2.0f)); },
         [](const Light &l) { EXPECT_EQ(l.size.x, 2.0f); }},
        {"sphere as a point", HdPrimTypeTokens->sphereLight,
         [](auto &s, auto &id) {
             // The radius of 3 is authored on purpose: treatAsPoint has to override it, leaving
             // both sizes 0.
             s.SetLightParam(id, HdLightTokens->radius, VtValue(3.0f));
             s.SetLightParam(id, UsdLuxTokens->treatAsPoint, VtValue(true));
         },
         [](const Light &l) {
             EXPECT_EQ(l.type, Light::POINT);
             EXPECT_EQ(l.size.x, 0.0f);
             EXPECT_EQ(l.size.y, 0.0f);
         }},
        {"scaled rect, normalised", HdPrimTypeTokens->rectLight,
         [](auto &s, auto &id) {
             // The scale goes into the size and the normalisation uses the scaled area: 2 x 2 = 4
             // wide, 3 high, so the intensity is 24 / (4 x 3) = 2. Dividing by the unscaled area
             // of 6 would give 4.
             GfMatrix4d m(1.0);
             m[0][0] = 2.0;
             s.SetTransform(id, m);
             s.SetLightParam(id, HdLightTokens->width, VtValue(2.0f));
             s.SetLightParam(id, HdLightTokens->height, VtValue(3.0f));
             s.SetLightParam(id, HdLightTokens->intensity, VtValue(24.0f));
             s.SetLightParam(id, HdLightTokens->normalize, VtValue(true));
         },
         [](const Light &l) {
             EXPECT_EQ(l.type, Light::RECT);
             EXPECT_EQ(l.size.x, 4.0f);
             EXPECT_EQ(l.size.y, 3.0f);
             EXPECT_FLOAT_EQ(l.intensity, 2.0f);
         }},
        {"disk, normalised", HdPrimTypeTokens->diskLight,
         [](auto &s, auto &id) {
             // With radius 1 the disk's area is pi, so an intensity of 1 becomes 1 / pi.
             s.SetLightParam(id, HdLightTokens->radius, VtValue(1.0f));
             s.SetLightParam(id, HdLightTokens->intensity, VtValue(1.0f));
             s.SetLightParam(id, HdLightTokens->normalize, VtValue(true));
         },
         [pi](const Light &l) { EXPECT_FLOAT_EQ(l.intensity, 1.0f / pi); }},
        {"exposure", HdPrimTypeTokens->sphereLight,
         [](auto &s, auto &id) {
             // Exposure counts in powers of two: 3 x 2^1 = 6.
             s.SetLightParam(id, HdLightTokens->intensity, VtValue(3.0f));
             s.SetLightParam(id, HdLightTokens->exposure, VtValue(1.0f));
         },
         [](const Light &l) { EXPECT_EQ(l.intensity, 6.0f); }},
        {"exposure as a double is ignored", HdPrimTypeTokens->sphereLight,
         [](auto &s, auto &id) {
             s.SetLightParam(id, HdLightTokens->intensity, VtValue(3.0f));
             s.SetLightParam(id, HdLightTokens->exposure, VtValue(1.0));
         },
         [](const Light &l) { EXPECT_EQ(l.intensity, 3.0f); }},
        {"unresolved dome texture", HdPrimTypeTokens->domeLight,
         [](auto &s, auto &id) { s.SetLightParam(id, HdLightTokens->textureFile, VtValue(SdfAssetPath("sky.exr"))); },
         [](const Light &l) {
             // An SdfAssetPath built from one string has an empty resolved path. The light is
             // still a dome, but gets neither a source nor a "tex" node.
             EXPECT_EQ(l.type, Light::DOME);
             EXPECT_TRUE(l.sourceId.empty());
             EXPECT_FALSE(l.Node("tex"));
         }},
        {"dome texture", HdPrimTypeTokens->domeLight,
         [](auto &s, auto &id) {
             // The second argument is the resolved path, and it is this one that ends up in
             // sourceId.
             s.SetLightParam(id, HdLightTokens->textureFile, VtValue(SdfAssetPath("sky.exr", "/maps/sky.exr")));
         },
         [](const Light &l) {
             EXPECT_EQ(l.sourceId, "/maps/sky.exr");
             EXPECT_TRUE(l.Node("tex"));
         }},
        {"no shadow distance", HdPrimTypeTokens->rectLight, [](auto &, auto &) {},
         [](const Light &l) { EXPECT_EQ(l.spareValue, 10000000.0f); }},
        {"spot cone", HdPrimTypeTokens->sphereLight,
         [](auto &s, auto &id) { s.SetLightParam(id, UsdLuxTokens->inputsShapingConeSoftness, VtValue(0.5f)); },
         [](const Light &l) {
             // Softness is the only shaping input authored: it alone makes the light a spot, and
             // the angle of 45 is the default.
             EXPECT_TRUE(l.spot);
             EXPECT_EQ(l.spotAngle, 45.0f);
             EXPECT_EQ(l.softness, 0.5f);
         }},
        {"karma sky", TfToken("karmaSkyDomeLight"), [](auto &, auto &) {},
         [](const Light &l) {
             EXPECT_EQ(l.type, Light::DOME);
             EXPECT_TRUE(l.Node("physical_sky"));
         }},
    };
    // All cases share one session and no light is removed, so each needs a path of its own.
    int n = 0;
    for (const LightCase &c : cases) {
        const SdfPath id("/light" + std::to_string(n++));
        c.author(*session.scene, id);
        ASSERT_TRUE(session.index->InsertSprim(c.type, session.scene.get(), id)) << c.what;
        session.index->SyncAll();
        auto *prim = static_cast<HdKsLight *>(session.index->GetSprim(c.type, id));
        SCOPED_TRACE(c.what);
        c.check(*prim->CoreLight());
        // Syncing must also have queued this light among the pending changes of the session's core
        // scene.
        EXPECT_EQ(HdKsRenderState::Get()->PendingFor(session.Core().GetScene()).lights.count(prim->CoreLight()), 1u);
    }
}

TEST_F(HydraCameraLight, ColourTemperatureStaysWhenSwitchedOff) {
    const SdfPath id("/warm");
    session.scene->SetLightParam(id, HdLightTokens->enableColorTemperature, VtValue(true));
    session.scene->SetLightParam(id, HdLightTokens->colorTemperature, VtValue(3000.0f));
    session.index->InsertSprim(HdPrimTypeTokens->sphereLight, session.scene.get(), id);
    session.index->SyncAll();
    // A new temperature is authored along with the switch-off, so the final 3000 shows that the
    // second sync neither takes 6500 nor resets the value.
    session.scene->SetLightParam(id, HdLightTokens->enableColorTemperature, VtValue(false));
    session.scene->SetLightParam(id, HdLightTokens->colorTemperature, VtValue(6500.0f));
    session.index->MarkSprimDirty(id, HdLight::DirtyParams);
    session.index->SyncAll();
    auto *prim = static_cast<HdKsLight *>(session.index->GetSprim(HdPrimTypeTokens->sphereLight, id));
    EXPECT_EQ(prim->CoreLight()->temperature, 3000.0f);
    // Removal destroys the Hydra prim, so `prim` must not be used from here on. What remains to
    // check is the pending removal, filed under the light's path.
    session.index->RemoveSprim(HdPrimTypeTokens->sphereLight, id);
    EXPECT_EQ(HdKsRenderState::Get()->PendingFor(session.Core().GetScene()).removals.at("/warm"), RemovalKind::Light);
}

} // namespace
} // namespace orvane::test
