// The OptiX denoiser wrapper through our OptiX layer: loading the function
// table, blending, upscaling, and failures that are logged instead of ending
// the process.
#include "RenderCore/Internal/PostProcess/OptixDenoiser.h"

#include "Internal/Support/LogCapture.h"

#include <cuda/CudaTestHooks.h>
#include <optix/OptixTestHooks.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// Runs the denoiser wrapper on small synthetic images, with hooks that make chosen OptiX or CUDA
// calls fail and count what is still alive. Each fixture test starts with reset hooks, a filled
// function table and a device context. MakeImages builds the buffers and DataOf lends them to the
// wrapper as raw pointers; the tests then call init, exec and finish in that order and read the
// result straight from the output vector.
class OptixDenoiserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hooks are reset before the table is loaded, so a failure or count left by an earlier
        // test cannot reach this one.
        optix_test::Reset();
        cuda_test::Reset();
        ASSERT_EQ(initOptiXFunctionTable(&table), OPTIX_SUCCESS);
        OptixDeviceContextOptions options{};
        ASSERT_EQ(table.optixDeviceContextCreate(nullptr, &options, &context), OPTIX_SUCCESS);
    }
    void TearDown() override {
        table.optixDeviceContextDestroy(context);
        optix_test::Reset();
        cuda_test::Reset();
    }

    // Images of w x h float4 (the output of `scale` times the size).
    struct Images {
        std::vector<float> color, albedo, normal, output;
    };
    // The generator has a fixed seed, so every run sees the same noise: each color channel lies
    // between 0.2 and 0.6 around a true value of 0.4. Alpha is 0.75, unlike any other input, so a
    // channel mix-up shows.
    static Images MakeImages(uint32_t w, uint32_t h, uint32_t scale, bool noisy) {
        Images im;
        const size_t n = size_t{w} * h;
        im.color.resize(4 * n);
        im.albedo.assign(4 * n, 0.5f);
        im.normal.resize(4 * n);
        // The output starts at -1, which no test expects, so a pixel that was never written fails
        // its check. A 16 x 8 image at scale 2 needs 4 * 128 * 4 = 2048 floats.
        im.output.assign(4 * n * scale * scale, -1.0f);
        std::mt19937 rng{7};
        std::uniform_real_distribution<float> u{0.5f, 1.5f};
        for (size_t i = 0; i < n; ++i) {
            for (int k = 0; k < 3; ++k) im.color[4 * i + k] = noisy ? 0.4f * u(rng) : 0.4f;
            im.color[4 * i + 3] = 0.75f;
            im.normal[4 * i + 2] = 1.0f;
        }
        return im;
    }
    // Only pointers are handed over: the Images must outlive the denoiser's use of them, and its
    // vectors must not be resized meanwhile.
    static OptiXDenoiser::Data DataOf(Images &im, uint32_t w, uint32_t h) {
        OptiXDenoiser::Data data;
        data.width = w;
        data.height = h;
        data.color = im.color.data();
        data.albedo = im.albedo.data();
        data.normal = im.normal.data();
        data.outputs = {im.output.data()};
        return data;
    }

    OptixFunctionTable table{};
    OptixDeviceContext context = nullptr;
};

// Uses no fixture, because the fixture's SetUp requires a successful load. The table is zeroed for
// each code, so a null entry afterwards shows that the failed load wrote nothing there.
TEST(OptixFunctionTable, LoadFailuresAreReportedWithTheirCodes) {
    for (const OptixResult failure : {OPTIX_ERROR_LIBRARY_NOT_FOUND, OPTIX_ERROR_ENTRY_SYMBOL_NOT_FOUND}) {
        optix_test::Reset();
        optix_test::FailLoad(failure);
        OptixFunctionTable table{};
        EXPECT_EQ(initOptiXFunctionTable(&table), failure);
        EXPECT_EQ(table.optixDenoiserInvoke, nullptr) << "a failed load leaves the table alone";
    }
    optix_test::Reset();
    OptixFunctionTable table{};
    EXPECT_EQ(initOptiXFunctionTable(&table), OPTIX_SUCCESS);
    EXPECT_NE(table.optixDenoiserInvoke, nullptr);
    EXPECT_EQ(optix_test::TableCalls(), 0u) << "loading calls nothing through the table";
}

