#pragma once
// One run of orvane-usd: opens a USD stage (.usd, .usda, .usdc), makes the
// Hydra delegate (the CPU renderer plug-in) through Hydra's renderer-plug-in
// registry, populates a render index with it through UsdImaging (its scene
// indices, or with --usd-imaging legacy its legacy scene delegate), renders
// the camera --camera names (else the stage's first; a stage without one
// through a camera that frames its bound, with a warning) at
// orvane-render's options (--spp, --width, --height, --integrator, --depth,
// --aovs, --threads, --set, --settings, verbosity) with progress, and
// writes <prefix>.exr and <prefix>.png as orvane-render does (the PNG
// post-processed as the settings ask, though the delegate's backend leaves
// the stack out of its render buffers: WriteRenderOutputs). With --frame
// or --frames it renders each of those stage time codes (what moves with
// time moves: transforms, cameras, points, primvars) to files named with
// the frame number, <prefix>.0101.exr and <prefix>.0101.png; without, the
// start of the stage's frame range to <prefix>.exr and <prefix>.png. The
// core's frame time ("time", read by shaders and written to the EXR) is the
// stage time rendered, in seconds, so --set time (or a settings file's
// "time") is refused. A stage without a light renders with a warning, and
// so does one that authors what the renderer does not translate
// (UntranslatedAttributes.h): one warning for each kind, once a run.

#include "FrameSpec.h"
#include "HydraClient.h"
#include "RenderJob.h"
#include "RenderOptions.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace orvane::examples {

struct UsdRenderOptions {
    RenderOptions render;
    std::string camera; // a camera prim's path; empty: the stage's first
    FrameSpec frames;   // no time codes: the stage's start, files without a frame number
    // How UsdImaging hands the stage to the delegate (--usd-imaging).
    usd::Population population = usd::Population::SceneIndices;
    // The --set entries of the delegate's own settings (subdivisionLevel),
    // checked; the delegate is made with them.
    std::vector<RenderOptions::Setting> delegateSettings;
};

// Parses argv[1..argc-1]: --camera PATH, --frame N, --frames A:B[xS],
// --usd-imaging scene-indices|legacy (each also as --option=value), --set
// of the delegate's own settings and every option of orvane-render. Throws
// UsageError as ParseRenderOptions does, for a camera that is not an
// absolute prim path, for a bad frame or range, for --frame and --frames
// together, for another value of --usd-imaging, for --set time and for a
// value the delegate refuses.
UsdRenderOptions ParseUsdRenderOptions(int argc, const char *const *argv);
std::string UsdRenderUsage();

// Throws UsageError naming each AOV of the list that orvane-usd cannot
// render from the stage (Internal/AOVRequests.h): the renderer's AOV names
// and Hydra's names of them (HdKsRenderPass.h), and the custom AOVs the
// stage's materials write (StageChecks.h), are taken.
void CheckUsdAovs(const std::vector<std::string> &aovs, const PXR_NS::UsdStageRefPtr &stage);

// Runs the render of every frame, in order, and gives each frame's outcome.
// Throws RenderError as RunRender does (also for a stage that USD cannot
// open, a camera it lacks or cannot render through, naming the prim and the
// attribute at fault, a stage with neither camera nor anything to frame, and
// a stage without a mesh), and UsageError as RunRender does and for a
// settings file that sets "time" and an AOV CheckUsdAovs refuses; the files
// of the frames before a failed one stay.
std::vector<RenderOutcome> RunUsdRender(const UsdRenderOptions &options, std::ostream &out, std::ostream &err,
                                        bool terminal = false);

// The whole program: 0 rendered and written, 1 the render or its output
// failed, 2 bad command line (found while parsing, or once the settings
// files and the stage are read). Returns only once USD's detached work is done
// (usd::WaitForDetachedWork), so that the process may exit at once.
int UsdRenderMain(int argc, const char *const *argv, std::ostream &out, std::ostream &err, bool terminal = false);

} // namespace orvane::examples
