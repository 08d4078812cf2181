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
#include <stdexcept>
#include <string>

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

// Runs the render. Throws RenderError for a missing or malformed scene, an
// unwritable output folder, an integrator this build lacks, a device build
// or preparation that failed, or an image that could not be written. Checks
// what it can (scene, output folder) before the device is started.
RenderOutcome RunRender(const RenderOptions &options, std::ostream &out, std::ostream &err);

// The whole program: parses the arguments, runs, reports. Returns 0 on
// success, 2 for a usage error, 1 for any other failure.
int RenderMain(int argc, const char *const *argv, std::ostream &out, std::ostream &err);

} // namespace orvane::examples
