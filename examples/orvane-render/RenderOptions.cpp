/*
 * Turns the command line into RenderOptions and builds the usage text. ParseRenderOptions walks
 * argv once, checks values as it meets them and throws UsageError for the first one it refuses, so
 * a bad option is found before any device starts. Settings files are only recorded here, and
 * ApplySettings reads them later; both places use HostSettingProblem. RenderUsage fills its
 * setting and AOV lists from the renderer's own name tables, and OutputPrefix supplies a default
 * when no prefix was given.
 */
#include "RenderOptions.h"

#include "Internal/AOVRequests.h"
#include "Internal/RenderSettingNames.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string_view>

namespace orvane::examples {

namespace {

// A whole decimal number without sign, within [low, high].
template <typename T>
T ParseNumber(std::string_view option, std::string_view text, T low, T high) {
    T value{};
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // A number too large for T still has its digits consumed, so ptr equals end and the range
    // message below follows: "99999999999" for a 32-bit value is reported as out of range, "12x"
    // as not a whole number. The minus is refused by hand because from_chars accepts it for signed
    // types.
    if (text.empty() || text.front() == '-' || text.front() == '+' || ec == std::errc::invalid_argument || ptr != end)
        throw UsageError(std::string(option) + " expects a whole number, not \"" + std::string(text) + "\"");
    // On overflow from_chars leaves value at its initial 0, which could lie within the range, so
    // the error code has to be tested as well as the bounds.
    if (ec == std::errc::result_out_of_range || value < low || value > high)
        throw UsageError(std::string(option) + " must lie between " + std::to_string(low) + " and " +
                         std::to_string(high) + ", not " + std::string(text));
    return value;
}

std::vector<std::string> SplitList(std::string_view option, std::string_view text) {
    std::vector<std::string> names;
    size_t start = 0;
    // The end position counts as a start too, so "albedo," makes a last pass with an empty name
    // and is refused instead of losing its comma silently. An empty text makes one pass that adds
    // nothing: "--aovs=" asks for the beauty alone.
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view name = text.substr(start, comma - start);
        if (name.empty() && !text.empty())
            throw UsageError(std::string(option) + " holds an empty name: \"" + std::string(text) + "\"");
        if (name == "beauty") {
            // Always rendered; listing it again is harmless.
        } else if (!name.empty()) {
            names.emplace_back(name);
        }
        start = comma + 1;
    }
    return names;
}

} // namespace

// An empty string means no problem; any other is the message that ParseRenderOptions and
// ApplySettings put into a UsageError.
std::string HostSettingProblem(const RenderSettings &settings) {
    // The EXR holds halves or full floats, nothing else.
    if (settings.dataFormat == 16 || settings.dataFormat == 32) return "";
    return "render setting \"dataFormat\" takes 16 (the EXR in half floats) or 32 (full floats), not " +
           std::to_string(settings.dataFormat);
}

