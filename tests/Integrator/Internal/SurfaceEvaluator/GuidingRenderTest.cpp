// Guiding changes how paths are drawn, never what they estimate: a closed,
// lit box rendered past the passes where every mixing schedule has reached
// its cap agrees block by block with BSDF sampling alone, within the noise
// that two renders of each kind show. The polynomial evaluator's film decay
// rescales the accumulated film during the render and must leave the
// normalised image as it is; "debug" shows the focal guide's density at
// first hits.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

constexpr uint32_t kSize = 24, kBlocks = 4, kSamples = 260;

using Blocks = std::array<double, kBlocks * kBlocks>;

void BuildBox(MegaKernelRender &render) {
    render.Settings().depth = 4;
    render.AddMaterial("grey", {float3{0.6f}, float3{0.0f}, 1.0f});
    render.AddClosedBox("grey");
    render.AddRectLight("lamp", float3{0.0f, 0.95f, 0.0f}, float3{0.0f, -1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f},
                        0.6f, 0.6f, float3{6.0f});
    render.SetCamera(float3{0.0f, 0.0f, -0.9f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.6f);
}

Blocks RenderBlocks(const std::string &evaluator, std::vector<float4> *debug = nullptr) {
    MegaKernelRender render;
    if (!evaluator.empty()) render.Settings().setString("SurfaceEvaluator", evaluator);
    BuildBox(render);
    Blocks blocks{};
    std::vector<std::string> aovs;
    if (debug) aovs.push_back("debug");
    EXPECT_TRUE(render.Render(kSize, kSize, kSamples, aovs));
    const std::vector<float4> beauty = render.Download("beauty");
    const uint32_t side = kSize / kBlocks;
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const float4 &p = beauty[size_t{y} * kSize + x];
            blocks[(y / side) * kBlocks + x / side] += (p.x + p.y + p.z) / (3.0 * side * side);
        }
    if (debug) *debug = render.Download("debug");
    return blocks;
}

// Relative noise of one render's block means, from two renders: the mean
// square of their relative differences is twice its square.
double RelativeNoise(const Blocks &a, const Blocks &b) {
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = (a[i] - b[i]) / (0.5 * (a[i] + b[i]));
        sum += d * d;
    }
    return std::sqrt(sum / (2.0 * a.size()));
}

TEST(GuidingRender, EveryEvaluatorAgreesWithBSDFSamplingBlockByBlock) {
    const Blocks u1 = RenderBlocks(""), u2 = RenderBlocks("");
    const double uniformNoise = RelativeNoise(u1, u2);
    for (const char *evaluator : {"Guiding", "Focal", "G3D"}) {
        const Blocks g1 = RenderBlocks(evaluator), g2 = RenderBlocks(evaluator);
        const double guidedNoise = RelativeNoise(g1, g2);
        // Means of two renders each; five standard deviations, and no
        // tighter than 0.5 % where both kinds happen to agree closely.
        const double tolerance = std::max(0.005, 5.0 * std::sqrt((uniformNoise * uniformNoise +
                                                                  guidedNoise * guidedNoise) / 2.0));
        double uniformSum = 0.0, guidedSum = 0.0;
        for (size_t i = 0; i < u1.size(); ++i) {
            const double u = 0.5 * (u1[i] + u2[i]), g = 0.5 * (g1[i] + g2[i]);
            ASSERT_GT(u, 0.0) << "block " << i << " is black";
            EXPECT_NEAR(g / u, 1.0, tolerance) << evaluator << " block " << i << " noise " << uniformNoise << " / "
                                               << guidedNoise;
            uniformSum += u;
            guidedSum += g;
        }
        // The whole image averages 16 blocks: four times less noise.
        EXPECT_NEAR(guidedSum / uniformSum, 1.0, std::max(0.003, tolerance / 4.0)) << evaluator;
    }
}

TEST(GuidingRender, DebugShowsTheFocalDensityAtFirstHits) {
    std::vector<float4> debug;
    RenderBlocks("Focal", &debug);
    ASSERT_EQ(debug.size(), size_t{kSize} * kSize);
    float lowest = 1e30f, highest = 0.0f;
    for (const float4 &p : debug) {
        // One value in three channels, every pixel's first hit written.
        ASSERT_TRUE(std::isfinite(p.x));
        EXPECT_EQ(p.x, p.y);
        EXPECT_EQ(p.x, p.z);
        lowest = std::min(lowest, p.x);
        highest = std::max(highest, p.x);
    }
    EXPECT_GT(lowest, 0.0f);
    EXPECT_GT(highest, lowest) << "a density over directions varies across the image";
}

} // namespace
} // namespace orvane::test
