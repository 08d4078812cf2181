// The public calls of Scene, RenderCore and the render settings with bad
// arguments (null, out-of-range index, NaN and infinities, empty or unknown
// names) and out of order (Sample before anything is prepared): a host
// application calls them, so none may take it down. Each bad call answers
// with a failure and logs an error that names what was wrong (the settings
// throw a RenderSettingError saying it). After every bad call the object
// must still do its ordinary work: a render core still prepares,
// samples and downloads the same beauty as a core that never saw the bad
// call, a scene still takes and lists a mesh, settings still take a good
// value and keep the old one where the bad one was refused.

#include "RenderCore/Support/RenderCoreFixture.h"

#include "Internal/Support/LogCapture.h"

#include "Internal/RenderSettingNames.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace orvane {
namespace {

using compute::float4;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// `error`: a piece of the error the call must log, and then the call must
// fail; null for a call that is no mistake (it must succeed and log no
// error).
struct Case {
    // Shown through SCOPED_TRACE, so that a failure inside a shared helper still tells which row
    // of the table caused it.
    const char *name;
    // Gets a newly made core and returns that core's own answer, true for success. Rows that need
    // a buffer capture one from the test by reference.
    std::function<bool(RenderCore &)> call;
    const char *error;
};

// Checks one call's answer and what it logged ("%l %v" lines).
void ExpectOutcome(bool succeeded, const std::string &log, const char *error) {
    // A good call is held to two things: it succeeds, and no line at level "error" appears. The
    // trailing space in "error " is the one the "%l %v" pattern puts between level and message.
    if (!error) {
        EXPECT_TRUE(succeeded) << "a good call failed";
        EXPECT_EQ(log.find("error "), std::string::npos) << log;
        return;
    }
    EXPECT_FALSE(succeeded) << "a bad call reported success";
    EXPECT_NE(log.find("error "), std::string::npos) << "no error was logged; the log:\n" << log;
    // Looked for as a substring, so the table can name the telling part of a message and leave its
    // surroundings free to change.
    EXPECT_NE(log.find(error), std::string::npos) << "the error does not say \"" << error << "\"; the log:\n" << log;
}

// SetCamera of a default camera changed by `change`.
template <typename Change>
bool SetCameraWith(RenderCore &core, Change change) {
    // Starts from a default camera so that the changed field is the one thing wrong with it. The
    // expected error then points at that field and not at some other value.
    CameraParameters camera;
    change(camera);
    return core.SetCamera(&camera);
}

// Adds the ordinary work that each core must still manage after a bad call. Its result is compared
// bit for bit between cores, so the steps and arguments in Render have to be the same for each of
// them.
class PublicEntryPoints : public test::RenderCoreTest {
protected:
    // Prepares, samples four times and downloads the beauty.
    std::vector<float4> Render(RenderCore &core) {
        // Both are set anew on each call, so whatever AOV list or size a bad call tried to leave
        // behind is replaced before the frame is prepared.
        core.SetAOVs({"beauty"});
        core.Resize(8, 8);
        // A Sample before anything was prepared starts a preparation on the
        // preparation thread, as the frame loop does: wait for it to end.
        bool ready = false;
        // Polls at most 10000 times. It sleeps 1 ms only while the core is busy, which gives a
        // running preparation about ten seconds or more; when the core is idle the next poll
        // follows at once.
        for (int i = 0; i < 10000 && !ready; ++i) {
            ready = core.IsSamplingReady(true);
            if (!ready && core.Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // An EXPECT, because the fatal ASSERT macros return without a value and so do not compile
        // in a function that returns a vector. After a timeout the sampling below still runs, and
        // the comparison in the test reports what came of it.
        EXPECT_TRUE(ready);
        core.Sample(4, 16);
        return Download(core, "beauty");
    }
};

TEST_F(PublicEntryPoints, RenderCoreStaysUsableAfterBadCalls) {
    // The reference picture comes from a core that saw no bad call, rendered through the same
    // helper as the others.
    const std::vector<float4> expected = Render(MakeCore());
    // 8 x 8 pixels, one float4 each. An empty reference has to stop the test here, since comparing
    // zero bytes later would succeed for anything.
    ASSERT_EQ(expected.size(), 64u);

    // Large enough for a full 8 x 8 beauty, so a download that wrongly went ahead would still stay
    // inside it. Declared before the table because the lambdas hold a reference to it.
    std::vector<float4> pixels(64);
    // Rows do not depend on one another or on their order, since the loop makes a core for each.
    // The text in a row is the part of the message that says what was wrong; a null there marks a
    // call that is no mistake.
    const std::vector<Case> cases = {
        {"Sample before anything is set or prepared", [](RenderCore &c) { return c.Sample(4, 16); },
         "call Resize before Sample"},
        {"Sample of zero before any size", [](RenderCore &c) { return c.Sample(0, 0); }, "call Resize before Sample"},
        {"download before any preparation", [&](RenderCore &c) { return c.DownloadPixels(pixels.data(), "beauty"); },
         "no AOV \"beauty\" is registered"},
        {"download into null", [](RenderCore &c) { return c.DownloadPixels(nullptr, "beauty"); },
         "no destination (null)"},
        {"download of an empty name", [&](RenderCore &c) { return c.DownloadPixels(pixels.data(), ""); },
         "no AOV \"\" is registered"},
        {"download of an unknown name", [&](RenderCore &c) { return c.DownloadPixels(pixels.data(), "no such aov"); },
         "no AOV \"no such aov\" is registered"},
        {"cryptomatte download into null",
         [](RenderCore &c) { return c.DownloadCryptomattePixels(nullptr, AOV_CRYPTO_MAT, 0); }, "no destination (null)"},
        {"cryptomatte rank -1",
         [&](RenderCore &c) { return c.DownloadCryptomattePixels(pixels.data(), AOV_CRYPTO_MAT, -1); }, "(rank -1)"},
        {"cryptomatte rank past the last",
         [&](RenderCore &c) { return c.DownloadCryptomattePixels(pixels.data(), AOV_CRYPTO_MAT, 1 << 20); },
         "is registered"},
        {"resize to zero", [](RenderCore &c) { return c.Resize(0, 0); }, "has no pixels"},
        {"resize to no rows", [](RenderCore &c) { return c.Resize(8, 0); }, "has no pixels"},
        {"empty AOV names", [](RenderCore &c) { return c.SetAOVs({"beauty", "", "no such aov"}); },
         "an AOV name is empty"},
        {"an AOV name of a factor alone", [](RenderCore &c) { return c.SetAOVs({"@"}); }, "an AOV name is empty"},
        {"camera from null", [](RenderCore &c) { return c.SetCamera(nullptr); }, "no camera parameters (null)"},
        {"camera of NaN and infinities",
         [](RenderCore &c) {
             // As many floats as fit into a CameraParameters, with infinity at even indices and
             // NaN at odd ones. The structure is thus filled from end to end, and the refusal
             // cannot hinge on one particular field.
             std::vector<float> bad(sizeof(CameraParameters) / sizeof(float));
             for (size_t i = 0; i < bad.size(); ++i) bad[i] = i % 2 ? kNaN : kInf;
             return c.SetCamera(bad.data());
         },
         "is not finite"},
        {"camera at an infinite position",
         [](RenderCore &c) {
             CameraParameters camera;
             // The second entry of the array is spoiled and the first left good, so a check that
             // looked at element 0 alone would let this camera through.
             camera.position[1].y = kInf;
             return c.SetCamera(&camera);
         },
         "the camera's position is not finite"},
        {"camera with a NaN focus distance",
         [](RenderCore &c) {
             CameraParameters camera;
             // Depth of field is not switched on here, unlike in the rows that set the distance to
             // 0. A NaN must be refused whether or not the value would be used.
             camera.focusDistance = kNaN;
             return c.SetCamera(&camera);
         },
         "focus distance is not finite"},
        // Values that take no picture, each in a camera otherwise the default.
        {"camera of focal length 0", [](RenderCore &c) { return SetCameraWith(c, [](auto &k) { k.focalLength = 0; }); },
         "the camera's focal length is not above 0"},
        {"camera of a negative film width",
         [](RenderCore &c) { return SetCameraWith(c, [](auto &k) { k.apertureSize.x = -1; }); },
         "the camera's film width is not above 0"},
        {"orthographic camera of film height 0",
         [](RenderCore &c) {
             // The film height is checked for an orthographic camera too, not just for the default
             // projection.
             return SetCameraWith(c, [](auto &k) {
                 k.panorama = CAMERA_PROJECTION_ORTHOGRAPHIC;
                 k.apertureSize.y = 0;
             });
         },
         "the camera's film height is not above 0"},
        {"camera whose near plane is behind it",
         [](RenderCore &c) { return SetCameraWith(c, [](auto &k) { k.clippingPlanes.x = -1; }); },
         "the camera's near clipping plane is below 0"},
        {"camera whose far plane is its near one",
         [](RenderCore &c) { return SetCameraWith(c, [](auto &k) { k.clippingPlanes = {2, 2}; }); },
         "the camera's far clipping plane is not beyond the near one"},
        {"camera of depth of field at f-stop 0",
         [](RenderCore &c) { return SetCameraWith(c, [](auto &k) { k.depthOfField = 1, k.fstop = 0.0f; }); },
         "the camera's f-stop is not above 0"},
        {"camera of depth of field focused at 0",
         [](RenderCore &c) { return SetCameraWith(c, [](auto &k) { k.depthOfField = 1, k.focusDistance = 0; }); },
         "the camera's focus distance is not above 0"},
        {"camera whose up direction has no length",
         [](RenderCore &c) { return SetCameraWith(c, [](auto &k) { k.up[1] = {0, 0, 0}; }); },
         "the camera's up direction has no length"},
        {"no progressive processor (no mistake)",
         [](RenderCore &c) {
             // The call's result is not used, so the row answers true itself. What is really
             // tested is that no error is logged and that the core still renders afterwards.
             c.SetProgressiveProcessor(nullptr);
             return true;
         },
         nullptr},
        {"resolution of an unknown AOV",
         [](RenderCore &c) {
             // Odd starting values, so that a write to either output shows. On failure both must
             // keep what the caller had in them.
             uint32_t w = 7, h = 9;
             const bool found = c.GetAOVResolution("no such aov", w, h);
             EXPECT_EQ(w, 7u);
             EXPECT_EQ(h, 9u);
             return found;
         },
         "no AOV \"no such aov\" is registered"},
        {"EXR export to an empty path", [](RenderCore &c) { return c.ExportExr("", {}); }, "RenderCore::ExportExr"},
        {"EXR export into a missing folder",
         [](RenderCore &c) { return c.ExportExr("/nonexistent-folder/of/frames/x.exr", {}); },
         "RenderCore::ExportExr"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new core for each row: several errors, such as "call Resize before Sample", arise only
        // on a core that has not been set up yet. MakeCore hands out a reference, so nothing is
        // deleted here.
        RenderCore &core = MakeCore();
        {
            // The capture ends with this block, before Render, so messages from the ordinary work
            // that follows cannot be mistaken for the bad call's.
            test::LogCapture log("%l %v");
            const bool succeeded = c.call(core);
            ExpectOutcome(succeeded, log.Text(), c.error);
        }
        const std::vector<float4> after = Render(core);
        // The size is checked before the bytes, because memcmp reads as many bytes as `after` has
        // and would run past `expected` if it were longer. ADD_FAILURE with continue lets the
        // remaining rows run.
        if (after.size() != expected.size()) {
            ADD_FAILURE() << "the beauty has " << after.size() << " pixels after the bad call";
            continue;
        }
        // Compares bits, without a tolerance: equal NaNs pass and 0 differs from -0. This relies
        // on the same frame coming out identical on two cores.
        EXPECT_EQ(std::memcmp(after.data(), expected.data(), after.size() * sizeof(float4)), 0)
            << "the core renders otherwise after the bad call";
    }
}

TEST(PublicEntryPointsScene, SceneStaysUsableAfterBadCalls) {
    // The counterpart of Case for a Scene. Each row in this table is a mistake, so `error` is set
    // throughout and the null branch of ExpectOutcome is not used.
    struct SceneCase {
        const char *name;
        std::function<bool(Scene &)> call;
        const char *error;
    };
    // Three kinds of mistake: null objects, names the scene does not hold (the empty name among
    // them), and arguments that contradict each other, such as three placements without placement
    // data.
    const std::vector<SceneCase> cases = {
        {"null mesh", [](Scene &s) { return s.AddMesh(nullptr); }, "no mesh to add (null)"},
        {"null curve", [](Scene &s) { return s.AddCurve(nullptr); }, "no curve to add (null)"},
        {"null points", [](Scene &s) { return s.AddPoints(nullptr); }, "no point set to add (null)"},
        {"null volume bound", [](Scene &s) { return s.AddVolumeBound(nullptr); }, "no volume to add (null)"},
        {"null light", [](Scene &s) { return s.AddLight(nullptr); }, "no light to add (null)"},
        {"null material", [](Scene &s) { return s.AddMaterial(nullptr); }, "no material to add (null)"},
        {"null camera", [](Scene &s) { return s.AddCamera(nullptr); }, "no camera to add (null)"},
        {"null texture", [](Scene &s) { return s.AddTexture(nullptr, Scene::TEXTURE_PURPOSE_SURFACE); },
         "no texture to add (null)"},
        {"null splats", [](Scene &s) { return s.AddGaussianSplatting(nullptr); },
         "no gaussian splatting to add (null)"},
        {"null volume material", [](Scene &s) { return s.AddVolumeMaterial(nullptr); }, "no material to add (null)"},
        {"null volume asset", [](Scene &s) { return s.AddVolumeAsset(nullptr); }, "no volume to add (null)"},
        {"null sub-scene", [](Scene &s) { return s.AddSubscene(nullptr, nullptr, 1); }, "cannot be merged"},
        {"sub-scene without its placements",
         [](Scene &s) { return s.AddSubscene(std::make_shared<Scene>("sub", true), nullptr, 3); },
         "has 3 placements but no placement data"},
        {"resources of an unknown light", [](Scene &s) { return s.ApplyLightResource("no such light"); },
         "no light named \"no such light\""},
        {"resources of a material of an empty name", [](Scene &s) { return s.ApplyMaterialResource(""); },
         "no material named \"\""},
        {"removing an unknown mesh", [](Scene &s) { return s.RemoveMesh("no such mesh"); },
         "no mesh named \"no such mesh\" to remove"},
        {"removing a curve of an empty name", [](Scene &s) { return s.RemoveCurve(""); }, "no curve named \"\""},
        {"removing an unknown volume bound", [](Scene &s) { return s.RemoveVolumeBound("no such bound"); },
         "no volume named \"no such bound\""},
        {"removing a light of an empty name", [](Scene &s) { return s.RemoveLight(""); }, "no light named \"\""},
        {"removing an unknown material", [](Scene &s) { return s.RemoveMaterial("no such material"); },
         "no material named \"no such material\""},
        {"texture of an empty path", [](Scene &s) { return s.LoadTexture("", Scene::TEXTURE_PURPOSE_SURFACE); },
         "a texture to load has an empty path"},
    };
    for (const SceneCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A scene of its own for each row, so an earlier bad call cannot hide or cause a later
        // failure. Its name is looked for in the log below.
        Scene scene("scene", true);
        {
            test::LogCapture log("%l %v");
            const bool succeeded = c.call(scene);
            ExpectOutcome(succeeded, log.Text(), c.error);
            // An application may hold several scenes, so the message has to say which one refused
            // the call, in addition to what was wrong.
            EXPECT_NE(log.Text().find("Scene 'scene'"), std::string::npos) << "the error does not name the scene";
        }
        // Adding and then finding a mesh shows that the refused call left the scene's lists in
        // working order.
        EXPECT_TRUE(scene.AddMesh(std::make_shared<Mesh>("after")));
        EXPECT_NE(scene.GetMesh("after"), nullptr);
    }
}

// Lookups and marks of names the scene does not hold find nothing and break
// nothing (they are questions, not mistakes).
TEST(PublicEntryPointsScene, UnknownNamesAreFoundNowhere) {
    Scene scene("scene", true);
    // Gives no answer to check. The proof is that the call returns and that the scene still takes
    // a mesh at the end of the test.
    scene.MarkGeometryModified("no such mesh", Scene::GEOM_DATA);
    EXPECT_EQ(scene.GetMesh(""), nullptr);
    EXPECT_EQ(scene.GetMaterial("no such material"), nullptr);
    EXPECT_EQ(scene.GetCamera(""), nullptr);
    EXPECT_TRUE(scene.AddMesh(std::make_shared<Mesh>("after")));
    EXPECT_NE(scene.GetMesh("after"), nullptr);
}

TEST(PublicEntryPointsSettings, BadValuesAreRefusedAndTheOldOnesKept) {
    struct SettingCase {
        // The value is passed as text, so parsing and range checks are both part of what is
        // tested.
        const char *name, *value;
    };
    // The rows cover values that are not finite, numbers out of range, empty text and unknown
    // names. "1e999" is well-formed but overflows to infinity as a float, and "99999999999999" is
    // far above the 2147483647 that a signed 32-bit integer holds.
    const SettingCase cases[] = {
        {"filterSizeFloat", "nan"}, {"filterSizeFloat", "inf"}, {"filterSizeFloat", "-inf"},
        {"shadowBias", "1e999"},    {"depth", "nan"},           {"depth", "99999999999999"},
        {"depth", ""},              {"", "1"},                  {"no such setting", "1"},
        {"adaptiveSampling", "2"},
    };
    for (const SettingCase &c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        RenderSettings settings;
        // Known old values are set directly, without going through the parser under test. They are
        // compared with the same literals below, so exact equality is right even for 1e-3f, which
        // has no exact binary form.
        settings.filterSizeFloat = 1.5f;
        settings.shadowBias = 1e-3f;
        settings.depth = 5;
        // A try block and not EXPECT_THROW, because the message is examined as well. An exception
        // of another type leaves the test body, and googletest reports it as a failure.
        try {
            SetRenderSetting(settings, c.name, c.value);
            ADD_FAILURE() << "the bad value was taken";
        } catch (const RenderSettingError &e) {
            // The name is expected in quotes, so an empty one is still visible in the message, as
            // render setting "".
            EXPECT_NE(std::string(e.what()).find("render setting \"" + std::string(c.name) + "\""), std::string::npos)
                << "the error does not name the setting: " << e.what();
        }
        // All three are checked whichever setting the row names, so a refused value may neither
        // reach its own setting nor spill into another.
        EXPECT_EQ(settings.filterSizeFloat, 1.5f);
        EXPECT_EQ(settings.shadowBias, 1e-3f);
        EXPECT_EQ(settings.depth, 5);
        // A good value must still be taken after the refusal. It differs from the old 5, so a call
        // that did nothing would be noticed.
        SetRenderSetting(settings, "depth", "7");
        EXPECT_EQ(settings.depth, 7);
    }
}

} // namespace
} // namespace orvane
