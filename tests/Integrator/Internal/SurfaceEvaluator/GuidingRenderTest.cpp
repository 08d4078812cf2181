// Guiding changes how paths are drawn, never what they estimate: a closed,
// lit box rendered past the passes where every mixing schedule has reached
// its cap agrees block by block with BSDF sampling alone, within the noise
// that two renders of each kind show, in a unit box and (the focal guide)
// in a box of the sample scene's millimetres. The polynomial evaluator's film decay
// rescales the accumulated film during the render and must leave the
// normalised image as it is; "debug" shows the focal guide's density at
// first hits.
//
// Under the sanitizers (ORVANE_TEST_PATH_DIVISOR) the block comparisons
// trace a fraction of their samples: their tolerance is the noise the two
// renders of each kind measure, so it widens with the paths they lose, and
// guiding estimates the same image from its first pass on. The debug image
// keeps every sample: it needs a guide that has learnt the box.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Support/PathBudget.h"

#include "Integrator/Internal/IntegratorImpl.h"
#include "Integrator/Internal/SurfaceEvaluator/FocalGuidingEvaluator.h"
#include "Internal/Utility/Distributions/Gaussian3DDirectional.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <initializer_list>
#include <vector>

namespace orvane::test {
namespace {

constexpr uint32_t kSize = 24, kBlocks = 4, kSamples = 260;

using Blocks = std::array<double, kBlocks * kBlocks>;

// One render's block means and its pixels (the mean of the three channels).
struct BlockImage {
    Blocks means{};
    std::vector<double> pixels;
};

uint32_t BlockOf(uint32_t x, uint32_t y) {
    const uint32_t side = kSize / kBlocks;
    return (y / side) * kBlocks + x / side;
}

// The scene's size: the unit box [-1, 1]^3, or the box [0, 550]^3 of a
// scene in millimetres (the sample scene's size and place). The guides'
// initial parameters lie in [0, 0.825], so in the millimetre box the focal
// guide's lobes are fractions of a unit at the box's corner, seen from
// hundreds of units: sharp peaks, as in the sample scene.
enum class Scale { Unit, Millimetres };

void BuildBox(MegaKernelRender &render, Scale scale) {
    render.Settings().depth = 4;
    render.AddMaterial("grey", {float3{0.6f}, float3{0.0f}, 1.0f});
    const float s = scale == Scale::Unit ? 1.0f : 275.0f;
    const float3 shift = scale == Scale::Unit ? float3{0.0f} : float3{1.0f};
    const auto at = [&](const float3 &unit) { return (unit + shift) * s; };
    render.AddClosedBox("grey", {}, 0, shift * s, s);
    render.AddRectLight("lamp", at(float3{0.0f, 0.95f, 0.0f}), float3{0.0f, -1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f},
                        0.6f * s, 0.6f * s, float3{6.0f});
    render.SetCamera(at(float3{0.0f, 0.0f, -0.9f}), float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.6f);
}

// With `debug` set also the "debug" AOV, the first hits' ray directions
// ("rayDir") and the focal guide's mixture after the last pass.
struct DebugImage {
    std::vector<float4> debug, rayDir;
    G3DMixture<4> mixture;
};

BlockImage RenderBlocks(const std::string &evaluator, DebugImage *debug = nullptr, Scale scale = Scale::Unit,
                        uint32_t fullSamples = kSamples) {
    const uint32_t samples = debug ? fullSamples : static_cast<uint32_t>(DividedSamples(int(fullSamples)));
    MegaKernelRender render;
    if (!evaluator.empty()) render.Settings().setString("SurfaceEvaluator", evaluator);
    BuildBox(render, scale);
    BlockImage blocks;
    std::vector<std::string> aovs;
    if (debug) aovs = {"debug", "rayDir"};
    EXPECT_TRUE(render.Render(kSize, kSize, samples, aovs));
    const std::vector<float4> beauty = render.Download("beauty");
    const uint32_t side = kSize / kBlocks;
    blocks.pixels.resize(size_t{kSize} * kSize);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const float4 &p = beauty[size_t{y} * kSize + x];
            const double v = (p.x + p.y + p.z) / 3.0;
            blocks.pixels[size_t{y} * kSize + x] = v;
            blocks.means[BlockOf(x, y)] += v / (side * side);
        }
    if (debug) {
        debug->debug = render.Download("debug");
        debug->rayDir = render.Download("rayDir");
        const auto *integrator = dynamic_cast<const IntegratorImpl *>(render.core->GetIntegrator());
        const auto *focal = integrator ? dynamic_cast<const FocalGuidingEvaluator *>(integrator->GetSurfaceEvaluator())
                                       : nullptr;
        EXPECT_NE(focal, nullptr);
        if (focal) focal->BuildMixture(focal->Parameters().data(), float3{0.0f}, debug->mixture);
    }
    return blocks;
}

// The relative variance of each block mean of one render, from two renders
// of one kind: pixels are independent estimates (a guide learned from earlier
// passes leaves every later sample unbiased, so errors stay uncorrelated),
// and half the square of a pixel's difference between the renders estimates
// its variance. Each block gets its own noise, with one degree of freedom per
// pixel: a guide can be much noisier in some blocks than in others (the G3D
// guide on the floor, several times the walls'), and one level for the
// whole image would hold those blocks to a fraction of their noise.
Blocks RelativeBlockVariance(const BlockImage &a, const BlockImage &b) {
    const double n = double(kSize / kBlocks) * double(kSize / kBlocks);
    Blocks variance{};
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const size_t i = size_t{y} * kSize + x;
            const double d = a.pixels[i] - b.pixels[i];
            variance[BlockOf(x, y)] += d * d / (2.0 * n * n);
        }
    for (size_t k = 0; k < variance.size(); ++k) {
        const double mean = 0.5 * (a.means[k] + b.means[k]);
        variance[k] /= mean * mean;
    }
    return variance;
}

