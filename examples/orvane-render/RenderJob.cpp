/*
 * Renders a scene file to an EXR and a PNG and turns failures into messages and exit codes.
 * RenderMain parses the arguments and calls RunRender, which has PrepareRender check paths and
 * settings, start the device, load the scene and build it, then samples in timed steps and hands
 * the core to WriteRenderOutputs. Failures travel as exceptions: UsageError becomes exit code 2,
 * other standard exceptions become 1. The order inside PrepareRender matters, as cheap checks come
 * before the device starts, and settings, camera and AOVs are in place before the rebuild.
 */
#include "RenderJob.h"

#include "OutputFiles.h"
#include "Progress.h"
#include "Internal/RenderSettingNames.h"
#include "Internal/RenderSettings.h"
#include "RenderCore/RenderCore.h"
#include "Scene/Camera.h"
#include "Scene/Files/DataStream.h"
#include "Scene/Scene.h"
#include "Scene/Files/SceneDescription.h"
#include "Scene/Files/SceneFormatError.h"

#include <orvane/compute/Tasks.h>

#include <pixkit/Exr.h>
#include <pixkit/Image.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iomanip>
#include <memory>
#include <ostream>
#include <vector>

namespace orvane::examples {

namespace {

namespace fs = std::filesystem;

const char *IntegratorName(int type) {
    switch (type) {
    case INTEGRATOR_WAVEFRONT: return "wavefront";
    case INTEGRATOR_SEPARABLE: return "separable photon-mapping";
    case INTEGRATOR_GI_CACHING: return "GI-caching";
    default: return "mega-kernel";
    }
}

} // namespace

void CheckSceneFile(const std::string &path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) throw RenderError("scene file not found: \"" + path + "\"");
    if (!fs::is_regular_file(status)) throw RenderError("the scene path is not a file: \"" + path + "\"");
}

void CheckOutputPrefix(const std::string &prefix) {
    const fs::path path{prefix};
    const std::string name = path.filename().string();
    // "renders/" has an empty last component, which would leave ".exr" as the whole file name;
    // "renders/shot" splits into the folder "renders" and the name "shot".
    if (name.empty() || name == "." || name == "..")
        throw RenderError("the output prefix \"" + prefix + "\" names a folder, not a file name");
    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        // Where the path stops being one of folders: the folder itself, or
        // the nearest part of it that is there.
        fs::path there = folder;
        // For the folder "a/b/c" where "a/b" is a plain file, the walk goes from "a/b/c" to "a/b"
        // and stops there, so the message can name it. It also ends at the first part of a
        // relative path, which has no parent, and at a root, which is its own parent.
        while (!fs::exists(there, ec) && there.has_parent_path() && there.parent_path() != there)
            there = there.parent_path();
        if (fs::exists(there, ec) && !fs::is_directory(there, ec))
            throw RenderError(there == folder ? "the output folder is not a folder: \"" + folder.string() + "\""
                                              : "the output folder does not exist: \"" + folder.string() +
                                                    "\" (\"" + there.string() + "\" is not a folder)");
        throw RenderError("the output folder does not exist: \"" + folder.string() + "\"");
    }
    // Creating and renaming a file in a folder needs both write and search permission on the
    // folder itself, so both are asked for before any rendering.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw RenderError("the output folder is not writable: \"" + folder.string() + "\"");
    // These extensions must match the ones WriteRenderOutputs appends to the prefix.
    for (const char *extension : {".exr", ".png"}) {
        const std::string output = prefix + extension;
        if (fs::is_directory(output, ec)) throw RenderError("cannot write \"" + output + "\": it is a folder");
    }
}

