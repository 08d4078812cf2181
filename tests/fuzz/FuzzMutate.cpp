// A mutation driver for a fuzz target that libFuzzer cannot run (its
// libraries cannot be built with clang's sanitizers): it mutates the inputs
// it starts from, as text (numbers replaced by extreme values, lines
// deleted, repeated, swapped or taken from another input, words replaced by
// words of the format) and as bytes (flipped, inserted, cut), hands each to
// the target and keeps the accepted ones as new starting points. Without
// coverage feedback it finds less than libFuzzer would; it finds crashes,
// broken checks and hangs all the same.
//
//   fuzz_<target>_mutate <seconds> <seed> <corpus folder> <crash folder> <input folder>...
//
// Before each run the input is written to <crash folder>/current: when the
// target crashes, fails a check or hangs (a run longer than 60 s aborts),
// that file is the input, and scripts/fuzz-mutate.sh keeps it. Accepted
// inputs unlike any before are written to the corpus folder. Prints the
// runs, the accepted runs and the corpus size.
#include "fuzz/FuzzTarget.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr unsigned kHangSeconds = 60;
constexpr size_t kMaxCorpus = 2000;
constexpr size_t kMaxInput = 64 * 1024;

void Hung(int) {
    const char message[] = "fuzz: a run took longer than 60 s (a hang); the input is <crash folder>/current\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
    std::abort();
}

std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Values that break readers: limits of the integer and float types, zero,
// signs, sizes just past powers of two, the float specials as text.
const char *const kNumbers[] = {"0",          "-0",         "1",           "-1",     "2",          "3",
                                "255",        "256",        "65535",       "65536",  "2147483647", "-2147483648",
                                "4294967295", "1e38",       "-1e38",       "3.4e39", "1e-45",      "1e308",
                                "nan",        "inf",        "-inf",        "0.5",    "1000000000", "999999999999"};

// Words of USD's text format, of the schemas a renderer reads and of the
// renderer's own prim attributes.
const char *const kWords[] = {
    "Mesh", "Xform", "Scope", "Camera", "Cube", "Sphere", "Cylinder", "Cone", "Capsule", "Plane", "Points",
    "BasisCurves", "PointInstancer", "Material", "Shader", "GeomSubset", "RectLight", "SphereLight",
    "DistantLight", "DomeLight", "DiskLight", "CylinderLight", "Volume", "OpenVDBAsset", "NurbsPatch",
    "faceVertexCounts", "faceVertexIndices", "points", "normals", "primvars:st", "primvars:displayColor",
    "primvars:displayOpacity", "subdivisionScheme", "catmullClark", "loop", "bilinear", "none",
    "interpolateBoundary", "creaseIndices", "creaseLengths", "creaseSharpnesses", "cornerIndices",
    "holeIndices", "interpolation", "faceVarying", "vertex", "uniform", "constant", "varying", "elementSize",
    "indices", "protoIndices", "positions", "orientations", "scales", "prototypes", "invisibleIds",
    "curveVertexCounts", "widths", "primvars:widths", "type", "basis", "wrap", "cubic", "linear", "bezier",
    "bspline", "catmullRom", "nonperiodic",
    "periodic", "pinned", "xformOp:transform", "xformOp:translate", "xformOp:scale", "xformOp:rotateXYZ",
    "xformOpOrder", "visibility", "invisible", "purpose", "proxy", "guide", "render", "instanceable",
    "references", "payload", "inherits", "specializes", "variants", "variantSets", "apiSchemas",
    "MaterialBindingAPI", "material:binding", "outputs:surface", "inputs:diffuseColor", "inputs:opacity",
    "inputs:opacityThreshold", "inputs:file", "info:id", "UsdPreviewSurface", "UsdUVTexture",
    "UsdPrimvarReader_float2", "inputs:intensity", "inputs:exposure", "inputs:color", "inputs:radius",
    "inputs:width", "inputs:height", "inputs:angle", "inputs:texture:file", "focalLength",
    "horizontalAperture", "verticalAperture", "clippingRange", "projection", "orthographic", "timeSamples",
    "upAxis", "metersPerUnit", "startTimeCode", "endTimeCode", "extent", "doubleSided", "orientation",
    "leftHanded", "bindMaterialAs", "strongerThanDescendants", "outputs:mtlx:surface", "KS:Subdivide",
    "KS:SubdivideScheme", "primvars:KS:Matte", "KS:TreatAsVolume", "arnold:subdiv_iterations", "orv:geometryLight",
    "orv:lightIntensity", "KS:Panorama", "volumetricLighting", "[]", "()", "[(0, 0, 0)]", "</>", "@@", "{}", "=", ",", "\"\"", "def", "over", "class"};

class Mutator {
public:
    explicit Mutator(unsigned seed) : random(seed) {}

