#include "UsdRenderJob.h"

#include "HydraClient.h"
#include "Progress.h"

#include "HdKsPluginInfo.h"
#include "HdKsRenderDelegate.h"
#include "HdKsRenderThread.h"

#include "Internal/RenderSettings.h"
#include "RenderCore/RenderCore.h"

#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usdGeom/camera.h>

#include <chrono>
#include <ostream>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::examples {

namespace {

const char *const kProgram = "orvane-usd";
// The renderer plug-in on the CPU device.
const char *const kRendererPlugin = "HdKsCPUPlugin";

// Every error USD posted since the mark, in one line each.
std::string UsdErrors(TfErrorMark &mark) {
    std::string text;
    for (auto it = mark.GetBegin(); it != mark.GetEnd(); ++it) text += "\n  " + it->GetCommentary();
    mark.Clear();
    return text;
}

UsdStageRefPtr OpenStage(const std::string &path) {
    TfErrorMark mark;
    UsdStageRefPtr stage = UsdStage::Open(path);
    if (!stage) throw RenderError("USD cannot open the stage \"" + path + "\"" + UsdErrors(mark));
    mark.Clear();
    return stage;
}

SdfPath RenderCamera(const UsdStageRefPtr &stage, const std::string &named) {
    if (named.empty()) {
        const SdfPath first = usd::HydraClient::FirstCamera(stage);
        if (first.IsEmpty()) throw RenderError("the stage holds no camera");
        return first;
    }
    const SdfPath path(named);
    const UsdPrim prim = stage->GetPrimAtPath(path);
    if (!prim) throw RenderError("the stage has no prim " + named);
    if (!prim.IsA<UsdGeomCamera>()) throw RenderError(named + " is not a camera");
    return path;
}

// The time rendered: the start of the stage's frame range, else its
// earliest samples.
UsdTimeCode RenderTime(const UsdStageRefPtr &stage) {
    return stage->HasAuthoredTimeCodeRange() ? UsdTimeCode(stage->GetStartTimeCode()) : UsdTimeCode::EarliestTime();
}

// The film's rows run bottom-up; the PNG is written top row first.
std::vector<compute::float4> TopRowFirst(const std::vector<compute::float4> &pixels, uint32_t width, uint32_t height) {
    std::vector<compute::float4> flipped(pixels.size());
    for (uint32_t y = 0; y < height; ++y)
        std::copy_n(pixels.begin() + long(y) * width, width, flipped.begin() + long(height - 1 - y) * width);
    return flipped;
}

} // namespace

UsdRenderOptions ParseUsdRenderOptions(int argc, const char *const *argv) {
    UsdRenderOptions options;
    std::vector<const char *> rest{argc > 0 ? argv[0] : kProgram};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--camera" || arg.rfind("--camera=", 0) == 0) {
            std::string value;
            if (arg == "--camera") {
                if (i + 1 >= argc) throw UsageError("--camera needs a value");
                value = argv[++i];
            } else {
                value = arg.substr(9);
            }
            if (value.empty() || value[0] != '/' || !SdfPath::IsValidPathString(value))
                throw UsageError("--camera expects the absolute path of a camera prim, not \"" + value + "\"");
            options.camera = value;
            continue;
        }
        rest.push_back(argv[i]);
    }
    options.render = ParseRenderOptions(int(rest.size()), rest.data());
    return options;
}

std::string UsdRenderUsage() {
    RenderUsageHost host;
    host.program = kProgram;
    host.scene = "<stage.usd|.usda|.usdc>";
    host.synopsis = " [--camera PATH]";
    host.options = "  --camera PATH   the camera prim rendered through (default: the stage's first camera)\n";
    return RenderUsage(host);
}

