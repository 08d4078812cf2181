// The sample scene rendered by the command-line host against an independent
// estimate of the same picture (tests/examples/Support/CornellReference.h):
// the mean pixel value of the beauty at 16 bounces must agree within the
// noise of both estimates.

#include "RenderJob.h"
#include "examples/Support/CornellReference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace orvane::examples {
namespace {

TEST(CornellBoxRender, MeanPixelValueAgreesWithAnIndependentEstimate) {
    std::ifstream description(ORVANE_CORNELL_JSON);
    ASSERT_TRUE(description.good());
    const test::CornellReference reference{nlohmann::json::parse(description)};
    constexpr int kSide = 64, kDepth = 16;
    const test::CornellReference::V expected = reference.meanPixel(kSide, kSide, 256, kDepth);

    RenderOptions options;
    options.scenePath = ORVANE_CORNELL_KSS;
    options.samples = 256;
    options.width = options.height = kSide;
    options.depth = kDepth;
    options.aovs.clear();
    options.outputPrefix = (std::filesystem::path(::testing::TempDir()) / "cornell_box_render").string();
    std::ostringstream out, err;
    const RenderOutcome outcome = RunRender(options, out, err);
    EXPECT_EQ(outcome.beautyMean.nonFinitePixels, 0u);

    // About 0.6 % of the picture is the lamp (radiance 17, 12, 4): most of the
    // noise of either estimate at 1M paths comes from it, around 1 %.
    const double want[3] = {expected.x, expected.y, expected.z};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(outcome.beautyMean.rgb[c], want[c], 0.03 * want[c]) << "channel " << c << "\n" << err.str();
}

} // namespace
} // namespace orvane::examples
