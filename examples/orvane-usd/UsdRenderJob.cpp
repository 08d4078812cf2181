#include "UsdRenderJob.h"

#include "DetachedWork.h"
#include "HydraClient.h"
#include "Progress.h"
#include "StageChecks.h"
#include "StageFraming.h"
#include "UntranslatedAttributes.h"

#include "HdKsPluginInfo.h"
#include "HdKsRenderDelegate.h"
#include "HdKsRenderPass.h"
#include "HdKsRenderSettings.h"
#include "HdKsRenderState.h"
#include "HdKsRenderThread.h"
#include "HdKsTokens.h"

#include "Internal/AOVRequests.h"
#include "Internal/RenderSettings.h"
#include "RenderCore/RenderCore.h"

#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usdGeom/camera.h>
#include <pxr/usd/usdGeom/imageable.h>
#include <pxr/usd/usdGeom/metrics.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdLux/lightAPI.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <stdexcept>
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

// A frame to render: its stage time and the prefix of its files.
struct Frame {
    UsdTimeCode time;
    std::string prefix;
    double number = 0.0; // the frame number, for messages; unused without frames
};

// The time rendered without --frame or --frames: the start of the stage's
// frame range, else its earliest samples.
UsdTimeCode DefaultTime(const UsdStageRefPtr &stage) {
    return stage->HasAuthoredTimeCodeRange() ? UsdTimeCode(stage->GetStartTimeCode()) : UsdTimeCode::EarliestTime();
}

std::vector<Frame> FramesToRender(const UsdStageRefPtr &stage, const FrameSpec &spec, const std::string &prefix) {
    if (spec.timeCodes.empty()) return {Frame{DefaultTime(stage), prefix}};
    std::vector<Frame> frames;
    for (const double timeCode : spec.timeCodes)
        frames.push_back(Frame{UsdTimeCode(timeCode), FramePrefix(prefix, timeCode, spec.decimals), timeCode});
    return frames;
}

// The core's frame time ("time", in seconds) of a stage time; 0 for the
// earliest samples of a stage without a frame range.
float FrameSeconds(const UsdStageRefPtr &stage, UsdTimeCode time) {
    const double perSecond = stage->GetTimeCodesPerSecond();
    if (!time.IsNumeric() || !(perSecond > 0.0)) return 0.0f;
    return float(time.GetValue() / perSecond);
}

// The camera named, the stage's first, or one defined in the session layer
// that frames the stage's bound at every frame's time.
SdfPath RenderCamera(const UsdStageRefPtr &stage, const std::string &named, const std::vector<Frame> &frames,
                     double aspect, bool quiet, std::ostream &err) {
    if (named.empty()) {
        const SdfPath first = usd::HydraClient::FirstCamera(stage);
        if (!first.IsEmpty()) return first;
        std::vector<UsdTimeCode> times;
        for (const Frame &frame : frames) times.push_back(frame.time);
        std::string unframed;
        const SdfPath framing = usd::DefineFramingCamera(stage, times, aspect, &unframed);
        if (framing.IsEmpty())
            throw RenderError("the stage holds no camera, and nothing to frame with one: " + unframed);
        if (!quiet)
            err << kProgram << ": warning: the stage holds no camera; rendering through one that frames its bound, "
                << (UsdGeomGetStageUpAxis(stage) == UsdGeomTokens->z ? "looking along +Y (the stage is Z-up)"
                                                                     : "looking along -Z (the stage is Y-up)")
                << std::endl;
        return framing;
    }
    const SdfPath path(named);
    const UsdPrim prim = stage->GetPrimAtPath(path);
    if (!prim) throw RenderError("the stage has no prim " + named);
    if (!prim.IsA<UsdGeomCamera>()) throw RenderError(named + " is not a camera");
    return path;
}

// Whether a light of the stage is visible at the time: a prim with UsdLux's
// light API (every UsdLux light, mesh lights included) or Karma's sky dome,
// instanced ones too.
bool HasVisibleLight(const UsdStageRefPtr &stage, UsdTimeCode time) {
    for (const UsdPrim &prim : stage->Traverse(UsdTraverseInstanceProxies())) {
        if (!prim.HasAPI<UsdLuxLightAPI>() && prim.GetTypeName() != HdKsTokens().karmaSkyDomeLight) continue;
        const UsdGeomImageable imageable(prim);
        if (!imageable || imageable.ComputeVisibility(time) != UsdGeomTokens->invisible) return true;
    }
    return false;
}

