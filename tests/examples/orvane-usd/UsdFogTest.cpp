// "--set fog=true" fills the stage orvane-usd renders with fog of extinction
// "fogDensity": a glowing quad seen head-on through it keeps e^(-sigma d) of
// its radiance under every integrator, at the depth where a camera ray that
// scatters carries nothing (the stage has no light to sample there): 1 for
// the path tracers, which shade a hit only below the limit, 0 for GI
// caching, which shades every hit of a camera ray and ends it at a scatter
// at depth 0. "fog=false" renders the stage without fog.

#include "examples/Support/ExrBeauty.h"
#include "examples/Support/UsdHostRun.h"

#include "Internal/Support/TempFolder.h"
#include "examples/Support/TempPath.h"
#include "Support/PathBudget.h"
#include "Support/TestSeeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace orvane::examples {
namespace {

// A black quad glowing with radiance 1 at z = 0, facing the camera 10 units
// away on the z axis; the camera's long lens (0.6 degrees off the axis at
// the film's edge) keeps every chord within 6e-5 of 10. Its near plane lies
// at 1e-4: the path tracers' camera rays start there, GI caching's media
// walk at the lens.
constexpr double kDistance = 10.0;
const char *const kGlowStage = R"(#usda 1.0
def Material "glow"
{
    token outputs:surface.connect = </glow/surface.outputs:surface>
    def Shader "surface"
    {
        uniform token info:id = "UsdPreviewSurface"
        int inputs:useSpecularWorkflow = 1
        color3f inputs:diffuseColor = (0, 0, 0)
        color3f inputs:emissiveColor = (1, 1, 1)
        token outputs:surface
    }
}
def Mesh "quad" (prepend apiSchemas = ["MaterialBindingAPI"])
{
    int[] faceVertexCounts = [4]
    int[] faceVertexIndices = [0, 1, 2, 3]
    point3f[] points = [(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)]
    rel material:binding = </glow>
}
def Camera "camera"
{
    float2 clippingRange = (0.0001, 1000000)
    float focalLength = 1000
    double3 xformOp:translate = (0, 0, 10)
    uniform token[] xformOpOrder = ["xformOp:translate"]
}
)";

// The beauty's mean red over the pixels, or -1 when the run failed.
double MeanRed(const std::string &stage, const std::string &prefix, int samples,
               const std::vector<std::string> &more) {
    std::vector<std::string> args{stage,    "--width", "16",    "--height", "16",
                                  "--spp",  std::to_string(samples), "--aovs", "", "--quiet", "--out", prefix};
    args.insert(args.end(), more.begin(), more.end());
    std::string errors;
    const int status = RunUsdHost(args, errors);
    EXPECT_EQ(status, 0) << errors;
    if (status != 0) return -1.0;
    const std::vector<compute::float4> beauty = ReadBeautyPixels(prefix + ".exr");
    EXPECT_EQ(beauty.size(), 256u);
    if (beauty.empty()) return -1.0;
    double sum = 0.0;
    for (const compute::float4 &p : beauty) sum += p.x;
    return sum / double(beauty.size());
}

TEST(UsdFog, AGlowingQuadSeenThroughTheFogKeepsItsTransmittance) {
    const std::string stage = TempPath("glow.usda");
    std::ofstream(stage) << kGlowStage;
    const std::string seed = "seed=" + std::to_string(test::ShiftedSeed(1061u));
    // Every camera ray meets the quad: each sample reads its radiance.
    EXPECT_NEAR(MeanRed(stage, TempPath("clear"), 1, {"--depth", "1", "--set", "fog=false", "--set", seed}), 1.0,
                1e-5);
    const double sigma = 0.1, expected = std::exp(-sigma * kDistance);
    const int samples = test::DividedSamples(1024);
    // Each sample reads 1 or 0: 4 standard errors of 262,144 samples are 1 %
    // of e^-1.
    const double error = std::sqrt(expected * (1.0 - expected) / (256.0 * samples));
    const struct {
        const char *integrator, *depth;
    } cases[] = {{"0", "1"}, {"1", "1"}, {"3", "1"}, {"4", "0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("integrator ") + c.integrator);
        const double mean = MeanRed(stage, TempPath(std::string("fog") + c.integrator), samples,
                                    {"--integrator", c.integrator, "--depth", c.depth, "--set", "fog=true", "--set",
                                     "fogDensity=0.1", "--set", seed});
        EXPECT_NEAR(mean, expected, 4.0 * error + 1e-4);
    }
}

} // namespace
} // namespace orvane::examples
