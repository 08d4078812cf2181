// The post-process stack when the OptiX library is missing: its own program,
// since the process tries the library once and remembers the outcome. The
// library is missing for every test here.
#include "RenderCore/Internal/PostProcess/PostProcessStack.h"

#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/Support/LogCapture.h"
#include "RenderCore/Support/RenderCoreFixture.h"
#include "Support/SaidOnce.h"
#include "Internal/Support/SyntheticAOVs.h"

#include <optix/OptixTestHooks.h>

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <string>

namespace orvane::test {
namespace {

using compute::float4;

// Makes the OptiX library fail to load for the whole program, then checks that rendering goes on
// without the denoiser. The environment arms the failure before the first test, because the
// outcome of the first attempt is kept for the life of the process. One test drives the stack
// directly and the other goes through a whole render core, and both expect normalized pixels.
class MissingLibrary : public ::testing::Environment {
public:
    void SetUp() override {
        optix_test::Reset();
        optix_test::FailLoad(OPTIX_ERROR_LIBRARY_NOT_FOUND);
    }
};
// The variable exists only so that the registration runs during static initialization, before the
// tests start. GoogleTest takes ownership of the environment and deletes it.
const auto *const environment = ::testing::AddGlobalTestEnvironment(new MissingLibrary);

TEST(PostProcessStackWithoutOptix, GoesOnUndenoisedAndNeverCallsTheTable) {
    compute::Device device = compute::Context{"."}.create_device("cuda");
    compute::Stream stream = device.create_stream();
    SharedKernels::Manager()->Init(&device);
    // Attempts are counted from here and may rise by 0 or 1, since another test in this process
    // may already have used up the single try.
    const unsigned attempts = optix_test::LoadAttempts();
    SyntheticAOVs frame{8, 4, {{"albedo", ""}, {"normal", ""}}, 2.0f};
    // A ramp from 0 to 0.7 gives each pixel of the row its own value, so shifted or repeated
    // pixels show.
    for (uint32_t x = 0; x < 8; ++x) frame.Set("beauty", x, 1, {0.1f * float(x), 0.5f, 0.25f, 1.0f});

    LogCapture log;
    PostProcessConfig config;
    config.denoise = true;
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
        // A new stack each time round shows that the failed load is remembered outside the stack,
        // and that it is logged once for both.
        PostProcessStack stack{device};
        config.bloomIntensity = 1.0f + float(rebuild);
        stack.Initialize(0, device, &frame.resource, 8, 4, config);
        stream << stack.Execute(&stream, &frame.resource, "beauty", 2u, COLOR_SPACE::LINEAR, COLOR_SPACE::LINEAR)
               << compute::synchronize();
        ASSERT_NE(stack.OutputHandle(), nullptr);
        EXPECT_FALSE(stack.Denoised());
        for (uint32_t x = 0; x < 8; ++x)
            EXPECT_FLOAT_EQ(stack.OutputHandle()->read(compute::uint2{x, 1u}).x, 0.1f * float(x)) << "normalised";
    }
    EXPECT_TRUE(SaidOnce(log.Text(), "cannot initialize optix"));
    EXPECT_LE(optix_test::LoadAttempts() - attempts, 1u) << "the library is not tried again";
    EXPECT_EQ(optix_test::TableCalls(), 0u) << "nothing is called through an unfilled table";
    SharedKernels::Reset();
}

TEST_F(RenderCoreTest, UndenoisedUpscaledDownloadsRepeatEachPixel) {
    RenderCore &core = MakeCore("cuda");
    core.SetAOVs({"albedo", "diffuse_d_*"});
    core.Resize(4, 2);
    // The first call after a change reports not ready and the second reports ready, so both are
    // needed before sampling.
    ASSERT_FALSE(core.IsSamplingReady(true));
    ASSERT_TRUE(core.IsSamplingReady(true));
    core.Sample(2, 2);
    auto &post = core.GetRenderSettingInterface().postProcess;
    post.denoise = true;
    post.upscale = true;
    // Upscaling turns 4 x 2 into 8 x 4, and the buffer must hold all 32 pixels. The fill of -5
    // marks any that the download does not reach.
    std::vector<float4> pixels(8 * 4, float4{-5.0f});
    core.DownloadPixels(pixels.data(), "diffuse direct");
    // Pixel (1, 0) of the render, normalized, covers output pixels (2..3, 0..1).
    for (const size_t i : {size_t{2}, size_t{3}, size_t{10}, size_t{11}}) {
        EXPECT_FLOAT_EQ(pixels[i].x, 0.5f) << i;
        EXPECT_FLOAT_EQ(pixels[i].y, 1.0f) << i;
        EXPECT_FLOAT_EQ(pixels[i].w, 1.0f) << i;
    }
    EXPECT_FLOAT_EQ(pixels[0].x, 0.0f) << "pixel 0 has no samples";
}

} // namespace
} // namespace orvane::test