// Why a stage rendered nothing: it held neither geometry nor a light that
// camera rays see (a stage of a visible dome alone renders the dome), or the
// renderer refused every mesh, curve and point set of it (each named, the
// first ten).
std::string EmptyStageMessage(const std::vector<std::string> &refused) {
    if (refused.empty()) return "the stage holds no visible mesh, curves or points to render";
    std::string names;
    const size_t shown = std::min<size_t>(refused.size(), 10u);
    for (size_t i = 0; i < shown; ++i) names += (i ? ", " : "") + refused[i];
    if (refused.size() > shown) names += " and " + std::to_string(refused.size() - shown) + " more";
    return "the stage holds no geometry the renderer can render: it refused " + names + " (see why above)";
}

// The render setting whose value the host sets itself; refused from the
// command line and from settings files alike.
constexpr const char *kHostOwnedSetting = "time";
const char *const kHostOwnedReason =
    "orvane-usd sets the frame time from the stage time it renders; choose that with --frame N or --frames A:B";

// The Hydra value of a --set assignment ("key=value") of one of the
// delegate's own settings; nothing for another key (the core's settings
// check those). Throws UsageError for a value the delegate refuses.
std::optional<VtValue> DelegateSetting(const std::string &assignment) {
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) return std::nullopt;
    try {
        return HdKsSettingReading::DelegateSettingFromText(assignment.substr(0, eq), assignment.substr(eq + 1));
    } catch (const std::invalid_argument &e) {
        throw UsageError(std::string("--set: ") + e.what());
    }
}

// Takes the value of an option given as "--name VALUE" or "--name=VALUE";
// false when argv[i] is not that option.
bool OptionValue(int argc, const char *const *argv, int &i, const std::string &name, std::string &value) {
    const std::string arg = argv[i];
    if (arg == name) {
        if (i + 1 >= argc) throw UsageError(name + " needs a value");
        value = argv[++i];
        return true;
    }
    if (arg.rfind(name + "=", 0) != 0) return false;
    value = arg.substr(name.size() + 1);
    return true;
}

// Hydra's names of the renderer's AOVs, which the delegate's render pass
// maps (HdKsRenderPass.h).
std::vector<std::string> HydraAovNames() {
    std::vector<std::string> names;
    for (const auto &[hydra, core] : HdKsRenderPass::HydraAovNames()) names.push_back(hydra);
    return names;
}

} // namespace

void CheckUsdAovs(const std::vector<std::string> &aovs, const UsdStageRefPtr &stage) {
    try {
        CheckAOVRequests(aovs, usd::CustomAovNames(stage), HydraAovNames());
    } catch (const AOVRequestError &e) {
        throw UsageError(std::string("--aovs: ") + e.what());
    }
}

UsdRenderOptions ParseUsdRenderOptions(int argc, const char *const *argv) {
    UsdRenderOptions options;
    std::vector<const char *> rest{argc > 0 ? argv[0] : kProgram};
    const char *framesGiven = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string value;
        if (OptionValue(argc, argv, i, "--camera", value)) {
            if (value.empty() || value[0] != '/' || !SdfPath::IsValidPathString(value))
                throw UsageError("--camera expects the absolute path of a camera prim, not \"" + value + "\"");
            options.camera = value;
            continue;
        }
        // The delegate's own settings ("--set subdivisionLevel=N") are its,
        // not the core's.
        const std::string arg = argv[i];
        if (arg == "--set" || arg.rfind("--set=", 0) == 0) {
            const bool separate = arg == "--set";
            const std::string assignment = separate ? (i + 1 < argc ? argv[i + 1] : "") : arg.substr(6);
            if (DelegateSetting(assignment)) {
                const size_t eq = assignment.find('=');
                options.delegateSettings.push_back({{}, assignment.substr(0, eq), assignment.substr(eq + 1)});
                if (separate) ++i;
                continue;
            }
        }
        if (OptionValue(argc, argv, i, "--usd-imaging", value)) {
            if (value == "scene-indices") options.population = usd::Population::SceneIndices;
            else if (value == "legacy") options.population = usd::Population::LegacyDelegate;
            else throw UsageError("--usd-imaging expects scene-indices or legacy, not \"" + value + "\"");
            continue;
        }
        const bool range = OptionValue(argc, argv, i, "--frames", value);
        if (range || OptionValue(argc, argv, i, "--frame", value)) {
            const char *option = range ? "--frames" : "--frame";
            if (framesGiven)
                throw UsageError(std::string(framesGiven) == option ? std::string(option) + " is given twice"
                                                                    : "--frame and --frames exclude each other");
            framesGiven = option;
            options.frames = ParseFrameSpec(option, value, range);
            continue;
        }
        rest.push_back(argv[i]);
    }
    options.render = ParseRenderOptions(int(rest.size()), rest.data(), /*hostChecksAovs=*/true);
    for (const RenderOptions::Setting &setting : options.render.settings)
        if (setting.file.empty() && setting.key == kHostOwnedSetting)
            throw UsageError(std::string("--set ") + kHostOwnedSetting + ": " + kHostOwnedReason);
    return options;
}

