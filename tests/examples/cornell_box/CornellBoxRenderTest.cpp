// The sample scene rendered by the command-line host against an independent
// estimate of the same picture (tests/examples/Support/CornellReference.h):
// the mean pixel value of the beauty at 16 bounces must agree within the
// noise of both estimates. And the same picture through the physical lens
// camera, oriented as the thin-lens camera's.

#include "RenderJob.h"
#include "Support/PathBudget.h"
#include "examples/Support/CornellReference.h"
#include "examples/Support/SeededRenderOptions.h"

#include "RenderCore/RenderCore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace orvane::examples {
namespace {

// The mean pixel value through integrator `integrator`, against the
// reference estimate within 3 %.
void ExpectCornellMean(int integrator) {
    std::ifstream description(ORVANE_CORNELL_JSON);
    ASSERT_TRUE(description.good());
    const test::CornellReference reference{nlohmann::json::parse(description)};
    constexpr int kSide = 64, kDepth = 16, kFullSamples = 256;
    const int samples = test::DividedSamples(kFullSamples);
    const test::CornellReference::V expected = reference.meanPixel(kSide, kSide, samples, kDepth);

    RenderOptions options;
    options.scenePath = ORVANE_CORNELL_KSS;
    options.integrator = integrator;
    options.samples = samples;
    options.width = options.height = kSide;
    options.depth = kDepth;
    options.aovs.clear();
    options.outputPrefix = (std::filesystem::path(::testing::TempDir()) / "cornell_box_render").string();
    std::ostringstream out, err;
    const RenderOutcome outcome = RunRender(WithTestSeed(options), out, err);
    EXPECT_EQ(outcome.beautyMean.nonFinitePixels, 0u);

    // About 0.6 % of the picture is the lamp (radiance 17, 12, 4): most of the
    // noise of either estimate at 1M paths comes from it, around 1 %.
    const double want[3] = {expected.x, expected.y, expected.z};
    const double tolerance = 0.03 * test::NoiseWidening(kFullSamples);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(outcome.beautyMean.rgb[c], want[c], tolerance * want[c])
            << "integrator " << integrator << " channel " << c << "\n" << err.str();
}

TEST(CornellBoxRender, MeanPixelValueAgreesWithAnIndependentEstimate) { ExpectCornellMean(0); }

// The wavefront stages make the same picture.
TEST(CornellBoxRender, WavefrontMeanPixelValueAgreesWithAnIndependentEstimate) { ExpectCornellMean(1); }

// The host hands the core its camera with `up` negated so that the first
// row is the top; through the lens the red wall must still be on the left
// and the lamp at the top.
TEST(CornellBoxRender, PhysicalCameraShowsTheBoxTheRightWayUp) {
    for (const bool physical : {false, true}) {
        RenderOptions options;
        options.scenePath = ORVANE_CORNELL_KSS;
        options.width = options.height = 48;
        options.depth = 4;
        options.aovs.clear();
        if (physical) options.settings.push_back({"", "CameraType", "Physical"});
        const std::unique_ptr<RenderCore> core = PrepareRender(WithTestSeed(options));
        // Every sample, whatever the sanitizers' path divisor: the physical
        // camera's picture is dark, and at 8 samples its fireflies outweigh the
        // halves' difference in about every other run.
        constexpr uint32_t spp = 64;
        core->Sample(spp, spp);
        ASSERT_EQ(core->AccumulatedSamples(), spp);
        std::vector<compute::float4> pixels(48 * 48);
        core->DownloadPixels(pixels.data(), "beauty");
        double redLeft = 0.0, redRight = 0.0, top = 0.0, bottom = 0.0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                const compute::float4 &p = pixels[y * 48 + x];
                (x < 24 ? redLeft : redRight) += p.x - p.y;
                (y < 24 ? top : bottom) += p.x + p.y + p.z;
            }
        const char *name = physical ? "physical camera" : "thin-lens camera";
        EXPECT_GT(redLeft, 1.5 * redRight) << name;
        EXPECT_GT(top, 2.0 * bottom) << name;
    }
}

} // namespace
} // namespace orvane::examples