RenderOutcome RunUsdRender(const UsdRenderOptions &usdOptions, std::ostream &out, std::ostream &err, bool terminal) {
    const RenderOptions &options = usdOptions.render;
    const bool quiet = options.verbosity == RenderOptions::Verbosity::Quiet;
    RenderCore::SetLogLevel(LogLevel(options.verbosity));
    CheckSceneFile(options.scenePath);
    const std::string prefix = OutputPrefix(options);
    CheckOutputPrefix(prefix);
    {
        RenderSettings scratch; // settings files are checked before the device starts
        ApplySettings(options, scratch);
    }
    const UsdStageRefPtr stage = OpenStage(options.scenePath);
    const SdfPath camera = RenderCamera(stage, usdOptions.camera);
    const ThreadLimit threads{options.threads};

    usd::HydraClientOptions clientOptions;
    clientOptions.rendererPlugin = kRendererPlugin;
    clientOptions.population = usd::Population::LegacyDelegate;
    clientOptions.pluginFolders = {HdKsPluginInfoFolder()};
    clientOptions.time = RenderTime(stage);
    clientOptions.settings[TfToken("integrator")] = VtValue(options.integrator);
    usd::HydraClient client(stage, clientOptions);
    if (!client.Valid()) throw RenderError(client.Error());
    auto *delegate = dynamic_cast<HdKsRenderDelegate *>(client.Delegate());
    if (!delegate) throw RenderError(std::string("the renderer plug-in ") + kRendererPlugin + " is not the renderer's");
    RenderCore &core = *delegate->GetRenderCore();
    if (!core.GetIntegrator())
        throw RenderError("the integrator of type " + std::to_string(options.integrator) +
                          " is not available in this build");
    RenderSettings &settings = core.GetRenderSettingInterface();
    ApplySettings(options, settings);
    if (options.depth) settings.depth = *options.depth;
    delegate->GetRenderThread()->targetSampleCount = options.samples;

    client.SetCamera(camera);
    client.SetFilmSize(options.width, options.height);
    client.AddAov(TfToken("color"));
    for (const std::string &aov : options.aovs) client.AddAov(TfToken(aov));

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    ProgressReporter progress{err, terminal, quiet, options.samples, double(options.width) * options.height};
    progress.Update(0, 0.0);
    uint32_t shown = 0;
    client.RenderToConvergence(UINT32_MAX, 20, [&] {
        const uint32_t done = std::min(core.AccumulatedSamples(), options.samples);
        if (done == shown) return;
        shown = done;
        progress.Update(done, std::chrono::duration<double>(Clock::now() - start).count());
    });
    // The render thread has ended; nothing samples while the files are made.
    delegate->Pause();
    progress.Finish(core.AccumulatedSamples(), std::chrono::duration<double>(Clock::now() - start).count());
    CheckMissingAssets(core, options);
    WarnMissingAssets(core, options, kProgram, err);
    if (core.AccumulatedSamples() < options.samples)
        throw RenderError("the render stopped after " + std::to_string(core.AccumulatedSamples()) + " of " +
                          std::to_string(options.samples) + " samples (see the log above)");

    uint32_t w = 0, h = 0;
    if (!core.GetAOVResolution("beauty", w, h)) throw RenderError("the render core has no beauty AOV");
    std::vector<compute::float4> beauty(size_t{w} * h);
    if (!core.DownloadPixels(beauty.data(), "beauty")) throw RenderError("downloading the beauty failed");
    return WriteRenderOutputs(core, prefix, TopRowFirst(beauty, w, h), true, quiet, kProgram, out, err);
}

int UsdRenderMain(int argc, const char *const *argv, std::ostream &out, std::ostream &err, bool terminal) {
    UsdRenderOptions options;
    try {
        options = ParseUsdRenderOptions(argc, argv);
    } catch (const UsageError &e) {
        err << kProgram << ": " << e.what() << "\n" << UsdRenderUsage();
        return 2;
    }
    if (options.render.help) {
        out << UsdRenderUsage();
        return 0;
    }
    try {
        RunUsdRender(options, out, err, terminal);
    } catch (const std::exception &e) {
        err << kProgram << ": " << e.what() << std::endl;
        return 1;
    }
    return 0;
}

} // namespace orvane::examples
