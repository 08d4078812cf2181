// The denoiser node: its parameters, and "beauty" denoised in place with the
// device's denoiser, alpha untouched.
#include "Scene/Internal/PostProcessDenoiser.h"

#include "Internal/Support/LogCapture.h"
#include "Internal/Support/SyntheticAOVs.h"
#include "Scene/Camera.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace orvane {
namespace {

using compute::float4;

// Runs the denoiser on a small noisy grey image whose true value is known, so success is measured
// as a drop in squared error. FillNoisy produces the same input for each frame with the same AOVs,
// and Error is taken before and after Execute on the same frame. The tests cover the declared
// inputs and AOV requests, a run with both guides, and a run with "normal" absent.
constexpr uint32_t W = 32, H = 32;

// A flat grey of albedo 0.5 under +-50 % noise, alpha varying per pixel.
void FillNoisy(test::SyntheticAOVs &frame) {
    // The fixed seed gives both runs of the in-place test identical noise, without which their
    // results could not be compared exactly.
    std::mt19937 rng{3};
    std::uniform_real_distribution<float> u{0.5f, 1.5f};
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            const float v = 0.5f * u(rng);
            frame.Set("beauty", x, y, {v, v, v, 0.01f * float(x)});
            // Guides are filled only where the frame has them, which lets the missing-guide test
            // share this function.
            if (frame.resource.film.aovs.count("albedo")) frame.Set("albedo", x, y, {0.5f, 0.5f, 0.5f, 1.0f});
            if (frame.resource.film.aovs.count("normal")) frame.Set("normal", x, y, {0.0f, 0.0f, 1.0f, 1.0f});
        }
}

// A sum, not a mean, so only ratios on equal sizes are meaningful. Noise uniform over [0.25, 0.75)
// has variance 1/48, which makes about 21 over the 1024 pixels before denoising.
double Error(const test::SyntheticAOVs &frame) {
    double e = 0.0;
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) e += std::pow(frame.Sum("beauty", x, y).x - 0.5, 2.0);
    return e;
}

TEST(PostProcessDenoiserTest, ParametersAndRequests) {
    PostProcessDenoiser node{"denoise"};
    EXPECT_EQ(node.Type(), POST_PROCESS_DENOISER);
    EXPECT_EQ(node.ValueType("in"), GRAPH_DATA_IMAGE);
    EXPECT_EQ(node.Inputs().at("blend").floatValue, 1.0f);
    EXPECT_EQ(node.Outputs().at("out").type, GRAPH_DATA_IMAGE);
    std::unordered_set<std::string> aovs;
    node.GetRequiredAOVs(aovs);
    EXPECT_EQ(aovs, (std::unordered_set<std::string>{"normal", "albedo"}));
}

TEST(PostProcessDenoiserTest, DenoisesBeautyInPlaceAndLeavesAlphaAlone) {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
    std::vector<float4> results[2];
    // Run 0 keeps the default "blend" of 1 and run 1 sets it to 0; everything else is the same.
    for (int run = 0; run < 2; ++run) {
        test::SyntheticAOVs frame{W, H, {{"albedo", ""}, {"normal", ""}}};
        FillNoisy(frame);
        const double before = Error(frame);
        PostProcessDenoiser node{"denoise"};
        if (run == 1) node.SetValue("blend", 0.0f, false);
        node.Initialize(device, &frame.resource, W, H, NodeMap{});
        node.Execute(KernelCamera{}, 0, stream, 1);
        EXPECT_LT(Error(frame), 0.1 * before);
        // Alpha differs per column, so a shifted or smoothed alpha would fail the exact
        // comparison.
        for (uint32_t x = 0; x < W; ++x) EXPECT_EQ(frame.Sum("beauty", x, 7).w, 0.01f * float(x)) << "alpha";
        for (uint32_t i = 0; i < W * H; ++i) results[run].push_back(frame.Sum("beauty", i % W, i / W));
    }
    // ASSERT stops at the first differing pixel instead of reporting up to 1024 of them.
    for (size_t i = 0; i < results[0].size(); ++i)
        ASSERT_EQ(results[0][i].x, results[1][i].x) << "\"blend\" is not read, pixel " << i;
}

TEST(PostProcessDenoiserTest, AMissingGuideIsLeftOutWithAWarning) {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
    test::SyntheticAOVs frame{W, H, {{"albedo", ""}}};
    FillNoisy(frame);
    const double before = Error(frame);
    // The capture must exist before Initialize, which is where the warning is issued.
    test::LogCapture log;
    PostProcessDenoiser node{"denoise"};
    node.Initialize(device, &frame.resource, W, H, NodeMap{});
    EXPECT_NE(log.Text().find("\"normal\" is not rendered"), std::string::npos) << log.Text();
    node.Execute(KernelCamera{}, 0, stream, 1);
    // The bound is twice as loose as with both guides.
    EXPECT_LT(Error(frame), 0.2 * before);
}

} // namespace
} // namespace orvane