namespace {

// ": a, b" for a list of asset names.
std::string ListedAssets(const std::vector<std::string> &names) {
    std::string list;
    for (const std::string &n : names) list += (list.empty() ? ": " : ", ") + n;
    return list;
}

// Both handlers turn a failure into a RenderError that names the file, one for content that breaks
// the format and one for other standard exceptions. The camera test stays outside the try block,
// or its own RenderError would be caught and reworded as a reading failure.
void LoadScene(Scene &scene, const std::string &path) {
    try {
        auto stream = std::make_shared<FileDataStream>(path, std::ios::in | std::ios::binary);
        FillSceneContent(&scene, stream);
    } catch (const SceneFormatError &e) {
        throw RenderError("the scene file \"" + path + "\" is malformed: " + e.what());
    } catch (const std::exception &e) {
        throw RenderError("cannot read the scene file \"" + path + "\": " + e.what());
    }
    // A scene of lights alone renders what camera rays see of them; whether
    // they see anything is known once the render is prepared.
    if (!scene.GetCamera("")) throw RenderError("the scene file \"" + path + "\" holds no camera");
}

// The camera models put pixel row y at film offset (y + 0.5) / height - 0.5
// along the camera's up axis, so with the scene camera's up the first row
// looks at the bottom of the view (the bottom-up order of the interactive
// hosts' image views). This host writes files whose first row is the top,
// so it hands the core the camera with its film y axis pointing down; the
// EXR and the PNG are then both upright and written in buffer order.
CameraParameters TopRowFirst(const CameraParameters &camera) {
    CameraParameters flipped = camera;
    for (compute::float3 &up : flipped.up) up = -up;
    return flipped;
}

// Runs the frame loop until total samples are taken, in steps meant to last about a second. The
// time per sample is unknown at first, so the first step is a single sample; if that takes 0.25 s,
// the next step asks for 4. An exception leaves the loop without the closing line, and RunRender
// then writes no files.
void Sample(RenderCore &core, uint32_t total, ProgressReporter &progress) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    uint32_t done = 0;
    double secondsPerSample = 0.0;
    progress.Update(0, 0.0);
    while (done < total) {
        const uint32_t step = NextSampleStep(done, total, secondsPerSample);
        const uint32_t before = core.AccumulatedSamples();
        core.Sample(step, total);
        // The accumulated count before and after the call tells whether the step took place.
        // Without this test done would advance regardless, and the loop would finish over missing
        // samples.
        if (core.AccumulatedSamples() != before + step)
            throw RenderError("the render core took no samples (see the log above)");
        done += step;
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        secondsPerSample = elapsed / done;
        progress.Update(done, elapsed);
    }
    progress.Finish(done, std::chrono::duration<double>(Clock::now() - start).count());
}

} // namespace

unsigned LogLevel(RenderOptions::Verbosity v) {
    switch (v) {
    case RenderOptions::Verbosity::Quiet: return 2;   // errors
    case RenderOptions::Verbosity::Verbose: return 4; // info
    case RenderOptions::Verbosity::Debug: return 6;   // trace: everything
    default: return 3;                                // warnings and errors
    }
}

// An entry with a file name is a settings file, one without is a single key and value; a later
// entry replaces what an earlier one set for the same key. RenderSettingError is turned into
// UsageError so that RenderMain ends with 2.
void ApplySettings(const RenderOptions &options, RenderSettings &settings) {
    try {
        for (const RenderOptions::Setting &s : options.settings) {
            if (!s.file.empty()) ApplyRenderSettingsFile(settings, s.file);
            else SetRenderSetting(settings, s.key, s.value);
        }
    } catch (const RenderSettingError &e) {
        throw UsageError(e.what());
    }
    // Looked at once all settings are in, so only the final dataFormat counts, whichever option
    // set it last.
    if (const std::string problem = HostSettingProblem(settings); !problem.empty()) throw UsageError(problem);
}

// Sets the limit first and reads it back, so the logged count is the one in force and not the one
// asked for. 0 stands for no request; on 8 processors, 16 takes the branch that says more was
// asked for than there is.
ThreadLimit::ThreadLimit(int threads) {
    compute::set_thread_limit(threads);
    const int used = compute::thread_limit(), processors = compute::processor_count();
    std::string line = std::to_string(used) + (used == 1 ? " worker thread" : " worker threads");
    if (threads == 0) line += ", one per processor the process may run on";
    else if (threads > processors)
        line += ": --threads " + std::to_string(threads) + " asks for more than the " + std::to_string(processors) +
                " processors the process may run on";
    else line += " (--threads " + std::to_string(threads) + ")";
    RenderCore::LogMessage(line);
}
// Goes back to 0, no request, and not to the limit that held before, so an object nested inside
// another would end the outer one's cap too.
ThreadLimit::~ThreadLimit() { compute::set_thread_limit(0); }

