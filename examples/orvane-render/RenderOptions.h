#pragma once
// The command line of orvane-render:
//   orvane-render <scene.kss> [--integrator N] [--spp N] [--width W]
//                 [--height H] [--depth D] [--out prefix] [--aovs a,b,...]
//                 [--threads N] [--set key=value]... [--settings FILE]...
//                 [--quiet | --verbose | --debug] [--accept-partial]
// Options take their value as the next argument or after "=".

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane {
class RenderSettings;
}

namespace orvane::examples {

// A command line that cannot be run; the message says what is wrong.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RenderOptions {
    std::string scenePath;
    int integrator = 0;                 // 0 mega-kernel, 1 wavefront, 3 separable photon mapping, 4 GI caching
    uint32_t samples = 16;              // samples per pixel
    uint32_t width = 512;
    uint32_t height = 512;
    std::optional<int32_t> depth;       // bounces; unset keeps the render settings' value
    std::string outputPrefix;           // empty: the scene file's stem in the current folder
    // AOVs besides "beauty", which is always rendered.
    std::vector<std::string> aovs{"albedo", "normal", "depth"};
    bool help = false;                  // --help / -h: print the usage and do nothing else
    int threads = 0;                    // worker threads; 0: one per processor it may run on
    // Render settings, applied in command-line order after "renderer.ini"
    // and before --depth: a settings file (`file` set) or one --set.
    struct Setting {
        std::string file;
        std::string key, value;
    };
    std::vector<Setting> settings;
    // What reaches the user: errors only, warnings too (default), the
    // core's info lines too, or everything the core logs.
    enum class Verbosity { Quiet, Normal, Verbose, Debug } verbosity = Verbosity::Normal;
    // --accept-partial: a scene whose device build left assets out (a mesh
    // over the memory budget) is rendered without them, with a warning,
    // instead of failing the render.
    bool acceptPartial = false;
};

inline constexpr uint32_t kMaxImageSide = 16384;
inline constexpr uint32_t kMaxSamples = 1u << 20;
inline constexpr int32_t kMaxDepth = 1024;
inline constexpr int kMaxThreads = 4096;

// Parses argv[1..argc-1]. Throws UsageError for an unknown option, a missing
// or malformed value, a value out of range, no scene or more than one, for
// a --set naming an unknown render setting, a value of the wrong kind or
// one the host cannot write (HostSettingProblem), and for an AOV of --aovs
// that is no AOV of the renderer (Internal/AOVRequests.h), naming the
// nearest ones. Settings files are read when the render starts. A host
// whose scenes write AOVs of their own, or that takes names of its own,
// passes `hostChecksAovs` and checks --aovs itself once the scene is open.
RenderOptions ParseRenderOptions(int argc, const char *const *argv, bool hostChecksAovs = false);

// Why the host cannot write what the settings ask, as a refusal names it:
// a "dataFormat" other than 16 (the EXR in half floats) or 32 (full
// floats). Empty when it can.
std::string HostSettingProblem(const RenderSettings &settings);

// The program and scene argument the usage names, and what a host of
// another scene format adds: synopsis words (after the shared ones) and
// option lines (before them).
struct RenderUsageHost {
    std::string program = "orvane-render";
    std::string scene = "<scene.kss>";
    std::string synopsis;
    std::string options;
    std::string aovs; // lines after the AOV list: the names of a host's own
};

// The text printed for --help and after a usage error, with every render
// setting --set takes and every AOV --aovs takes.
std::string RenderUsage(const RenderUsageHost &host = {});

// The output prefix the options ask for (the scene's stem when empty).
std::string OutputPrefix(const RenderOptions &options);

} // namespace orvane::examples
