// orvane-usd, run as its own process with a deadline, on a skinned strip
// whose second blend shape USD's deformer cannot apply (a negative point
// index, one past the points, more point indices than offsets): on both of
// UsdImaging's paths it ends within the deadline with status 0, a warning
// that names the prim and the blend shape, and the picture of the same
// stage without that blend shape (its other shape still applied), at the
// same seed. UsdImaging's legacy path once built its offset table from such
// a shape unchecked and wrote outside it (a crash, or a hang in a damaged
// heap).

#include "Internal/Support/TempFolder.h"
#include "examples/Support/TempPath.h"
#include "Support/TestSeeds.h"
#include "examples/Support/ExrBeauty.h"
#include "examples/Support/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace orvane::examples {
namespace {

// A run that has not ended by then counts as hung (a render of this stage
// takes well under a second).
constexpr double kDeadlineSeconds = 60.0;
constexpr int kSize = 16;

// Two quads bound to one joint, under a white dome, seen from +z; the shape
// "lift" raises the strip's right edge, "bad" holds `badIndices` and two
// offsets; `withBad` lists it on the mesh.
std::string StripStage(const std::string &badIndices, bool withBad) {
    const std::string shapes = withBad ? R"(["lift", "bad"])" : R"(["lift"])";
    const std::string targets = withBad ? "[</Root/Skin/lift>, </Root/Skin/bad>]" : "[</Root/Skin/lift>]";
    return R"(#usda 1.0
(
    upAxis = "Y"
)
def Camera "camera"
{
    double3 xformOp:translate = (0, 0, 6)
    uniform token[] xformOpOrder = ["xformOp:translate"]
}
def DomeLight "dome"
{
}
def SkelRoot "Root" (
    prepend apiSchemas = ["SkelBindingAPI"]
)
{
    rel skel:skeleton = </Root/Skel>
    rel skel:animationSource = </Root/Anim>
    def Skeleton "Skel"
    {
        uniform token[] joints = ["a"]
        uniform matrix4d[] bindTransforms = [((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1))]
        uniform matrix4d[] restTransforms = [((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1))]
    }
    def SkelAnimation "Anim"
    {
        uniform token[] joints = ["a"]
        float3[] translations = [(0, 0, 0)]
        quatf[] rotations = [(1, 0, 0, 0)]
        half3[] scales = [(1, 1, 1)]
        uniform token[] blendShapes = ["lift", "bad"]
        float[] blendShapeWeights = [1, 1]
    }
    def Mesh "Skin" (
        prepend apiSchemas = ["SkelBindingAPI"]
    )
    {
        int[] faceVertexCounts = [4, 4]
        int[] faceVertexIndices = [0, 1, 4, 3, 1, 2, 5, 4]
        point3f[] points = [(-1, -0.5, 0), (0, -0.5, 0), (1, -0.5, 0), (-1, 0.5, 0), (0, 0.5, 0), (1, 0.5, 0)]
        int[] primvars:skel:jointIndices = [0] (
            interpolation = "constant"
        )
        float[] primvars:skel:jointWeights = [1] (
            interpolation = "constant"
        )
        uniform token[] skel:blendShapes = )" +
           shapes + R"(
        rel skel:blendShapeTargets = )" +
           targets + R"(
        def BlendShape "lift"
        {
            uniform vector3f[] offsets = [(0, 0.5, 0), (0, 0.5, 0)]
            uniform int[] pointIndices = [2, 5]
        }
        def BlendShape "bad"
        {
            uniform vector3f[] offsets = [(0.5, 0, 0), (0.5, 0, 0)]
            uniform int[] pointIndices = )" +
           badIndices + R"(
        }
    }
}
)";
}

struct Outcome : ProgramRun {
    std::vector<compute::float4> pixels;
};

Outcome Render(const std::string &usda, const std::string &name, const char *population, uint32_t seed) {
    const std::string stage = TempPath(name + ".usda"), prefix = TempPath(name), log = TempPath(name + ".log");
    std::ofstream(stage) << usda;
    const std::vector<std::string> args{ORVANE_USD_PROGRAM, stage, "--width", std::to_string(kSize), "--height",
                                        std::to_string(kSize), "--spp", "4", "--aovs", "", "--threads", "2",
                                        "--usd-imaging", population, "--out", prefix,
                                        "--set", "seed=" + std::to_string(seed)};
    Outcome run{RunProgram(args, log, kDeadlineSeconds), {}};
    if (run.status == 0) run.pixels = ReadBeautyPixels(prefix + ".exr");
    return run;
}

TEST(UsdBlendShape, AShapeUsdCannotApplyIsLeftOutWithAWarningOnBothPaths) {
    const struct {
        const char *name, *indices;
    } cases[] = {
        {"NegativeIndex", "[-1, 4]"},
        {"IndexPastThePoints", "[4, 99]"},
        {"MoreIndicesThanOffsets", "[0, 1, 4]"},
    };
    for (const char *population : {"scene-indices", "legacy"}) {
        const uint32_t seed = test::NextTestSeed();
        const Outcome reference = Render(StripStage("[4, 5]", false), std::string("reference-") + population,
                                         population, seed);
        ASSERT_EQ(reference.status, 0) << reference.output;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on " + population);
            const Outcome run = Render(StripStage(c.indices, true), std::string(c.name) + "-" + population,
                                       population, seed);
            ASSERT_FALSE(run.timedOut) << "no end within " << kDeadlineSeconds << " s";
            ASSERT_EQ(run.status, 0) << run.output;
            EXPECT_NE(run.output.find("warning: /Root/Skin: the blend shape \"bad\" (/Root/Skin/bad) is left out"),
                      std::string::npos)
                << run.output;
            ASSERT_EQ(run.pixels.size(), reference.pixels.size());
            double worst = 0.0;
            for (size_t i = 0; i < run.pixels.size(); ++i)
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, double(std::abs(run.pixels[i][k] - reference.pixels[i][k])));
            EXPECT_LE(worst, 1e-6) << "the picture differs from the stage's without the shape";
        }
    }
}

} // namespace
} // namespace orvane::examples