std::unique_ptr<RenderCore> PrepareRender(const RenderOptions &options) {
    RenderCore::SetLogLevel(LogLevel(options.verbosity));
    CheckSceneFile(options.scenePath);
    CheckOutputPrefix(OutputPrefix(options));
    {
        RenderSettings scratch; // settings files are checked before the device starts
        // The result is thrown away; the same options are applied again below to the core's own
        // settings, which exist only once the core does.
        ApplySettings(options, scratch);
    }

    RenderCore::Initialize("", kRenderBackend, -1);
    auto core = std::make_unique<RenderCore>(static_cast<INTEGRATOR_TYPE>(options.integrator));
    LoadScene(*core->GetScene(), options.scenePath);
    if (!core->GetIntegrator())
        throw RenderError(std::string("the ") + IntegratorName(options.integrator) + " integrator (type " +
                          std::to_string(options.integrator) + ") is not available in this build");

    RenderSettings &settings = core->GetRenderSettingInterface();
    ApplySettings(options, settings);
    // depth is optional, so --depth 0 counts as given. It comes after ApplySettings and so wins
    // over a depth from --set or a settings file.
    if (options.depth) settings.depth = *options.depth;
    // LoadScene has thrown already if the scene holds no camera, so the pointer can be followed
    // here.
    const CameraParameters camera = TopRowFirst(*core->GetScene()->GetCamera(""));
    if (!core->SetCamera(&camera)) throw RenderError("the scene's camera cannot be used (see the log above)");
    if (!core->SetAOVs(options.aovs)) throw RenderError("bad AOV list (see the log above)");
    try {
        if (!core->Resize(options.width, options.height))
            throw RenderError("the render size has no pixels (see the log above)");
    } catch (const RenderError &) {
        // The size error thrown just above is a std::exception too; without this rethrow the next
        // handler would relabel it as a bad AOV list.
        throw;
    } catch (const std::exception &e) {
        throw RenderError(std::string("bad AOV list: ") + e.what());
    }

    core->FullyRebuild();
    CheckMissingAssets(*core, options);
    // The first call prepares synchronously and answers false; the next one
    // answers true unless the preparation failed.
    bool ready = false;
    // A good preparation leaves the loop after the second call. The limit of three keeps a failing
    // one from being retried forever.
    for (int attempt = 0; attempt < 3 && !ready; ++attempt) ready = core->IsSamplingReady(true);
    if (!ready) throw RenderError("the integrator could not prepare the render (see the log above)");
    if (!core->HoldsDeviceGeometry() && !core->CameraSeesALight())
        throw RenderError("the scene file \"" + options.scenePath +
                          "\" holds nothing to render: no mesh, curves or points, and no light that camera rays see");
    return core;
}

void CheckMissingAssets(const RenderCore &core, const RenderOptions &options) {
    const std::vector<std::string> missing = core.MissingAssets();
    if (!missing.empty() && !options.acceptPartial)
        throw RenderError("building the scene on the device failed" + ListedAssets(missing) +
                          " (see the log above; --accept-partial renders without what was left out)");
}

void WarnMissingAssets(const RenderCore &core, const RenderOptions &options, const std::string &program,
                       std::ostream &err) {
    const std::vector<std::string> missing = core.MissingAssets();
    if (missing.empty() || options.verbosity == RenderOptions::Verbosity::Quiet) return;
    err << program << ": warning: rendering without what the scene's build left out" << ListedAssets(missing)
        << " (--accept-partial)" << std::endl;
}

