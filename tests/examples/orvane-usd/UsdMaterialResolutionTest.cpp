// orvane-usd, run as its own process on a small stage, renders each prim
// with the material UsdImaging resolves for it: two instances of one
// prototype, each bound with bindMaterialAs = "strongerThanDescendants",
// show their own materials over the prototype's, a third bound with the
// default strength shows the prototype's, and a material whose MaterialX
// network cannot be translated shows its UsdPreviewSurface network, with a
// warning that says why and (--verbose) a message that says which. Under a
// uniform white dome of radiance 1 each diffuse quad reads its albedo (a
// furnace), within four standard errors of its pixels' spread. The legacy
// scene delegate, still chosen by --usd-imaging legacy, hands every
// instance over with the prototype's binding, as the usage text says.

#include "Internal/Support/TempFolder.h"
#include "examples/Support/TempPath.h"
#include "Support/PathBudget.h"
#include "Support/TestSeeds.h"
#include "examples/Support/ExrBeauty.h"
#include "examples/Support/ProgramRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orvane::examples {
namespace {

// A diffuse UsdPreviewSurface of the colour, as the material's universal
// network.
std::string Diffuse(const std::string &shader, const char *color) {
    return "        def Shader \"" + shader + "\"\n        {\n"
           "            uniform token info:id = \"UsdPreviewSurface\"\n"
           "            int inputs:useSpecularWorkflow = 1\n"
           "            color3f inputs:diffuseColor = " + color + "\n"
           "            token outputs:surface\n        }\n";
}

std::string Look(const std::string &name, const char *color) {
    return "    def Material \"" + name + "\"\n    {\n"
           "        token outputs:surface.connect = </Looks/" + name + "/s.outputs:surface>\n" +
           Diffuse("s", color) + "    }\n";
}

// An instance of the grey quad at x, bound to /Looks/<look> with the
// strength given (the default when null).
std::string Instance(const std::string &name, double x, const std::string &look, const char *strength) {
    std::string text = "def Xform \"" + name +
                       "\" (\n    instanceable = true\n    prepend references = </Quad>\n"
                       "    prepend apiSchemas = [\"MaterialBindingAPI\"]\n)\n{\n"
                       "    rel material:binding = </Looks/" + look + ">";
    if (strength) text += std::string(" (\n        bindMaterialAs = \"") + strength + "\"\n    )";
    return text + "\n    double3 xformOp:translate = (" + std::to_string(x) + ", 0, 0)\n"
                  "    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n";
}

// Quads of side 1.6 at x = -3, -1, 1, 3, facing a camera 10 away whose
// film is 8 wide there.
std::string StageText() {
    std::string s = "#usda 1.0\n(\n    upAxis = \"Y\"\n)\ndef Scope \"Looks\"\n{\n" + Look("Grey", "(0.5, 0.5, 0.5)") +
                    Look("Red", "(0.8, 0.05, 0.05)") + Look("Blue", "(0.05, 0.05, 0.8)");
    // A MaterialX surface the renderer has no shader for, before the
    // universal network in the delegate's order of render contexts.
    s += "    def Material \"TwoNetworks\"\n    {\n"
         "        token outputs:mtlx:surface.connect = </Looks/TwoNetworks/mx.outputs:out>\n"
         "        token outputs:surface.connect = </Looks/TwoNetworks/s.outputs:surface>\n"
         "        def Shader \"mx\"\n        {\n"
         "            uniform token info:id = \"ND_open_pbr_surface_surfaceshader\"\n"
         "            color3f inputs:base_color = (1, 0, 0)\n            token outputs:out\n        }\n" +
         Diffuse("s", "(0.2, 0.6, 0.3)") + "    }\n}\n";
    s += "class Xform \"Quad\"\n{\n    def Mesh \"mesh\" (\n        prepend apiSchemas = [\"MaterialBindingAPI\"]\n    )\n"
         "    {\n        int[] faceVertexCounts = [4]\n        int[] faceVertexIndices = [0, 1, 2, 3]\n"
         "        point3f[] points = [(-0.8, -0.8, 0), (0.8, -0.8, 0), (0.8, 0.8, 0), (-0.8, 0.8, 0)]\n"
         "        rel material:binding = </Looks/Grey>\n    }\n}\n";
    s += Instance("red", -3, "Red", "strongerThanDescendants") + Instance("blue", -1, "Blue", "strongerThanDescendants") +
         Instance("weak", 1, "Red", nullptr);
    s += "def Mesh \"networks\" (\n    prepend apiSchemas = [\"MaterialBindingAPI\"]\n)\n{\n"
         "    int[] faceVertexCounts = [4]\n    int[] faceVertexIndices = [0, 1, 2, 3]\n"
         "    point3f[] points = [(2.2, -0.8, 0), (3.8, -0.8, 0), (3.8, 0.8, 0), (2.2, 0.8, 0)]\n"
         "    rel material:binding = </Looks/TwoNetworks>\n}\n";
    s += "def DomeLight \"sky\"\n{\n    float inputs:intensity = 1\n}\n"
         "def Camera \"camera\"\n{\n    float focalLength = 10\n    float horizontalAperture = 8\n"
         "    float verticalAperture = 8\n    float2 clippingRange = (0.01, 1000)\n"
         "    double3 xformOp:translate = (0, 0, 10)\n    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n";
    return s;
}

constexpr int kSize = 64; // 8 pixels a unit at the quads

struct Reading {
    double mean[3]{}, error[3]{};
};

// The middle 6 x 6 pixels of the quad at x (its edges lie 3.4 pixels
// further out): their mean and its standard error, per channel.
Reading QuadAt(const std::vector<compute::float4> &pixels, double x) {
    const int cx = int(std::lround(kSize / 2 + 8 * x));
    Reading r;
    for (int c = 0; c < 3; ++c) {
        double sum = 0.0, squares = 0.0;
        int n = 0;
        for (int row = kSize / 2 - 3; row < kSize / 2 + 3; ++row)
            for (int column = cx - 3; column < cx + 3; ++column, ++n) {
                const double v = pixels[size_t(row) * kSize + size_t(column)][c];
                sum += v;
                squares += v * v;
            }
        r.mean[c] = sum / n;
        r.error[c] = std::sqrt(std::max(0.0, squares / n - r.mean[c] * r.mean[c]) / (n - 1.0));
    }
    return r;
}

struct ProgramOutcome : ProgramRun {
    std::vector<compute::float4> pixels;
};

ProgramOutcome RenderStage(const std::string &stage, const std::string &name, const std::vector<std::string> &more) {
    const std::string prefix = TempPath(name), log = TempPath(name + ".log");
    std::vector<std::string> args{ORVANE_USD_PROGRAM, stage, "--width", std::to_string(kSize), "--height",
                                  std::to_string(kSize), "--spp", std::to_string(test::DividedSamples(16)),
                                  "--aovs", "", "--threads", "4", "--out", prefix,
                                  // a seed of its own: the reading repeats
                                  "--set", "seed=" + std::to_string(test::NextTestSeed())};
    args.insert(args.end(), more.begin(), more.end());
    ProgramOutcome run{RunProgram(args, log), {}};
    if (run.status == 0) run.pixels = ReadBeautyPixels(prefix + ".exr");
    return run;
}

void ExpectReads(const Reading &r, const compute::float3 &albedo, const char *what) {
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(r.mean[c], albedo[c], 4.0 * r.error[c] + 1e-3)
            << what << ", channel " << c << ": " << r.mean[c] << " +- " << r.error[c];
}

TEST(UsdMaterialResolution, EachPrimShowsTheMaterialUsdImagingResolvesForIt) {
    const std::string stage = TempPath("resolution.usda");
    std::ofstream(stage) << StageText();
    // The default path and the same path asked for by name.
    for (const std::vector<std::string> &choice :
         {std::vector<std::string>{"--verbose"}, std::vector<std::string>{"--usd-imaging", "scene-indices", "--verbose"}}) {
        SCOPED_TRACE(choice.size() == 1 ? "default" : "scene-indices");
        const ProgramOutcome run = RenderStage(stage, "resolution" + std::to_string(choice.size()), choice);
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_EQ(run.pixels.size(), size_t(kSize) * kSize);
        ExpectReads(QuadAt(run.pixels, -3), {0.8f, 0.05f, 0.05f}, "the stronger red binding of an instance");
        ExpectReads(QuadAt(run.pixels, -1), {0.05f, 0.05f, 0.8f}, "the stronger blue binding of an instance");
        ExpectReads(QuadAt(run.pixels, 1), {0.5f, 0.5f, 0.5f}, "a weaker binding under the prototype's");
        ExpectReads(QuadAt(run.pixels, 3), {0.2f, 0.6f, 0.3f}, "the universal network");
        EXPECT_NE(run.output.find("the \"mtlx\" network of /Looks/TwoNetworks cannot be translated"), std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("ND_open_pbr_surface_surfaceshader"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("/Looks/TwoNetworks uses its universal network instead"), std::string::npos)
            << run.output;
    }
}

TEST(UsdMaterialResolution, TheLegacyDelegateIsChosenByNameAndBadChoicesAreRefused) {
    const std::string stage = TempPath("resolution_legacy.usda");
    std::ofstream(stage) << StageText();
    const ProgramOutcome legacy = RenderStage(stage, "legacy", {"--usd-imaging=legacy"});
    ASSERT_EQ(legacy.status, 0) << legacy.output;
    ASSERT_EQ(legacy.pixels.size(), size_t(kSize) * kSize);
    for (const double x : {-3.0, -1.0, 1.0})
        ExpectReads(QuadAt(legacy.pixels, x), {0.5f, 0.5f, 0.5f}, "an instance with the prototype's binding");

    const ProgramOutcome refused = RenderStage(stage, "refused", {"--usd-imaging", "hydra"});
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_NE(refused.output.find("--usd-imaging expects scene-indices or legacy, not \"hydra\""), std::string::npos)
        << refused.output;
}

} // namespace
} // namespace orvane::examples
