// orvane-usd renders a glowing UsdPreviewSurface as the scene's own nodes
// do: a sphere of radius 1 of diffuse colour 0.5 and emissive colour 0.5,
// no specular, under a white dome of radiance 1, sees nothing but the dome
// and reads 0.5 + 0.5 = 1 over its disc under every integrator; GI caching
// counts the emission once (it read 1.16: its probes gave the sphere's own
// glow back to it).

#include "Internal/Support/TempFolder.h"
#include "examples/Support/TempPath.h"
#include "Support/PathBudget.h"
#include "Support/TestSeeds.h"
#include "examples/Support/ExrBeauty.h"
#include "examples/Support/ProgramRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace orvane::examples {
namespace {

// The camera 5 units from the centre sees the sphere's outline about the
// film's edge; the middle half of the film lies well inside it.
const char *const kGlowingSphere = R"(#usda 1.0
def Material "glow"
{
    token outputs:surface.connect = </glow/surface.outputs:surface>
    def Shader "surface"
    {
        uniform token info:id = "UsdPreviewSurface"
        int inputs:useSpecularWorkflow = 1
        color3f inputs:diffuseColor = (0.5, 0.5, 0.5)
        color3f inputs:specularColor = (0, 0, 0)
        color3f inputs:emissiveColor = (0.5, 0.5, 0.5)
        token outputs:surface
    }
}
def Sphere "ball" (prepend apiSchemas = ["MaterialBindingAPI"])
{
    double radius = 1
    rel material:binding = </glow>
}
def DomeLight "sky"
{
    float inputs:intensity = 1
}
def Camera "camera"
{
    float focalLength = 50
    float horizontalAperture = 20
    float verticalAperture = 20
    float2 clippingRange = (0.01, 1000)
    double3 xformOp:translate = (0, 0, 5)
    uniform token[] xformOpOrder = ["xformOp:translate"]
}
)";

constexpr int kSize = 32;

// The mean of the middle 16 x 16 pixels, per channel.
compute::float3 MiddleMean(const std::vector<compute::float4> &pixels) {
    double sum[3]{};
    for (int row = kSize / 4; row < 3 * kSize / 4; ++row)
        for (int column = kSize / 4; column < 3 * kSize / 4; ++column)
            for (int c = 0; c < 3; ++c) sum[c] += pixels[size_t(row) * kSize + size_t(column)][c];
    const double n = (kSize / 2) * (kSize / 2);
    return {float(sum[0] / n), float(sum[1] / n), float(sum[2] / n)};
}

TEST(UsdGlowingSphere, AGlowingPreviewSurfaceReadsItsAlbedoPlusItsEmission) {
    const std::string stage = TempPath("glowing_sphere.usda");
    std::ofstream(stage) << kGlowingSphere;
    const int samples = 64;
    for (const char *integrator : {"0", "1", "3", "4"}) {
        SCOPED_TRACE(std::string("integrator ") + integrator);
        const std::string prefix = TempPath(std::string("glow") + integrator);
        const ProgramRun run = RunProgram({ORVANE_USD_PROGRAM, stage, "--width", std::to_string(kSize), "--height",
                                           std::to_string(kSize), "--spp",
                                           std::to_string(test::DividedSamples(samples)), "--depth", "64",
                                           "--integrator", integrator, "--aovs", "", "--threads", "4", "--out",
                                           prefix, "--set", "seed=" + std::to_string(test::NextTestSeed())},
                                          TempPath(std::string("glow") + integrator + ".log"));
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<compute::float4> pixels = ReadBeautyPixels(prefix + ".exr");
        ASSERT_EQ(pixels.size(), size_t(kSize) * kSize);
        const compute::float3 mean = MiddleMean(pixels);
        // 1 % of the reading, widened where the samples are divided.
        const double bound = 0.01 * test::NoiseWidening(samples);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(mean[c], 1.0, bound) << "channel " << c;
    }
}

} // namespace
} // namespace orvane::examples