RenderOutcome RunRender(const RenderOptions &options, std::ostream &out, std::ostream &err, bool terminal) {
    const bool quiet = options.verbosity == RenderOptions::Verbosity::Quiet;
    const std::string prefix = OutputPrefix(options);
    // Set before ThreadLimit is constructed, because its constructor logs a line that this level
    // has to filter.
    RenderCore::SetLogLevel(LogLevel(options.verbosity));
    // Declared before the core, so it is destroyed after it and the cap still holds while the core
    // is torn down.
    const ThreadLimit threads{options.threads};
    const std::unique_ptr<RenderCore> core = PrepareRender(options);
    WarnMissingAssets(*core, options, "orvane-render", err);
    WarnUnappliedPostProcessing(core->GetRenderSettingInterface(), "orvane-render", err, quiet);

    // The cast makes the pixel count a double product, which cannot wrap as a 32-bit one would at
    // 65536 x 65536.
    ProgressReporter progress{err, "orvane-render", terminal, quiet, options.samples, double(options.width) * options.height};
    Sample(*core, options.samples, progress);
    // The rows already run top first, since PrepareRender turned the camera with TopRowFirst,
    // hence false for filmRowsBottomUp.
    return WriteRenderOutputs(*core, prefix, false, quiet, "orvane-render", out, err);
}

void WarnUnappliedPostProcessing(const RenderSettings &settings, const std::string &program, std::ostream &err,
                                 bool quiet) {
    const PostProcessConfig &config = settings.postProcess;
    if (quiet || !config.upscale || config.denoise) return;
    err << program << ": warning: the render setting \"upscale\" doubles the denoised picture only; without "
        << "\"denoise\" it is left out, and the PNG has the render's size" << std::endl;
}