    std::string Mutate(const std::string &input, const std::vector<std::string> &corpus) {
        std::string text = input;
        const int steps = 1 + int(Below(4));
        for (int i = 0; i < steps; ++i) text = MutateOnce(text, corpus);
        if (text.size() > kMaxInput) text.resize(kMaxInput);
        return text;
    }

private:
    size_t Below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random); }

    static std::vector<std::string> Lines(const std::string &text) {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return lines;
    }
    static std::string Join(const std::vector<std::string> &lines) {
        std::string text;
        for (const std::string &line : lines) text += line;
        return text;
    }

    // The spans of numbers ("-12.5e3") and of words ("faceVertexCounts").
    static std::vector<std::pair<size_t, size_t>> Tokens(const std::string &text, bool numbers) {
        std::vector<std::pair<size_t, size_t>> spans;
        for (size_t i = 0; i < text.size();) {
            const auto isStart = [&](char c) {
                return numbers ? (std::isdigit(static_cast<unsigned char>(c)) || c == '-')
                               : (std::isalpha(static_cast<unsigned char>(c)) || c == '_');
            };
            const auto isPart = [&](char c) {
                return numbers ? (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == '-')
                               : (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':');
            };
            if (!isStart(text[i])) {
                ++i;
                continue;
            }
            size_t end = i + 1;
            while (end < text.size() && isPart(text[end])) ++end;
            spans.emplace_back(i, end - i);
            i = end;
        }
        return spans;
    }

    std::string MutateOnce(std::string text, const std::vector<std::string> &corpus) {
        switch (Below(10)) {
        case 0:
        case 1: { // a number replaced
            const auto spans = Tokens(text, true);
            if (spans.empty()) break;
            const auto [at, length] = spans[Below(spans.size())];
            return text.replace(at, length, kNumbers[Below(std::size(kNumbers))]);
        }
        case 2: { // a word replaced
            const auto spans = Tokens(text, false);
            if (spans.empty()) break;
            const auto [at, length] = spans[Below(spans.size())];
            return text.replace(at, length, kWords[Below(std::size(kWords))]);
        }
        case 3: { // a line deleted
            std::vector<std::string> lines = Lines(text);
            if (lines.empty()) break;
            lines.erase(lines.begin() + long(Below(lines.size())));
            return Join(lines);
        }
        case 4: { // a line repeated
            std::vector<std::string> lines = Lines(text);
            if (lines.empty()) break;
            const size_t i = Below(lines.size());
            lines.insert(lines.begin() + long(Below(lines.size() + 1)), lines[i]);
            return Join(lines);
        }
        case 5: { // two lines swapped
            std::vector<std::string> lines = Lines(text);
            if (lines.size() < 2) break;
            std::swap(lines[Below(lines.size())], lines[Below(lines.size())]);
            return Join(lines);
        }
        case 6: { // lines of another input
            if (corpus.empty()) break;
            const std::vector<std::string> other = Lines(corpus[Below(corpus.size())]);
            std::vector<std::string> lines = Lines(text);
            if (other.empty()) break;
            const size_t from = Below(other.size()), count = 1 + Below(std::min<size_t>(8, other.size() - from));
            lines.insert(lines.begin() + long(Below(lines.size() + 1)), other.begin() + long(from),
                         other.begin() + long(from + count));
            return Join(lines);
        }
        case 7: { // a byte changed or inserted
            if (text.empty()) break;
            const size_t at = Below(text.size());
            const char byte = Below(4) == 0 ? char(Below(256)) : " ()[]{}<>=,.\"@-0123456789\n"[Below(27)];
            if (Below(2)) text[at] = byte;
            else text.insert(text.begin() + long(at), byte);
            return text;
        }
        case 8: { // a span cut
            if (text.empty()) break;
            const size_t at = Below(text.size());
            return text.erase(at, 1 + Below(std::min<size_t>(32, text.size() - at)));
        }
        default: { // a span repeated
            if (text.empty()) break;
            const size_t at = Below(text.size()), length = 1 + Below(std::min<size_t>(64, text.size() - at));
            return text.insert(at, text.substr(at, length));
        }
        }
        return text;
    }

    std::mt19937_64 random;
};

} // namespace

int main(int argc, char **argv) {
    if (argc < 6) {
        std::cerr << "usage: " << argv[0] << " <seconds> <seed> <corpus folder> <crash folder> <input folder>...\n";
        return 2;
    }
    const double seconds = std::stod(argv[1]);
    const unsigned seed = unsigned(std::stoul(argv[2]));
    const fs::path corpusFolder = argv[3], crashFolder = argv[4];
    fs::create_directories(corpusFolder);
    fs::create_directories(crashFolder);
    const fs::path current = crashFolder / "current";

    orvane::fuzz::Initialize();
    std::signal(SIGALRM, Hung);
    std::vector<std::string> corpus;
    std::set<size_t> seen;
    std::vector<fs::path> folders(argv + 5, argv + argc);
    folders.push_back(corpusFolder); // what earlier runs kept
    for (const fs::path &folder : folders) {
        std::error_code ec;
        for (const auto &entry : fs::directory_iterator(folder, ec))
            if (entry.is_regular_file()) corpus.push_back(ReadFile(entry.path()));
    }
    if (corpus.empty()) {
        std::cerr << "no input to start from\n";
        return 2;
    }
    for (const std::string &input : corpus) seen.insert(std::hash<std::string>{}(input));

    Mutator mutator(seed);
    std::mt19937_64 pick(seed ^ 0x9e3779b97f4a7c15ull);
    const auto start = std::chrono::steady_clock::now();
    uint64_t runs = 0, accepted = 0;
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
        const std::string &parent = corpus[std::uniform_int_distribution<size_t>(0, corpus.size() - 1)(pick)];
        const std::string input = mutator.Mutate(parent, corpus);
        WriteFile(current, input);
        ::alarm(kHangSeconds);
        const bool ok = orvane::fuzz::FuzzOne(reinterpret_cast<const uint8_t *>(input.data()), input.size());
        ::alarm(0);
        ++runs;
        if (!ok) continue;
        ++accepted;
        const size_t hash = std::hash<std::string>{}(input);
        if (corpus.size() < kMaxCorpus && seen.insert(hash).second) {
            corpus.push_back(input);
            WriteFile(corpusFolder / std::to_string(hash), input);
        }
    }
    fs::remove(current);
    std::cout << "runs " << runs << ", accepted " << accepted << ", corpus " << corpus.size() << std::endl;
    return 0;
}
