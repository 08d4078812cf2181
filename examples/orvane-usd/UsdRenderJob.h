#pragma once
// One run of orvane-usd: opens a USD stage (.usd, .usda, .usdc), makes the
// Hydra delegate (the CPU renderer plug-in) through Hydra's renderer-plug-in
// registry, populates a render index with it through UsdImaging, renders
// the camera --camera names (else the stage's first) at orvane-render's
// options (--spp, --width, --height, --integrator, --depth, --aovs,
// --threads, --set, --settings, verbosity) with progress, and writes
// <prefix>.exr and <prefix>.png as orvane-render does.

#include "RenderJob.h"
#include "RenderOptions.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace orvane::examples {

struct UsdRenderOptions {
    RenderOptions render;
    std::string camera; // a camera prim's path; empty: the stage's first
    // The --set entries of the delegate's own settings (subdivisionLevel),
    // checked; the delegate is made with them.
    std::vector<RenderOptions::Setting> delegateSettings;
};

// Parses argv[1..argc-1]: --camera PATH (or --camera=PATH), --set of the
// delegate's own settings and every option of orvane-render. Throws
// UsageError as ParseRenderOptions does, for a camera that is not an
// absolute prim path and for a value the delegate refuses.
UsdRenderOptions ParseUsdRenderOptions(int argc, const char *const *argv);
std::string UsdRenderUsage();

// Runs the render; throws RenderError as RunRender does (also for a stage
// that USD cannot open, or without the camera).
RenderOutcome RunUsdRender(const UsdRenderOptions &options, std::ostream &out, std::ostream &err,
                           bool terminal = false);

// The whole program: 0 rendered and written, 1 the render or its output
// failed, 2 bad command line.
int UsdRenderMain(int argc, const char *const *argv, std::ostream &out, std::ostream &err, bool terminal = false);

} // namespace orvane::examples