RenderOptions ParseRenderOptions(int argc, const char *const *argv, bool hostChecksAovs) {
    RenderOptions o;
    bool haveScene = false;
    bool verbositySet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on, so a bad option after --help is still refused; help only lifts the
            // need for a scene.
            o.help = true;
            continue;
        }
        // An argument that does not start with "--" is the scene path, except that a single dash
        // with more behind it is an unknown option. A lone "-" is taken as a path.
        if (arg.size() < 2 || arg.substr(0, 2) != "--") {
            if (arg.size() > 1 && arg.front() == '-') throw UsageError("unknown option \"" + std::string(arg) + "\"");
            if (haveScene) throw UsageError("more than one scene given: \"" + o.scenePath + "\" and \"" + std::string(arg) + "\"");
            if (arg.empty()) throw UsageError("the scene path is empty");
            o.scenePath = arg;
            haveScene = true;
            continue;
        }
        std::string_view name = arg;
        std::string_view value;
        bool haveValue = false;
        // Splits at the first "=" alone, so "--set=key=value" gives the name "--set" and the value
        // "key=value".
        if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            haveValue = true;
        }
        // Gives the value after "=", or takes the following argument and moves i past it. Each
        // call without "=" uses up one more argument, so a branch calls it once and keeps the
        // result. The following argument is taken as it is, even when it begins with "--".
        auto next = [&]() -> std::string_view {
            if (haveValue) return value;
            if (i + 1 >= argc) throw UsageError(std::string(name) + " needs a value");
            return argv[++i];
        };
        if (name == "--integrator") {
            const int n = ParseNumber<int>(name, next(), 0, 4);
            if (n == 2)
                throw UsageError("--integrator must be 0 (mega-kernel), 1 (wavefront), 3 (separable photon mapping) "
                                 "or 4 (GI caching), not 2");
            o.integrator = n;
        } else if (name == "--spp") {
            o.samples = ParseNumber<uint32_t>(name, next(), 1u, kMaxSamples);
        } else if (name == "--width") {
            o.width = ParseNumber<uint32_t>(name, next(), 1u, kMaxImageSide);
        } else if (name == "--height") {
            o.height = ParseNumber<uint32_t>(name, next(), 1u, kMaxImageSide);
        } else if (name == "--depth") {
            o.depth = ParseNumber<int32_t>(name, next(), 0, kMaxDepth);
        } else if (name == "--out") {
            const std::string_view prefix = next();
            // OutputPrefix reads an empty prefix as none given, so an empty one would silently be
            // replaced by the scene's name.
            if (prefix.empty()) throw UsageError("--out needs a non-empty prefix");
            o.outputPrefix = prefix;
        } else if (name == "--aovs") {
            // A repeated --aovs replaces the earlier list, whereas --set and --settings add to
            // theirs.
            o.aovs = SplitList(name, next());
        } else if (name == "--threads") {
            const std::string_view text = next();
            // Tested ahead of ParseNumber, which would call "-3" no whole number; this way the
            // message states the lower limit. An empty text goes on to ParseNumber and is refused
            // there.
            if (!text.empty() && (text.front() == '-' || text == "0"))
                throw UsageError("--threads must be at least 1, not " + std::string(text));
            o.threads = ParseNumber<int>(name, text, 1, kMaxThreads);
        } else if (name == "--set") {
            const std::string_view assignment = next();
            // The first "=" ends the key, so "key=a=b" keeps "a=b" as the value. An empty value
            // passes this test and is left to SetRenderSetting to judge.
            const size_t eq = assignment.find('=');
            if (eq == std::string_view::npos || eq == 0)
                throw UsageError("--set expects key=value, not \"" + std::string(assignment) + "\"");
            RenderOptions::Setting s;
            s.key = assignment.substr(0, eq);
            s.value = assignment.substr(eq + 1);
            try {
                // A fresh object for each --set, so one setting is judged by itself. Nothing is
                // kept from it: ApplySettings applies the recorded key and value later, in order
                // with the settings files.
                RenderSettings scratch; // checks name and value before any rendering
                SetRenderSetting(scratch, s.key, s.value);
                if (const std::string problem = HostSettingProblem(scratch); !problem.empty())
                    throw UsageError("--set: " + problem);
            } catch (const RenderSettingError &e) {
                throw UsageError(std::string("--set: ") + e.what());
            }
            o.settings.push_back(std::move(s));
        } else if (name == "--settings") {
            const std::string_view file = next();
            // ApplySettings tells a file entry from a key and value by file being non-empty, so an
            // empty name would be applied as a setting with an empty key.
            if (file.empty()) throw UsageError("--settings needs a file");
            RenderOptions::Setting s;
            s.file = file;
            o.settings.push_back(std::move(s));
        } else if (name == "--accept-partial") {
            if (haveValue) throw UsageError("--accept-partial takes no value");
            o.acceptPartial = true;
        } else if (name == "--quiet" || name == "--verbose" || name == "--debug") {
            if (haveValue) throw UsageError(std::string(name) + " takes no value");
            const auto v = name == "--quiet"     ? RenderOptions::Verbosity::Quiet
                           : name == "--verbose" ? RenderOptions::Verbosity::Verbose
                                                 : RenderOptions::Verbosity::Debug;
            // Giving the same flag twice is accepted; "--quiet" with "--debug" is refused, in
            // either order.
            if (verbositySet && o.verbosity != v) throw UsageError("--quiet, --verbose and --debug exclude each other");
            o.verbosity = v;
            verbositySet = true;
        } else {
            throw UsageError("unknown option \"" + std::string(name) + "\"");
        }
    }
    if (!haveScene && !o.help) throw UsageError("no scene given");
    // Runs once over the final list, after the whole command line has been read. A host that
    // passes hostChecksAovs has to check the list itself.
    if (!hostChecksAovs) {
        try {
            CheckAOVRequests(o.aovs);
        } catch (const AOVRequestError &e) {
            throw UsageError(std::string("--aovs: ") + e.what());
        }
    }
    return o;
}