// A blend of 1 must give back the input bit for bit, hence memcmp. A blend of 0 is judged by the
// squared error of the red channel against 0.4: noise of +-0.2 has a variance of about 0.013, so
// 1024 pixels sum to roughly 13.7 and at most a fifth of that may remain.
TEST_F(OptixDenoiserTest, BlendOneReturnsTheInputAndZeroDenoises) {
    const uint32_t w = 32, h = 32;
    Images im = MakeImages(w, h, 1, true);
    OptiXDenoiser denoiser;
    ASSERT_TRUE(denoiser.init(table, context, DataOf(im, w, h), 0, 0, true, false, false, false, 0));
    EXPECT_EQ(denoiser.ModelKind(), OPTIX_DENOISER_MODEL_KIND_AOV);
    ASSERT_TRUE(denoiser.exec(1.0f));
    EXPECT_EQ(std::memcmp(im.output.data(), im.color.data(), im.color.size() * sizeof(float)), 0);
    ASSERT_TRUE(denoiser.exec(0.0f));
    double before = 0.0, after = 0.0;
    for (size_t i = 0; i < size_t{w} * h; ++i) {
        before += std::pow(im.color[4 * i] - 0.4, 2.0);
        after += std::pow(im.output[4 * i] - 0.4, 2.0);
        EXPECT_EQ(im.output[4 * i + 3], 0.75f) << "alpha is copied";
    }
    EXPECT_LT(after, 0.2 * before);
    // The counts are read after an explicit finish, while the denoiser object is still in scope,
    // so the release cannot be credited to its destructor.
    denoiser.finish();
    EXPECT_EQ(optix_test::LiveDenoisers(), 0u);
    EXPECT_EQ(cuda_test::LiveBytes(), 0u) << "finish releases what init allocated";
}

TEST_F(OptixDenoiserTest, UpscalingDoublesTheOutput) {
    const uint32_t w = 16, h = 8;
    Images im = MakeImages(w, h, 2, false);
    OptiXDenoiser denoiser;
    // The fourth flag is the only one that differs from the other init calls here, and it selects
    // the 2x model.
    ASSERT_TRUE(denoiser.init(table, context, DataOf(im, w, h), 0, 0, true, false, false, true, 0));
    EXPECT_EQ(denoiser.ModelKind(), OPTIX_DENOISER_MODEL_KIND_UPSCALE2X);
    ASSERT_TRUE(denoiser.exec(0.0f));
    // The loop runs over output pixels: 16 x 8 becomes 32 x 16, so 512 of them.
    for (size_t i = 0; i < im.output.size() / 4; ++i) {
        EXPECT_NEAR(im.output[4 * i], 0.4f, 1e-5f) << "a constant image stays constant, pixel " << i;
        EXPECT_NEAR(im.output[4 * i + 3], 0.75f, 1e-6f) << i;
    }
}

TEST_F(OptixDenoiserTest, FailingCallsAreLoggedAndReturnFalse) {
    // One failure: the call to break, whether it belongs to CUDA or OptiX, whether init or exec
    // reaches it, and a piece of the expected log text.
    struct Row {
        const char *call;
        bool cuda;
        bool duringInit;
        const char *message;
    };
    // The OptiX messages contain the source text of the failing call, so renaming an argument in
    // the wrapper changes them. 7001 is the value of OPTIX_ERROR_INVALID_VALUE.
    const std::vector<Row> rows = {
        {"optixDenoiserCreate", false, true,
         "Optix call (optixApi.optixDenoiserCreate(context, modelKind, &options, &m_denoiser)) failed with code 7001"},
        {"optixDenoiserSetup", false, true, "Optix call (optixApi.optixDenoiserSetup( m_denoiser, nullptr,"},
        {"optixDenoiserComputeAverageColor", false, false,
         "Optix call (optixApi.optixDenoiserComputeAverageColor( m_denoiser, nullptr, &m_layers[0].input,"},
        {"optixDenoiserInvoke", false, false, "Optix call (optixApi.optixDenoiserInvoke( m_denoiser, nullptr, &m_params,"},
        {"cudaMalloc", true, true, "CUDA Error cudaErrorMemoryAllocation (out of memory)"},
        {"cudaGetLastError", true, false, "out of memory"},
    };
    for (const Row &r : rows) {
        const uint32_t w = 8, h = 8;
        Images im = MakeImages(w, h, 1, true);
        LogCapture log;
        OptiXDenoiser denoiser;
        const auto fail = [&] {
            if (r.cuda) cuda_test::FailCall(r.call, cudaErrorMemoryAllocation);
            else optix_test::FailCall(r.call, OPTIX_ERROR_INVALID_VALUE);
        };
        // A failure meant for exec is armed only after init has succeeded; armed earlier, it could
        // hit init and test the wrong path.
        if (r.duringInit) fail();
        const bool initialized = denoiser.init(table, context, DataOf(im, w, h), 0, 0, true, false, false, false, 0);
        EXPECT_EQ(initialized, !r.duringInit) << r.call;
        if (!r.duringInit) {
            fail();
            EXPECT_FALSE(denoiser.exec(0.0f)) << r.call;
        }
        EXPECT_NE(log.Text().find(r.message), std::string::npos) << r.call << ": " << log.Text();
        // The injected failure is lifted before finish, so the clean-up runs with working calls
        // even after an init that stopped halfway.
        optix_test::Reset();
        cuda_test::Reset();
        denoiser.finish();
    }
    EXPECT_EQ(optix_test::LiveDenoisers(), 0u);
}

} // namespace
} // namespace orvane::test
