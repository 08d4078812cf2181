// The public calls of Scene, RenderCore and the render settings with bad
// arguments (null, out-of-range index, NaN and infinities, empty or unknown
// names) and out of order (Sample before anything is prepared): a host
// application calls them, so none may take it down. After every bad call the
// object must still do its ordinary work: a render core still prepares,
// samples and downloads the same beauty as a core that never saw the bad
// call, a scene still takes and lists a mesh, settings still take a good
// value and keep the old one where the bad one was refused.

#include "RenderCore/Support/RenderCoreFixture.h"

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

struct Case {
    const char *name;
    std::function<void(RenderCore &)> call;
};

class PublicEntryPoints : public test::RenderCoreTest {
protected:
    // Prepares, samples four times and downloads the beauty.
    std::vector<float4> Render(RenderCore &core) {
        core.SetAOVs({"beauty"});
        core.Resize(8, 8);
        // A Sample before anything was prepared starts a preparation on the
        // preparation thread, as the frame loop does: wait for it to end.
        bool ready = false;
        for (int i = 0; i < 10000 && !ready; ++i) {
            ready = core.IsSamplingReady(true);
            if (!ready && core.Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(ready);
        core.Sample(4, 16);
        return Download(core, "beauty");
    }
};

TEST_F(PublicEntryPoints, RenderCoreStaysUsableAfterBadCalls) {
    const std::vector<float4> expected = Render(MakeCore());
    ASSERT_EQ(expected.size(), 64u);

    std::vector<float4> pixels(64);
    const std::vector<Case> cases = {
        {"Sample before anything is set or prepared", [](RenderCore &c) { c.Sample(4, 16); }},
        {"Sample of zero", [](RenderCore &c) { c.Sample(0, 0); }},
        {"download before any preparation", [&](RenderCore &c) { c.DownloadPixels(pixels.data(), "beauty"); }},
        {"download into null", [](RenderCore &c) { c.DownloadPixels(nullptr, "beauty"); }},
        {"download of an empty name", [&](RenderCore &c) { c.DownloadPixels(pixels.data(), ""); }},
        {"download of an unknown name", [&](RenderCore &c) { c.DownloadPixels(pixels.data(), "no such aov"); }},
        {"cryptomatte download into null", [](RenderCore &c) { c.DownloadCryptomattePixels(nullptr, AOV_CRYPTO_MAT, 0); }},
        {"cryptomatte rank -1", [&](RenderCore &c) { c.DownloadCryptomattePixels(pixels.data(), AOV_CRYPTO_MAT, -1); }},
        {"cryptomatte rank past the last", [&](RenderCore &c) { c.DownloadCryptomattePixels(pixels.data(), AOV_CRYPTO_MAT, 1 << 20); }},
        {"resize to zero", [](RenderCore &c) { c.Resize(0, 0); }},
        {"empty and unknown AOV names", [](RenderCore &c) { c.SetAOVs({"", "no such aov", "@", "beauty@"}); }},
        {"camera from null", [](RenderCore &c) { c.SetCamera(nullptr); }},
        {"camera of NaN and infinities",
         [](RenderCore &c) {
             std::vector<float> bad(sizeof(CameraParameters) / sizeof(float));
             for (size_t i = 0; i < bad.size(); ++i) bad[i] = i % 2 ? kNaN : kInf;
             c.SetCamera(bad.data());
         }},
        {"no progressive processor", [](RenderCore &c) { c.SetProgressiveProcessor(nullptr); }},
        {"resolution of an unknown AOV",
         [](RenderCore &c) {
             uint32_t w = 7, h = 9;
             EXPECT_FALSE(c.GetAOVResolution("no such aov", w, h));
             EXPECT_EQ(w, 7u);
             EXPECT_EQ(h, 9u);
         }},
        {"EXR export to an empty path", [](RenderCore &c) { EXPECT_FALSE(c.ExportExr("", {})); }},
        {"EXR export into a missing folder",
         [](RenderCore &c) { EXPECT_FALSE(c.ExportExr("/nonexistent-folder/of/frames/x.exr", {})); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RenderCore &core = MakeCore();
        c.call(core);
        const std::vector<float4> after = Render(core);
        if (after.size() != expected.size()) {
            ADD_FAILURE() << "the beauty has " << after.size() << " pixels after the bad call";
            continue;
        }
        EXPECT_EQ(std::memcmp(after.data(), expected.data(), after.size() * sizeof(float4)), 0)
            << "the core renders otherwise after the bad call";
    }
}

TEST(PublicEntryPointsScene, SceneStaysUsableAfterBadCalls) {
    struct SceneCase {
        const char *name;
        std::function<void(Scene &)> call;
    };
    const std::vector<SceneCase> cases = {
        {"null mesh", [](Scene &s) { s.AddMesh(nullptr); }},
        {"null curve", [](Scene &s) { s.AddCurve(nullptr); }},
        {"null points", [](Scene &s) { s.AddPoints(nullptr); }},
        {"null volume bound", [](Scene &s) { s.AddVolumeBound(nullptr); }},
        {"null light", [](Scene &s) { s.AddLight(nullptr); }},
        {"null material", [](Scene &s) { s.AddMaterial(nullptr); }},
        {"null camera", [](Scene &s) { s.AddCamera(nullptr); }},
        {"null texture", [](Scene &s) { s.AddTexture(nullptr, Scene::TEXTURE_PURPOSE_SURFACE); }},
        {"null splats", [](Scene &s) { s.AddGaussianSplatting(nullptr); }},
        {"null volume material", [](Scene &s) { s.AddVolumeMaterial(nullptr); }},
        {"null volume asset", [](Scene &s) { s.AddVolumeAsset(nullptr); }},
        {"null sub-scene", [](Scene &s) { s.AddSubscene(nullptr, nullptr, 1); }},
        {"sub-scene without its placements",
         [](Scene &s) { s.AddSubscene(std::make_shared<Scene>("sub", true), nullptr, 3); }},
        {"unknown names",
         [](Scene &s) {
             s.ApplyLightResource("no such light");
             s.ApplyMaterialResource("");
             s.RemoveMesh("no such mesh");
             s.RemoveCurve("");
             s.RemoveVolumeBound("no such bound");
             s.RemoveLight("");
             s.RemoveMaterial("no such material");
             s.MarkGeometryModified("no such mesh", Scene::GEOM_DATA);
             EXPECT_EQ(s.GetMesh(""), nullptr);
             EXPECT_EQ(s.GetMaterial("no such material"), nullptr);
             EXPECT_EQ(s.GetCamera(""), nullptr);
         }},
        {"texture of an empty path", [](Scene &s) { s.LoadTexture("", Scene::TEXTURE_PURPOSE_SURFACE); }},
    };
    for (const SceneCase &c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("scene", true);
        c.call(scene);
        scene.AddMesh(std::make_shared<Mesh>("after"));
        EXPECT_NE(scene.GetMesh("after"), nullptr);
    }
}

TEST(PublicEntryPointsSettings, BadValuesAreRefusedAndTheOldOnesKept) {
    struct SettingCase {
        const char *name, *value;
    };
    const SettingCase cases[] = {
        {"filterSizeFloat", "nan"}, {"filterSizeFloat", "inf"}, {"filterSizeFloat", "-inf"},
        {"shadowBias", "1e999"},    {"depth", "nan"},           {"depth", "99999999999999"},
        {"depth", ""},              {"", "1"},                  {"no such setting", "1"},
        {"adaptiveSampling", "2"},
    };
    for (const SettingCase &c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        RenderSettings settings;
        settings.filterSizeFloat = 1.5f;
        settings.shadowBias = 1e-3f;
        settings.depth = 5;
        EXPECT_THROW(SetRenderSetting(settings, c.name, c.value), RenderSettingError);
        EXPECT_EQ(settings.filterSizeFloat, 1.5f);
        EXPECT_EQ(settings.shadowBias, 1e-3f);
        EXPECT_EQ(settings.depth, 5);
        SetRenderSetting(settings, "depth", "7");
        EXPECT_EQ(settings.depth, 7);
    }
}

} // namespace
} // namespace orvane
