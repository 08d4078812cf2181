#pragma once
// One run of orvane-render: starts the CPU device, creates a render core with
// the chosen integrator, loads the scene file into its scene, builds it on
// the device, samples it in steps while printing progress, and writes
// <prefix>.exr (every AOV, one part each) and <prefix>.png (the beauty,
// tone-mapped). The mean pixel value of the beauty goes to `out`; progress
// and errors go to `err`.

#include "ImageOutput.h"
#include "RenderOptions.h"

#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>

namespace orvane {
class RenderCore;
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
    PixelMean beautyMean;
    uint32_t samples = 0;
};

// The backend the host renders on.
inline constexpr const char *kRenderBackend = "cpu";

// Everything before the first sample: the checks, the render core with the
// scene loaded, the settings applied, the device build and the integrator's
// preparation. Throws RenderError as RunRender does.
std::unique_ptr<RenderCore> PrepareRender(const RenderOptions &options);

// Runs the render. Throws RenderError for a missing or malformed scene, an
// unwritable output folder, a bad settings file, an integrator this build
// lacks, a device build or preparation that failed, or an image that could
// not be written; no output file is left behind then. Checks what it can
// (scene, output folder, settings files) before the device is started.
// `terminal`: `err` is a terminal, so progress is redrawn in place.
RenderOutcome RunRender(const RenderOptions &options, std::ostream &out, std::ostream &err, bool terminal = false);

// The whole program: parses the arguments, runs, reports. Returns 0 on
// success, 2 for a usage error, 1 for any other failure.
int RenderMain(int argc, const char *const *argv, std::ostream &out, std::ostream &err, bool terminal = false);

} // namespace orvane::examples
