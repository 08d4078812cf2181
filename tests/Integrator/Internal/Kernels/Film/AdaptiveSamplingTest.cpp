/*
 * Runs the adaptive sampling kernel on small films and checks, per 32 x 32 tile, when the
 * convergence mask turns from 0 to 1. Each test writes M2 values straight into the "beauty_var"
 * AOV, dispatches the kernel with a minimum sample, an error threshold and a frame index, then
 * reads the mask back. The mask carries over between dispatches, so the order of runs within a
 * test matters.
 */
#include "Integrator/Internal/Kernels/Film/AdaptiveSampling.h"

#include "Integrator/Internal/IntegratorTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvane {
namespace {

using compute::float4;

// Two 32 x 32 tiles side by side.
constexpr uint32_t kWidth = 64, kHeight = 32;

class AdaptiveSamplingTest : public ::testing::Test {
protected:
    // AOVs are registered before Finish, because the kernel is built from the offsets found in the
    // finished film. The mask starts at 0, meaning still sampling, since an entry already at 1
    // would count as converged.
    AdaptiveSamplingTest() : layout(kWidth, kHeight) {
        layout.Register("beauty");
        layout.RegisterStatistic("beauty", 1);
        layout.Register("debugAdaptive");
        resource = layout.Finish();
        mask = test::IntegratorTestDevice().create_buffer<int32_t>(size_t{kWidth} * kHeight);
        for (size_t i = 0; i < mask.size(); ++i) mask.write(i, 0);
        kernel = BuildAdaptiveSamplingKernel(test::IntegratorTestDevice(), &resource->film,
                                             resource->film.aovs.at("beauty_var").offset,
                                             resource->film.aovs.at("debugAdaptive").offset);
    }
    // Every pixel's M2, as the variance kernel leaves it.
    void SetM2(float m2) {
        for (uint32_t i = 0; i < kWidth * kHeight; ++i) layout.At("beauty_var", i).x = m2;
    }
    // m is the minimum sample, e the error threshold and f the frame index; the dispatch covers
    // both tiles.
    void Run(uint32_t m, float e, uint32_t f) {
        stream << kernel(m, e, f, mask.view()).dispatch(kWidth, kHeight);
    }
    int32_t Mask(uint32_t x, uint32_t y) const { return mask.read(size_t{y} * kWidth + x); }
    // The tile's mask value when all its pixels agree, -1 otherwise.
    int32_t Tile(uint32_t tile) const {
        // The kernel's values are 0 and 1, so comparing the result with either one also checks
        // that the tile is uniform.
        const int32_t first = Mask(tile * 32, 0);
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x)
                if (Mask(tile * 32 + x, y) != first) return -1;
        return first;
    }

    test::AOVLayout layout;
    DeviceResource *resource = nullptr;
    compute::Buffer<int32_t> mask;
    compute::Shader<2, uint32_t, float, uint32_t, compute::BufferView<int32_t>> kernel;
    compute::Stream stream;
};

TEST_F(AdaptiveSamplingTest, ConstantImageConvergesAtTheMinimumSample) {
    SetM2(0.0f);
    // Frames 0 and 8 are multiples of 8 with zero error, so only the minimum of 16 holds the tile
    // back there.
    for (uint32_t f = 0; f < 16; ++f) {
        Run(16, 0.01f, f);
        EXPECT_EQ(Tile(0), 0) << f;
    }
    Run(16, 0.01f, 16);
    EXPECT_EQ(Tile(0), 1);
    EXPECT_EQ(Tile(1), 1);
    EXPECT_EQ(layout.At("debugAdaptive", 5).x, 16.0f);
    // A converged tile stays converged, whatever the error later.
    SetM2(1e9f);
    Run(16, 0.01f, 17);
    // Frame 24 is a testing frame, and 1e9 / 25^2 = 1.6e6 would fail the threshold if the tile
    // were judged afresh.
    Run(16, 0.01f, 24);
    EXPECT_EQ(Tile(0), 1);
    EXPECT_EQ(layout.At("debugAdaptive", 5).w, 24.0f);
}

TEST_F(AdaptiveSamplingTest, TestsOnlyAtMultiplesOfEight) {
    SetM2(0.0f);
    Run(10, 0.01f, 10); // above the minimum, but not a multiple of 8
    EXPECT_EQ(Tile(0), 0);
    EXPECT_EQ(layout.At("debugAdaptive", 0).x, 0.0f);
    Run(10, 0.01f, 16);
    EXPECT_EQ(Tile(0), 1);
}

// Averaged over the tile's 1024 pixels, an error of 1 would be about 0.00098 and pass 0.01, so
// this catches a mean taken in place of a per-pixel criterion.
TEST_F(AdaptiveSamplingTest, OneNoisyPixelKeepsItsWholeTileSampling) {
    SetM2(0.0f);
    // err = M2 / 9^2 at frame 8: 81 gives 1, far above the threshold.
    layout.At("beauty_var", size_t{17} * kWidth + 3).x = 81.0f;
    Run(8, 0.01f, 8);
    EXPECT_EQ(Tile(0), 0);
    EXPECT_EQ(Tile(1), 1);
}

TEST_F(AdaptiveSamplingTest, ErrorThresholdIsStrict) {
    // err = M2 / (f + 1)^2: 0.81 / 81 = 0.01, not below 0.01.
    SetM2(0.81f);
    Run(8, 0.01f, 8);
    EXPECT_EQ(Tile(0), 0);
    // The same frame can be tested again because the first run left the mask at 0.
    Run(8, 0.0101f, 8);
    EXPECT_EQ(Tile(0), 1);
}

TEST_F(AdaptiveSamplingTest, NaNErrorNeverConverges) {
    SetM2(0.0f);
    // Index 40 is x = 40 in row 0, inside the second tile. A maximum that drops NaN would let that
    // tile converge.
    layout.At("beauty_var", 40).x = std::numeric_limits<float>::quiet_NaN();
    for (uint32_t f = 8; f <= 64; f += 8) Run(8, 0.01f, f);
    EXPECT_EQ(Tile(1), 0);
    EXPECT_EQ(Tile(0), 1);
}

TEST(AdaptiveSamplingEdgeTest, PartialTilesAtTheImageBorderDecideOnTheirOwnPixels) {
    // 40 x 8: the second tile holds only 8 x 8 pixels.
    test::AOVLayout layout(40, 8);
    layout.Register("beauty");
    layout.RegisterStatistic("beauty", 1);
    DeviceResource *resource = layout.Finish();
    compute::Buffer<int32_t> mask = test::IntegratorTestDevice().create_buffer<int32_t>(320);
    for (size_t i = 0; i < 320; ++i) mask.write(i, 0);
    layout.At("beauty_var", 0).x = 1e6f; // a noisy pixel in the first tile
    auto kernel = BuildAdaptiveSamplingKernel(test::IntegratorTestDevice(), &resource->film,
                                              resource->film.aovs.at("beauty_var").offset, std::nullopt);
    compute::Stream stream;
    // With minimum 0, frame 0 already tests, and err = M2 / 1^2.
    stream << kernel(0u, 0.01f, 0u, mask.view()).dispatch(40u, 8u);
    // Entries 31 and 32 straddle the tile border in row 0; 319 is the last pixel, x = 39, y = 7.
    EXPECT_EQ(mask.read(31), 0);
    EXPECT_EQ(mask.read(32), 1);
    EXPECT_EQ(mask.read(319), 1);
}

} // namespace
} // namespace orvane