void ExpectAgreementBlockByBlock(std::initializer_list<const char *> evaluators, Scale scale = Scale::Unit,
                                 uint32_t samples = kSamples) {
    const BlockImage u1 = RenderBlocks("", nullptr, scale, samples), u2 = RenderBlocks("", nullptr, scale, samples);
    const Blocks uniformVariance = RelativeBlockVariance(u1, u2);
    for (const char *evaluator : evaluators) {
        const BlockImage g1 = RenderBlocks(evaluator, nullptr, scale, samples),
                         g2 = RenderBlocks(evaluator, nullptr, scale, samples);
        const Blocks guidedVariance = RelativeBlockVariance(g1, g2);
        double uniformSum = 0.0, guidedSum = 0.0, sumVariance = 0.0;
        for (size_t i = 0; i < u1.means.size(); ++i) {
            const double u = 0.5 * (u1.means[i] + u2.means[i]), g = 0.5 * (g1.means[i] + g2.means[i]);
            ASSERT_GT(u, 0.0) << "block " << i << " is black";
            // Means of two renders each; five standard deviations, and no
            // tighter than 0.5 % where both kinds happen to agree closely.
            const double variance = (uniformVariance[i] + guidedVariance[i]) / 2.0;
            const double tolerance = std::max(0.005, 5.0 * std::sqrt(variance));
            EXPECT_NEAR(g / u, 1.0, tolerance) << evaluator << " block " << i << " noise "
                                               << std::sqrt(uniformVariance[i]) << " / "
                                               << std::sqrt(guidedVariance[i]);
            uniformSum += u;
            guidedSum += g;
            sumVariance += variance * u * u;
        }
        // The whole image: its blocks' noise adds. Five of its standard
        // deviations stay below 1 %, so a loss of 1 % shows.
        const double tolerance = std::max(0.003, 5.0 * std::sqrt(sumVariance) / uniformSum);
        EXPECT_NEAR(guidedSum / uniformSum, 1.0, tolerance) << evaluator;
        if (PathDivisor() == 1) {
            EXPECT_LT(tolerance, 0.01) << evaluator;
        }
    }
}

TEST(GuidingRender, EveryEvaluatorAgreesWithBSDFSamplingBlockByBlock) { ExpectAgreementBlockByBlock({"Guiding", "Focal"}); }

TEST(GuidingRender, G3DAgreesWithBSDFSamplingBlockByBlock) { ExpectAgreementBlockByBlock({"G3D"}); }

// The sample scene's size, where the focal guide's lobes are sharp peaks
// at the box's corner and three quarters of its draws go to them: four times
// the samples keep five standard deviations of the image below 1 % (at twice
// them the estimate of those five came to 1.00-1.02 % from run to run).
TEST(GuidingRender, FocalAgreesWithBSDFSamplingInAMillimetreScene) {
    ExpectAgreementBlockByBlock({"Focal"}, Scale::Millimetres, 4 * kSamples);
}

TEST(GuidingRender, DebugShowsTheFocalDensityAtFirstHits) {
    DebugImage image;
    RenderBlocks("Focal", &image);
    ASSERT_EQ(image.debug.size(), size_t{kSize} * kSize);
    // Seen from the camera, along each pixel's mean first-hit direction. The
    // AOV holds the last pass's value, from one sample somewhere inside the
    // pixel and the parameters before the last step: within 15 %, and a few
    // per cent on average.
    construct_directional(image.mixture, float3{0.0f, 0.0f, -0.9f});
    float lowest = 1e30f, highest = 0.0f;
    double error = 0.0;
    for (size_t i = 0; i < image.debug.size(); ++i) {
        const float4 &p = image.debug[i];
        ASSERT_TRUE(std::isfinite(p.x)) << i;
        EXPECT_EQ(p.x, p.y);
        EXPECT_EQ(p.x, p.z);
        const float3 d = compute::normalize(image.rayDir[i].xyz());
        const float expected = pdf_directional(image.mixture, d);
        EXPECT_NEAR(p.x, expected, 0.15f * expected + 1e-4f) << "pixel " << i;
        error += std::abs(p.x - expected) / (expected + 1e-4f);
        lowest = std::min(lowest, p.x);
        highest = std::max(highest, p.x);
    }
    EXPECT_LT(error / static_cast<double>(image.debug.size()), 0.03);
    EXPECT_GT(highest, 1.2f * lowest) << "a density over directions varies across the image";
}

} // namespace
} // namespace orvane::test
