#pragma once
// One run of orvane-render: starts the CPU device, creates a render core with
// the chosen integrator, loads the scene file into its scene, builds it on
// the device, samples it in steps while printing progress, and writes
// <prefix>.exr (every AOV, one part each, as rendered) and <prefix>.png (the
// beauty, post-processed as the settings ask, tone-mapped). The mean pixel
// value of the EXR's beauty, and of the PNG's post-processed picture, go to
// `out`; progress and errors go to `err`.

#include "ImageOutput.h"
#include "RenderOptions.h"

#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane {
class RenderCore;
class RenderSettings;
}

namespace orvane::examples {

// A render that could not be done; the message says why.
class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RenderOutcome {
    std::string exrPath;
    std::string pngPath;
    PixelMean beautyMean; // of the EXR's beauty
    // The stages of post-processing the PNG's picture went through
    // (PostProcessConfig::Stages), none when it is the EXR's beauty, and the
    // picture's mean then.
    std::vector<std::string> postProcessing;
    PixelMean postProcessedMean;
    uint32_t samples = 0;
};

// The backend the host renders on.
inline constexpr const char *kRenderBackend = "cpu";

// ---- the parts of a run that a host of another scene format shares ----

// The levels of RenderCore::SetLogLevel for each verbosity.
unsigned LogLevel(RenderOptions::Verbosity verbosity);
// Throws RenderError unless the scene path names an existing file.
void CheckSceneFile(const std::string &path);
// Checked before anything is rendered, so a long render never ends in an
// image that cannot be saved: the prefix names a file (not a folder) in an
// existing, writable folder, and no output it makes is a folder. Throws
// RenderError.
void CheckOutputPrefix(const std::string &prefix);
// Applies the --set and --settings options in their order. Throws
// UsageError naming the file, line and setting of the first bad one (a
// settings file is named on the command line: its errors are the command
// line's), and for what the host cannot write (HostSettingProblem). Hosts
// apply them to fresh settings first, before the device starts.
void ApplySettings(const RenderOptions &options, RenderSettings &settings);

// Caps the worker threads for a run (at the processors the process may run
// on, whatever --threads asks) and lifts the cap when the run ends, so that a
// host running several renders in one process gets its own choice each time.
// The count used is an information line of the log (--verbose).
class ThreadLimit {
public:
    explicit ThreadLimit(int threads);
    ~ThreadLimit();
    ThreadLimit(const ThreadLimit &) = delete;
    ThreadLimit &operator=(const ThreadLimit &) = delete;
};

// What a render with these settings cannot apply of its post-processing,
// said once by `program` on `err` before it renders (nothing when quiet):
// "upscale" without "denoise".
void WarnUnappliedPostProcessing(const RenderSettings &settings, const std::string &program, std::ostream &err,
                                 bool quiet);

// Writes <prefix>.exr (every AOV of the core as rendered, without
// post-processing, full float; half with the setting "dataFormat" 16) and
// <prefix>.png (the beauty, through the post-process stack when a stage of
// PostProcessConfig::Stages is on, whatever the backend: then twice the EXR's size
// with "upscale"; tone-mapped), both or neither, and reports them as
// `program` does (the files on `err`; on `out` the mean of the EXR's beauty
// and, with post-processing, the mean of the PNG's picture on a line of its
// own; nothing when quiet). `filmRowsBottomUp`: the core's rows run bottom-up
// (its camera is a host's, not turned for files), so both files are written
// last row first.
// Throws RenderError when a picture cannot be taken out or a file cannot be
// written.
RenderOutcome WriteRenderOutputs(RenderCore &core, const std::string &prefix, bool filmRowsBottomUp, bool quiet,
                                 const std::string &program, std::ostream &out, std::ostream &err);

// What the device build of `core` left out (RenderCore::MissingAssets)
// fails the render, a RenderError naming it, unless --accept-partial was
// given.
void CheckMissingAssets(const RenderCore &core, const RenderOptions &options);
// With something left out (and --accept-partial, or CheckMissingAssets would
// have thrown), `program` warns on `err` that it renders without it; nothing
// when quiet.
void WarnMissingAssets(const RenderCore &core, const RenderOptions &options, const std::string &program,
                       std::ostream &err);

// Everything before the first sample: the checks, the render core with the
// scene loaded, the settings applied, the device build and the integrator's
// preparation. Throws RenderError as RunRender does, also when the build left
// assets out and --accept-partial was not given.
std::unique_ptr<RenderCore> PrepareRender(const RenderOptions &options);

// Runs the render. Throws RenderError for a missing or malformed scene, an
// unwritable output folder, an integrator this build lacks, a device build
// or preparation that failed, or an image that could not be written, and
// UsageError for a bad settings file; no output file is left behind then.
// Checks what it can (scene, output folder, settings files) before the
// device is started.
// `terminal`: `err` is a terminal, so progress is redrawn in place.
RenderOutcome RunRender(const RenderOptions &options, std::ostream &out, std::ostream &err, bool terminal = false);

// The whole program: parses the arguments, runs, reports. Returns 0 on
// success, 2 for a usage error (found while parsing, or once the settings
// files are read), 1 for any other failure.
int RenderMain(int argc, const char *const *argv, std::ostream &out, std::ostream &err, bool terminal = false);

} // namespace orvane::examples