std::string RenderUsage(const RenderUsageHost &host) {
    // Lines the continuation up under the first argument: "usage: " is 7 characters, and a program
    // name of 13 and one space make it 21.
    const std::string indent(std::string("usage: ").size() + host.program.size() + 1, ' ');
    std::string text = "usage: " + host.program + " " + host.scene + " [--integrator N] [--spp N] [--width W] [--height H]\n" +
           indent + "[--depth D] [--out prefix] [--aovs name,name,...] [--threads N]\n" +
           indent + "[--set key=value]... [--settings FILE]... [--quiet | --verbose | --debug]\n" +
           indent + "[--accept-partial]" + host.synopsis + "\n" +
           host.options +
           "  --integrator N  the integrator (see below; default 0)\n"
           "  --spp N         samples per pixel (default 16)\n"
           "  --width W       image width in pixels (default 512)\n"
           "  --height H      image height in pixels (default 512)\n"
           "  --depth D       bounces (default: the render settings' value)\n"
           "  --out prefix    writes prefix.exr (every AOV as rendered) and prefix.png (the beauty after the\n"
           "                  post-processing that the settings denoise, bloom and lut switch on, tone-mapped;\n"
           "                  twice as wide and high as the EXR with denoise and upscale); default: the scene\n"
           "                  file's name without extension. The mean pixel value printed is that of the EXR's\n"
           "                  beauty; with post-processing a line of its own gives that of the PNG's picture\n"
           "  --aovs list     AOVs besides the beauty (default albedo,normal,depth; empty for none)\n"
           "  --threads N     worker threads (default, and at most: one per processor the process may\n"
           "                  run on, as its affinity mask says)\n"
           "  --set key=value sets a render setting (repeatable; see the list below)\n"
           "  --settings FILE applies a settings file of key=value lines, as renderer.ini is written\n"
           "                  (repeatable; --set and --settings apply in the order given, --depth last)\n"
           "  --quiet         print errors only\n"
           "  --verbose       also print the core's information lines\n"
           "  --debug         print everything the core logs\n"
           "  --accept-partial render without what the scene's build had to leave out (a mesh over\n"
           "                  the memory budget) instead of failing; a warning names it\n"
           "exit codes: 0 rendered and written; 1 the render or its output failed (also when the build\n"
           "            left something out, unless --accept-partial; when camera rays see nothing: no\n"
           "            geometry, and no light they see such as a visible dome; and when the camera takes\n"
           "            no picture, a value of it out of range); 2 a bad command line, refused before\n"
           "            rendering: an unknown option, a bad value, a render setting of --set or of a\n"
           "            --settings file refused, an AOV of --aovs that is none of the renderer's\n"
           "integrators (--integrator):\n"
           "  0  mega-kernel path tracer: one kernel follows each path from the camera to its end\n"
           "  1  wavefront path tracer: the same paths, stage by stage over blocks of pixels\n"
           "  3  separable photon mapping: path tracing with caustics from photons of casters onto receivers\n"
           "  4  GI caching: a cache of radiance probes for indirect light; the image averages its samples as the cache settles\n"
           "photon mappers of integrator 3 (--set PhotonMapper=NAME):\n"
           "  H2D         photons guided by per-light direction histograms of what the camera used (default)\n"
           "  Guided      photons guided by per-light Gaussian mixtures trained on what the camera used\n"
           "  GuidedMCMC  Markov chains over caustic paths the camera sees, seeded by a bootstrap\n"
           "  MCMC        Markov chains with adaptive mutation sizes\n"
           "  OBB         photons aimed at the bounding boxes of the caustic casters\n"
           "  VMF         photons guided by learned von Mises-Fisher direction mixtures\n"
           "camera models (--set CameraType=NAME):\n"
           "  ThinLens     pinhole, or thin lens with depth of field (default)\n"
           "  Progressive  thin lens whose lens samples are learned pass by pass\n"
           "  AreaRestir   thin lens whose lens samples are reused between pixels (ReSTIR)\n"
           "  Physical     a lens system traced element by element, set focusDistance in front of the camera:\n"
           "               nothing nearer is seen, and a surface the lens reaches into speckles the picture dark\n"
           "render settings (--set, --settings):\n";
    // The list comes from the renderer's table, so a setting added there appears here without a
    // change.
    for (const RenderSettingName &s : RenderSettingNames()) {
        // A kind other than Bool, Int and Float shows its choices, or "text" when that string is
        // empty. The first character is read to tell, so choices must not be null for such a kind.
        const std::string kind = s.kind == RenderSettingKind::Bool    ? "true|false"
                                 : s.kind == RenderSettingKind::Int   ? "integer"
                                 : s.kind == RenderSettingKind::Float ? "number"
                                 : *s.choices                         ? s.choices
                                                                      : "text";
        char line[240];
        // A line longer than 239 characters is cut by snprintf, and its newline with it, so a
        // setting's meaning has to stay short.
        std::snprintf(line, sizeof line, "  %-20s %-11s %s\n", s.name, kind.c_str(), s.meaning);
        text += line;
    }
    text += "AOVs (--aovs; NAME_var and NAME_mse: the variance and mean squared error of NAME; NAME@N:\n"
            "      the AOV at N times the render size in each direction):\n";
    for (const AOVRequestName &a : AOVRequestNames()) {
        char line[240];
        std::snprintf(line, sizeof line, "  %-22s %s\n", a.name.c_str(), a.meaning.c_str());
        text += line;
    }
    text += "  and every light-path rule COMPONENTS_DEPTH[_GROUP]: COMPONENTS * (any) or one or more of\n"
            "  diffuse, specular, transmission, sss, emission and volume joined by +; DEPTH * (any), i\n"
            "  (indirect) or d (direct); GROUP * (any) or a light group of the scene (for instance\n"
            "  diffuse+specular_i_*, *_d_key)\n" +
            host.aovs;
    return text;
}

std::string OutputPrefix(const RenderOptions &options) {
    if (!options.outputPrefix.empty()) return options.outputPrefix;
    // stem drops the folder and the last extension: "scenes/room.v2.json" gives "room.v2", so the
    // files land in the current folder and not beside the scene.
    return std::filesystem::path(options.scenePath).stem().string();
}

} // namespace orvane::examples
