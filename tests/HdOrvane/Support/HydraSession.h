#pragma once
// One delegate on a real USD stage: the stage (from .usda text the test
// writes, or built with the Usd API), a Hydra client that makes the
// delegate through Hydra's renderer-plug-in registry and populates a real
// render index with it through UsdImaging (its core on a seed of the
// running test's own), and the helpers the tests share:
// the delegate's parts, a sync as Hydra does it, renders to convergence and
// the error marks of USD's diagnostics.

#include "HdKsPluginInfo.h"
#include "HdKsRenderBuffer.h"
#include "HdKsRenderDelegate.h"
#include "HdKsRenderState.h"
#include "HdKsRenderThread.h"
#include "HydraClient.h"
#include "Support/PathBudget.h"
#include "Support/TestSeeds.h"

#include "Internal/Support/TempFolder.h"
#include "Internal/Utility/FileUtils.h"
#include "RenderCore/RenderCore.h"
#include "Scene/Scene.h"

#include <orvane/compute/Vector.h>

#include <pxr/base/tf/errorMark.h>
#include <pxr/imaging/hd/tokens.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/stage.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

// The library folder and shader cache in private folders, as for every core
// test; one per test program is enough.
class HydraEnvironment {
public:
    HydraEnvironment() {
        setenv("XDG_CACHE_HOME", cache.path.c_str(), 1);
        utility::OverrideLibraryDirectory(folder.path.string());
    }
    ~HydraEnvironment() { utility::OverrideLibraryDirectory(""); }

private:
    TempFolder cache;
    TempFolder folder;
};

// A stage of the .usda text (a layer in memory, as a file would read).
inline PXR_NS::UsdStageRefPtr StageFromText(const std::string &usda) {
    PXR_NS::SdfLayerRefPtr layer = PXR_NS::SdfLayer::CreateAnonymous(".usda");
    EXPECT_TRUE(layer->ImportFromString(usda)) << usda;
    return PXR_NS::UsdStage::Open(layer);
}

// The messages of the errors posted since it was made (coding and runtime
// errors alike), each once; they are cleared so that they do not reach
// the test's output as failures of their own.
class ErrorMessages {
public:
    std::vector<std::string> Take() {
        std::vector<std::string> messages;
        for (auto it = mark.GetBegin(); it != mark.GetEnd(); ++it) messages.push_back(it->GetCommentary());
        mark.Clear();
        return messages;
    }

private:
    PXR_NS::TfErrorMark mark;
};

inline usd::HydraClientOptions SessionOptions(usd::Population population, const std::string &plugin,
                                              const PXR_NS::HdRenderSettingsMap &settings) {
    usd::HydraClientOptions options;
    options.population = population;
    options.rendererPlugin = plugin;
    options.settings = settings;
    options.pluginFolders = {HdKsPluginInfoFolder()};
    return options;
}

// Tests instantiated for each of UsdImaging's two paths, sharing one
// environment per program.
class HydraPopulationTest : public ::testing::TestWithParam<usd::Population> {
protected:
    static void SetUpTestSuite() { environment = new HydraEnvironment(); }
    static void TearDownTestSuite() {
        delete environment;
        environment = nullptr;
    }
    static inline HydraEnvironment *environment = nullptr;
};

// The name of a test instantiated for each of UsdImaging's two paths.
inline std::string PopulationName(const ::testing::TestParamInfo<usd::Population> &info) {
    return info.param == usd::Population::SceneIndices ? "SceneIndices" : "UsdImagingDelegate";
}

class HydraSession {
public:
    explicit HydraSession(PXR_NS::UsdStageRefPtr stage, usd::Population population = usd::Population::LegacyDelegate,
                          const std::string &plugin = "HdKsCPUPlugin", const PXR_NS::HdRenderSettingsMap &settings = {})
        : client(std::move(stage), SessionOptions(population, plugin, settings)) {
        EXPECT_TRUE(client.Valid()) << client.Error();
        // Its renders repeat: a seed of the running test's own (NextTestSeed);
        // a test may set another through Core().
        if (client.Valid())
            Core().GetRenderSettingInterface().setInt("seed", static_cast<int>(NextTestSeed()));
    }
    explicit HydraSession(const std::string &usda, usd::Population population = usd::Population::LegacyDelegate)
        : HydraSession(StageFromText(usda), population) {}

    HdKsRenderDelegate &Delegate() const { return *static_cast<HdKsRenderDelegate *>(client.Delegate()); }
    RenderCore &Core() const { return *Delegate().GetRenderCore(); }
    Scene &CoreScene() const { return *Core().GetScene(); }
    HdKsRenderThread &Thread() const { return *Delegate().GetRenderThread(); }
    HdKsRenderState &State() const { return Delegate().State(); }
    PXR_NS::UsdStageRefPtr Stage() const { return client.Stage(); }
    PXR_NS::HdRenderIndex &Index() const { return client.Index(); }
    PXR_NS::HdChangeTracker &Tracker() const { return client.Index().GetChangeTracker(); }

    void Setting(const char *key, const PXR_NS::VtValue &value) {
        Delegate().SetRenderSetting(PXR_NS::TfToken(key), value);
    }
    // The prim Hydra made for the path, as the delegate's class.
    template <class Prim>
    Prim *Rprim(const std::string &path) const {
        return dynamic_cast<Prim *>(client.Index().GetRprim(PXR_NS::SdfPath(path)));
    }
    template <class Prim>
    Prim *Sprim(const PXR_NS::TfToken &type, const std::string &path) const {
        return dynamic_cast<Prim *>(client.Index().GetSprim(type, PXR_NS::SdfPath(path)));
    }

    // Stage edits and a sync of what they made dirty, without rendering.
    void Sync() { client.Sync(); }
    // The render of the AOV at `width` x `height` through the stage's first
    // camera (or `camera`), once the render pass converged; in the
    // buffer's order (row 0 at the film's lower edge).
    std::vector<compute::float4> Render(uint32_t width, uint32_t height, const std::string &aov = "color",
                                        const std::string &camera = {}) {
        PXR_NS::HdRenderBuffer &buffer = Prepare(width, height, aov, camera);
        EXPECT_TRUE(client.RenderToConvergence()) << "the render pass did not converge";
        return Pixels(buffer);
    }
    // The camera, film size and buffer of such a render, none executed yet.
    PXR_NS::HdRenderBuffer &Prepare(uint32_t width, uint32_t height, const std::string &aov = "color",
                                    const std::string &camera = {}) {
        client.SetCamera(camera.empty() ? usd::HydraClient::FirstCamera(client.Stage()) : PXR_NS::SdfPath(camera));
        client.SetFilmSize(width, height);
        return *client.AddAov(PXR_NS::TfToken(aov));
    }
    static std::vector<compute::float4> Pixels(PXR_NS::HdRenderBuffer &buffer) {
        std::vector<compute::float4> pixels;
        for (const PXR_NS::GfVec4f &p : usd::HydraClient::ReadPixels(buffer)) pixels.push_back({p[0], p[1], p[2], p[3]});
        return pixels;
    }

    usd::HydraClient client;
};

// The delegate's settings for a session's renders: a box filter, `samples`
// a pixel (a power of two), divided under the sanitizers.
inline void UseRenderSettings(HydraSession &session, int samples) {
    session.Setting("filterType", PXR_NS::VtValue(0));
    session.Setting("sampleCount", PXR_NS::VtValue(static_cast<int>(std::log2(DividedSamples(samples)))));
}

} // namespace orvane::test