namespace {

// A picture taken out of a render core, its first row at the top.
struct Picture {
    std::vector<compute::float4> pixels;
    uint32_t width = 0, height = 0;
};

// The beauty as the EXR holds it, or (`postProcessed`) the post-process
// stack's image of it, of the size the stack makes.
Picture TakeBeauty(RenderCore &core, bool postProcessed, bool filmRowsBottomUp) {
    Picture picture;
    // Only the post-processed image may differ in size: with a scale of 2, a 512 x 512 render
    // needs a buffer of 1024 x 1024. The buffer has to be sized before the download fills it
    // through a raw pointer.
    const uint32_t scale = postProcessed ? core.GetRenderSettingInterface().postProcess.OutputScale() : 1u;
    picture.width = core.Width() * scale;
    picture.height = core.Height() * scale;
    picture.pixels.resize(size_t{picture.width} * picture.height);
    if (postProcessed ? !core.DownloadPostProcessedPixels(picture.pixels.data(), "beauty")
                      : !core.DownloadUnprocessedPixels(picture.pixels.data(), "beauty"))
        throw RenderError(std::string(postProcessed ? "post-processing" : "downloading") +
                          " the beauty failed (see the log above)");
    if (filmRowsBottomUp) picture.pixels = ReversedRows(picture.pixels, picture.width, picture.height);
    return picture;
}

void PrintMean(std::ostream &out, const std::string &what, const PixelMean &mean) {
    out << std::setprecision(6) << std::fixed << "mean pixel value (" << what << ", linear RGB): " << mean.rgb[0]
        << " " << mean.rgb[1] << " " << mean.rgb[2] << std::endl;
    out.unsetf(std::ios::floatfield);
}

// "a", "a and b", "a, b and c" of the names.
std::string Listed(const std::vector<std::string> &names) {
    std::string text;
    // Of three names the second gets ", " and the last " and ". The test for the first name comes
    // first, so a single name, which is also the last, gets no "and".
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

} // namespace

RenderOutcome WriteRenderOutputs(RenderCore &core, const std::string &prefix, bool filmRowsBottomUp, bool quiet,
                                 const std::string &program, std::ostream &out, std::ostream &err) {
    RenderOutcome outcome;
    outcome.samples = core.AccumulatedSamples();
    outcome.exrPath = prefix + ".exr";
    outcome.pngPath = prefix + ".png";
    // The EXR's beauty, for its mean, and the PNG's picture: that beauty, or
    // the stack's image of it when a stage of post-processing is on.
    const Picture beauty = TakeBeauty(core, false, filmRowsBottomUp);
    outcome.postProcessing = core.GetRenderSettingInterface().postProcess.Stages();
    const bool postProcessed = !outcome.postProcessing.empty();
    const Picture processed = postProcessed ? TakeBeauty(core, true, filmRowsBottomUp) : Picture{};
    const Picture &shown = postProcessed ? processed : beauty;

    // Full float everywhere unless the settings ask for 16 bits: the
    // beauty's mean should be readable back from the file, and a half would
    // round depths of scene-unit millimetres.
    // Both files under temporary names first: a failure of either, or an
    // interrupt, leaves neither behind.
    OutputFiles files;
    ExrExportConfig exr;
    // When the film rows run bottom-up the exporter is asked to put the top row first; the
    // pictures for the PNG and the means were reversed in TakeBeauty already.
    exr.topRowFirst = filmRowsBottomUp;
    std::vector<std::string> names;
    core.GetAOVNames(names);
    const int32_t pixelType =
        core.GetRenderSettingInterface().dataFormat == 16 ? image::EXR_PIXEL_HALF : image::EXR_PIXEL_FLOAT;
    for (const std::string &name : names) exr.pixelTypes[name] = pixelType;
    // The exporter writes under the temporary name that Add returns, while the error names the
    // final path the user knows. Throwing here destroys files, whose destructor removes what was
    // written.
    if (!core.ExportExr(files.Add(outcome.exrPath), exr))
        throw RenderError("cannot write \"" + outcome.exrPath + "\"");

    image::RawImageData png;
    png.width = shown.width;
    png.height = shown.height;
    png.fileChannels = 3;
    png.pixels = ToneMap(shown.pixels);
    if (!image::SaveImage(files.Add(outcome.pngPath), png, 3, 1))
        throw RenderError("cannot write \"" + outcome.pngPath + "\"");
    std::string error;
    // Reached only with both files written; until here neither final name has been touched.
    if (!files.Commit(error)) throw RenderError(error);

    // The means are taken before the quiet return, so the caller gets a full outcome even when
    // nothing is printed.
    outcome.beautyMean = MeanPixelValue(beauty.pixels);
    if (postProcessed) outcome.postProcessedMean = MeanPixelValue(processed.pixels);
    if (quiet) return outcome;
    if (outcome.beautyMean.nonFinitePixels != 0)
        err << program << ": warning: " << outcome.beautyMean.nonFinitePixels << " beauty pixels are not finite"
            << std::endl;
    if (outcome.postProcessedMean.nonFinitePixels != 0)
        err << program << ": warning: " << outcome.postProcessedMean.nonFinitePixels
            << " pixels of the post-processed beauty are not finite" << std::endl;
    err << program << ": wrote " << outcome.exrPath << " and " << outcome.pngPath;
    if (shown.width != beauty.width || shown.height != beauty.height)
        err << " (the PNG " << shown.width << " x " << shown.height << ", upscaled from the EXR's " << beauty.width
            << " x " << beauty.height << ")";
    err << std::endl;
    PrintMean(out, "beauty", outcome.beautyMean);
    if (postProcessed)
        PrintMean(out, "PNG: beauty after " + Listed(outcome.postProcessing), outcome.postProcessedMean);
    return outcome;
}

// Two try blocks give two kinds of report: an error on the command line itself is followed by the
// usage text, while one found later, such as a bad settings file, prints its message alone. Both
// end with 2.
int RenderMain(int argc, const char *const *argv, std::ostream &out, std::ostream &err, bool terminal) {
    RenderOptions options;
    try {
        options = ParseRenderOptions(argc, argv);
    } catch (const UsageError &e) {
        err << "orvane-render: " << e.what() << "\n" << RenderUsage();
        return 2;
    }
    // Checked after parsing has succeeded, so --help next to a bad option still ends with 2.
    if (options.help) {
        out << RenderUsage();
        return 0;
    }
    try {
        RunRender(options, out, err, terminal);
    } catch (const UsageError &e) {
        err << "orvane-render: " << e.what() << std::endl;
        return 2;
    } catch (const std::exception &e) {
        err << "orvane-render: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}

} // namespace orvane::examples
