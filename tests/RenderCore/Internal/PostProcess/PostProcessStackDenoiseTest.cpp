// The post-process stack with denoising through our OptiX layer: noise goes
// and edges stay, failures fall back to the normalized image, one stack at a
// time owns the process's denoiser, and upscaling doubles the output.
#include "RenderCore/Internal/PostProcess/PostProcessStack.h"

#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/Support/LogCapture.h"
#include "Internal/Support/SyntheticAOVs.h"

#include <cuda/CudaTestHooks.h>
#include <optix/OptixTestHooks.h>

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using compute::float4;
using CS = COLOR_SPACE;

// Sends a noisy synthetic frame through the post-process stack with denoising on and compares the
// texels with the clean scene or with the plain means. Run initializes the stack from the
// fixture's config, executes it, waits and reads the output; tests change the config or arm a hook
// beforehand, then check Denoised, the hook counts and the log. The denoiser, the shared kernels
// and the hooks outlive a single stack, so the fixture resets hooks and kernels around each test.
constexpr uint32_t W = 64, H = 48;
// Used both as the frame's weight and as the divisor in Mean, which keeps the expected values in
// step with the stored sums.
constexpr float kSamples = 16.0f;

// Albedo 0.2 left of x = 32 and 0.8 right of it, lit evenly: the clean
// beauty is the albedo. The noisy one is off by up to +-50 % per pixel.
struct EdgeScene {
    // One random factor serves all three channels, so the noise changes brightness and not hue:
    // 0.1 to 0.3 on the left, 0.4 to 1.2 on the right. The normal is constant, which leaves the
    // albedo as the only guide to the edge.
    EdgeScene() : frame{W, H, {{"albedo", ""}, {"normal", ""}}, kSamples} {
        std::mt19937 rng{11};
        std::uniform_real_distribution<float> u{0.5f, 1.5f};
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                const float a = Clean(x);
                frame.Set("albedo", x, y, {a, a, a, 1.0f});
                frame.Set("normal", x, y, {0.0f, 0.0f, 1.0f, 1.0f});
                const float v = a * u(rng);
                frame.Set("beauty", x, y, {v, v, v, 1.0f});
            }
    }
    static float Clean(uint32_t x) { return x < 32 ? 0.2f : 0.8f; }
    SyntheticAOVs frame;
};

class PostProcessStackDenoiseTest : public ::testing::Test {
protected:
    void SetUp() override {
        optix_test::Reset();
        cuda_test::Reset();
        SharedKernels::Reset();
        // The manager is given a pointer to the fixture's device, so TearDown resets the kernels
        // while that device still exists.
        SharedKernels::Manager()->Init(&device);
        config.denoise = true;
    }
    void TearDown() override {
        optix_test::Reset();
        cuda_test::Reset();
        SharedKernels::Reset();
    }
    // Initialize is called on every run. With an unchanged config it keeps the stack as it is, and
    // with a changed one it rebuilds; the ownership and retry tests below depend on this
    // difference.
    std::vector<float4> Run(PostProcessStack &stack) {
        stack.Initialize(0, device, &scene.frame.resource, W, H, config);
        stream << stack.Execute(&stream, &scene.frame.resource, "beauty", 16u, CS::LINEAR, CS::LINEAR)
               << compute::synchronize();
        return Texels(*stack.OutputHandle());
    }
    // The beauty's means, as the stack shows them undenoised.
    float Mean(uint32_t x, uint32_t y) const { return scene.frame.Sum("beauty", x, y).x / kSamples; }
    // Compares the red channel only and indexes rows of W pixels, so it suits output that is not
    // upscaled.
    bool IsNormalized(const std::vector<float4> &out) const {
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x)
                if (std::abs(out[size_t{y} * W + x].x - Mean(x, y)) > 1e-6f) return false;
        return true;
    }

    compute::Device device = compute::Context{"."}.create_device("cuda");
    compute::Stream stream = device.create_stream();
    EdgeScene scene;
    PostProcessConfig config;
};

TEST_F(PostProcessStackDenoiseTest, NoiseGoesAndTheAlbedoEdgeStays) {
    PostProcessStack stack{device};
    const std::vector<float4> out = Run(stack);
    ASSERT_TRUE(stack.Denoised());
    double before = 0.0, after = 0.0;
    double left = 0.0, right = 0.0;
    for (uint32_t y = 0; y < H; ++y) {
        for (uint32_t x = 0; x < W; ++x) {
            // Keeps columns 4 to 27 and 36 to 59, which is 48 of the 64.
            if ((x >= 4 && x < 28) || (x >= 36 && x < 60)) { // flat, away from the edge and the border
                before += std::pow(Mean(x, y) - EdgeScene::Clean(x), 2.0);
                after += std::pow(out[size_t{y} * W + x].x - EdgeScene::Clean(x), 2.0);
            }
        }
        // Columns 31 and 32 touch the edge from either side. A filter that ignored the albedo
        // would pull both averages towards 0.5, far outside the tolerances below.
        left += out[size_t{y} * W + 31].x;
        right += out[size_t{y} * W + 32].x;
        EXPECT_FLOAT_EQ(out[size_t{y} * W + 5].w, 1.0f) << "alpha is the normalised alpha";
    }
    // The limit applies to squared error, while the message prints its root: a ratio of 0.1 means
    // about 32 % of the error is left.
    EXPECT_LT(after, 0.1 * before) << "the flat regions keep " << std::sqrt(after / before) << " of their error";
    left /= H;
    right /= H;
    EXPECT_NEAR(left, 0.2, 0.03) << "the columns beside the edge keep their own side's value";
    EXPECT_NEAR(right, 0.8, 0.06);
}