std::string UsdRenderUsage() {
    RenderUsageHost host;
    host.program = kProgram;
    host.scene = "<stage.usd|.usda|.usdc>";
    host.synopsis = " [--camera PATH] [--frame N | --frames A:B[xS]] [--usd-imaging scene-indices|legacy]";
    host.options =
        "  --camera PATH   the camera prim rendered through (default: the stage's first camera; a stage\n"
        "                  without one is framed from its bound by a camera looking down its up axis' front)\n"
        "  --frame N       renders stage time code N to prefix.NNNN.exr and prefix.NNNN.png\n"
        "  --frames A:B[xS] renders time codes A, A+S, ... up to B (S default 1), each to its own files,\n"
        "                  prefix.0101.exr for frame 101 (default: the stage's start time code, to prefix.exr)\n"
        "  (the render setting \"time\" is the stage time rendered, in seconds, and cannot be set)\n"
        "  --usd-imaging scene-indices|legacy\n"
        "                  how UsdImaging hands the stage to the renderer: its scene indices (default),\n"
        "                  or its legacy scene delegate, which resolves neither the binding strength of\n"
        "                  instanced prims' materials nor a material's networks past its first\n"
        "  --set subdivisionLevel=N\n"
        "                  refinement of the stage's subdivision meshes, 0 (their control cages) to 15\n"
        "                  (default 2)\n";
    host.aovs = "  and the custom AOVs of the stage's materials (the aov inputs of their orv:aovs shaders);\n"
                "  and Hydra's names of the AOVs above:\n ";
    size_t column = 1;
    for (const auto &[hydra, core] : HdKsRenderPass::HydraAovNames()) {
        const std::string entry = " " + hydra + " (" + core + ")";
        if (column + entry.size() > 96) host.aovs += "\n ", column = 1;
        host.aovs += entry;
        column += entry.size();
    }
    host.aovs += "\n";
    return RenderUsage(host);
}

std::vector<RenderOutcome> RunUsdRender(const UsdRenderOptions &usdOptions, std::ostream &out, std::ostream &err,
                                        bool terminal) {
    const RenderOptions &options = usdOptions.render;
    const bool quiet = options.verbosity == RenderOptions::Verbosity::Quiet;
    RenderCore::SetLogLevel(LogLevel(options.verbosity));
    CheckSceneFile(options.scenePath);
    // From here on, USD's work (the stage's composition among it) keeps to
    // the cap as well.
    const ThreadLimit threads{options.threads};
    const std::string prefix = OutputPrefix(options);
    CheckOutputPrefix(prefix);
    {
        RenderSettings scratch; // settings files are checked before the device starts
        ApplySettings(options, scratch);
        if (!scratch.kindOf(kHostOwnedSetting).empty())
            throw UsageError(std::string("a settings file sets \"") + kHostOwnedSetting + "\": " + kHostOwnedReason);
    }
    const UsdStageRefPtr stage = OpenStage(options.scenePath);
    CheckUsdAovs(options.aovs, stage);
    const std::vector<Frame> frames = FramesToRender(stage, usdOptions.frames, prefix);
    for (const Frame &frame : frames) {
        CheckOutputPrefix(frame.prefix);
        const std::string problem = usd::UsdImagingCannotTake(stage, frame.time, usdOptions.population);
        if (!problem.empty()) throw RenderError("UsdImaging cannot render the stage: " + problem);
    }
    std::vector<UsdTimeCode> times;
    for (const Frame &frame : frames) times.push_back(frame.time);
    for (const std::string &warning : usd::LeaveOutBlendShapesThatCannotApply(stage, times))
        if (!quiet) err << kProgram << ": warning: " << warning << std::endl;
    // Once for the run, whatever the frames: what the stage authors that
    // the renderer does not translate.
    if (!quiet)
        for (const usd::UntranslatedUse &use : usd::FindUntranslatedAttributes(stage, usdOptions.population))
            err << kProgram << ": warning: " << usd::UntranslatedWarning(use) << std::endl;
    const SdfPath camera =
        RenderCamera(stage, usdOptions.camera, frames, double(options.width) / options.height, quiet, err);
    if (!quiet && !HasVisibleLight(stage, frames.front().time))
        err << kProgram << ": warning: the stage holds no light; the picture is black unless a surface emits"
            << std::endl;

    usd::HydraClientOptions clientOptions;
    clientOptions.rendererPlugin = kRendererPlugin;
    clientOptions.population = usdOptions.population;
    clientOptions.pluginFolders = {HdKsPluginInfoFolder()};
    clientOptions.time = frames.front().time;
    for (const RenderOptions::Setting &s : usdOptions.delegateSettings)
        clientOptions.settings[TfToken(s.key)] = *DelegateSetting(s.key + "=" + s.value);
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
    WarnUnappliedPostProcessing(settings, kProgram, err, quiet);
    delegate->GetRenderThread()->targetSampleCount = options.samples;

    client.SetCamera(camera);
    client.SetFilmSize(options.width, options.height);
    client.AddAov(TfToken("color"));
    for (const std::string &aov : options.aovs) client.AddAov(TfToken(aov));

    std::vector<RenderOutcome> outcomes;
    for (size_t f = 0; f < frames.size(); ++f) {
        const Frame &frame = frames[f];
        const std::string number = FrameNumberText(frame.number, usdOptions.frames.decimals);
        if (!quiet && !usdOptions.frames.timeCodes.empty())
            err << kProgram << ": frame " << number << " (" << f + 1 << " of " << frames.size() << ")" << std::endl;
        // The render thread has ended (the last frame's Pause, or no frame
        // yet): the settings may change. A new frame starts a new
        // accumulation even where nothing of the stage moves, since the
        // frame time the shaders read has changed.
        settings.setFloat(kHostOwnedSetting, FrameSeconds(stage, frame.time));
        if (f > 0) {
            HdKsSceneLock lock(delegate->State());
            delegate->State().Raise(HdKsRenderState::DirtyCamera);
        }
        client.SetTime(frame.time);

        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        ProgressReporter progress{err, kProgram, terminal, quiet, options.samples,
                                  double(options.width) * options.height};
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
        // A camera that takes no picture has kept the render from starting.
        const std::string atFrame = usdOptions.frames.timeCodes.empty() ? std::string() : " at frame " + number;
        if (const std::string refusal = delegate->GetRenderThread()->CameraRefusal(); !refusal.empty()) {
            progress.Abandon();
            throw RenderError(refusal + atFrame);
        }
        progress.Finish(core.AccumulatedSamples(), std::chrono::duration<double>(Clock::now() - start).count());
        // What the build left out fails the render (unless --accept-partial)
        // before an empty picture would say less.
        CheckMissingAssets(core, options);
        WarnMissingAssets(core, options, kProgram, err);
        if (delegate->GetRenderThread()->ShowsEmptyScene())
            throw RenderError(EmptyStageMessage(delegate->GetRenderThread()->RefusedGeometry()) + atFrame);
        if (core.AccumulatedSamples() < options.samples)
            throw RenderError("the render stopped after " + std::to_string(core.AccumulatedSamples()) + " of " +
                              std::to_string(options.samples) + " samples (see the log above)");

        // The film's rows run bottom-up; the files are written top row first.
        outcomes.push_back(WriteRenderOutputs(core, frame.prefix, true, quiet, kProgram, out, err));
    }
    return outcomes;
}

int UsdRenderMain(int argc, const char *const *argv, std::ostream &out, std::ostream &err, bool terminal) {
    int status = 0;
    UsdRenderOptions options;
    try {
        options = ParseUsdRenderOptions(argc, argv);
        if (options.render.help) out << UsdRenderUsage();
    } catch (const UsageError &e) {
        err << kProgram << ": " << e.what() << "\n" << UsdRenderUsage();
        status = 2;
    }
    if (status == 0 && !options.render.help) {
        try {
            // Every object of the run (stage, render index, delegate) is
            // gone when this returns, also when it throws.
            RunUsdRender(options, out, err, terminal);
        } catch (const UsageError &e) {
            err << kProgram << ": " << e.what() << std::endl;
            status = 2;
        } catch (const std::exception &e) {
            err << kProgram << ": " << e.what() << std::endl;
            status = 1;
        }
    }
    usd::WaitForDetachedWork();
    return status;
}

} // namespace orvane::examples