TEST_F(PostProcessStackDenoiseTest, AFailingInvokeGivesTheNormalizedImageUntilTheNextRebuild) {
    PostProcessStack stack{device};
    optix_test::FailCall("optixDenoiserInvoke", OPTIX_ERROR_INVALID_VALUE);
    LogCapture log;
    EXPECT_TRUE(IsNormalized(Run(stack)));
    EXPECT_FALSE(stack.Denoised());
    EXPECT_NE(log.Text().find("optixDenoiserInvoke"), std::string::npos) << log.Text();
    // Setting the result to success lifts the failure, so the next run stays undenoised only
    // because the stack remembers it, and the unchanged call count proves that no OptiX function
    // was tried.
    optix_test::FailCall("optixDenoiserInvoke", OPTIX_SUCCESS);
    const unsigned calls = optix_test::TableCalls();
    EXPECT_TRUE(IsNormalized(Run(stack))) << "a failed denoiser is not used again";
    EXPECT_EQ(optix_test::TableCalls(), calls);
    config.bloomIntensity = 2.0f; // any change rebuilds
    EXPECT_FALSE(IsNormalized(Run(stack)));
    EXPECT_TRUE(stack.Denoised());
}

// The allocation fails while the denoiser is being set up, before any invoke. The error must end
// inside the stack as a log line, and the frame must still come out.
TEST_F(PostProcessStackDenoiseTest, ACudaFailureIsCaughtAndTheImageNormalized) {
    PostProcessStack stack{device};
    cuda_test::FailCall("cudaMalloc", cudaErrorMemoryAllocation);
    LogCapture log;
    std::vector<float4> out;
    EXPECT_NO_THROW(out = Run(stack));
    EXPECT_TRUE(IsNormalized(out));
    EXPECT_NE(log.Text().find("CUDA Error cudaErrorMemoryAllocation"), std::string::npos) << log.Text();
}

// The second stack's rebuild takes the denoiser over, leaving one alive. Running the first again
// with an equal config does not rebuild it, so it cannot take the denoiser back and shows the
// normalized image instead.
TEST_F(PostProcessStackDenoiseTest, TheStackThatRebuiltLastOwnsTheDenoiser) {
    auto first = std::make_unique<PostProcessStack>(device);
    Run(*first);
    ASSERT_TRUE(first->Denoised());
    auto second = std::make_unique<PostProcessStack>(device);
    Run(*second);
    ASSERT_TRUE(second->Denoised());
    EXPECT_EQ(optix_test::LiveDenoisers(), 1u);
    LogCapture log;
    EXPECT_TRUE(IsNormalized(Run(*first))) << "the old owner must not denoise through the new owner's buffers";
    EXPECT_TRUE(IsNormalized(Run(*first)));
    const std::string text = log.Text();
    const size_t warning = text.find("belongs to another render core");
    ASSERT_NE(warning, std::string::npos) << text;
    // Searching again from just past the first hit shows that two undenoised runs gave a single
    // warning.
    EXPECT_EQ(text.find("belongs to another render core", warning + 1), std::string::npos) << "warned once";
    first.reset();
    EXPECT_EQ(optix_test::LiveDenoisers(), 1u) << "only the owner ends the denoiser";
    second.reset();
    EXPECT_EQ(optix_test::LiveDenoisers(), 0u);
}

TEST_F(PostProcessStackDenoiseTest, UpscalingDoublesTheOutputDenoisedOrNot) {
    config.upscale = true;
    // Replaces the noisy beauty with a flat one, so every output pixel has a known value.
    scene.frame.Fill("beauty", {0.3f, 0.3f, 0.3f, 1.0f});
    PostProcessStack stack{device};
    const std::vector<float4> denoised = Run(stack);
    ASSERT_TRUE(stack.Denoised());
    ASSERT_EQ(denoised.size(), size_t{4} * W * H);
    for (const float4 &p : denoised) ASSERT_NEAR(p.x, 0.3f, 1e-4f) << "a flat image stays flat";

    // Without the denoiser (another stack owns it) each pixel repeats 2 x 2.
    scene.frame.Set("beauty", 5, 3, {0.9f, 0.9f, 0.9f, 1.0f});
    PostProcessStack other{device};
    // This run is needed only for its rebuild, which takes the denoiser away from the first stack.
    Run(other);
    const std::vector<float4> repeated = Run(stack);
    ASSERT_FALSE(stack.Denoised());
    ASSERT_EQ(repeated.size(), size_t{4} * W * H);
    // Pixel (5, 3) covers columns 10 and 11 of rows 6 and 7. Output rows are 128 wide, so (10, 6)
    // is texel 778; column 12, checked afterwards, already belongs to pixel (6, 3).
    for (const auto &[x, y] : {std::pair{10u, 6u}, std::pair{11u, 6u}, std::pair{10u, 7u}, std::pair{11u, 7u}})
        EXPECT_FLOAT_EQ(repeated[size_t{y} * 2 * W + x].x, 0.9f) << x << ", " << y;
    EXPECT_FLOAT_EQ(repeated[size_t{6} * 2 * W + 12].x, 0.3f);
}

} // namespace
} // namespace orvane::test
