// The fast blur: how many levels a size gets, how far a radius descends, the
// closed form of a constant image and how an impulse widens with the radius.
#include "Internal/ImageKernels/FastBlur.h"

#include "Internal/ImageKernels/SharedKernels.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace orvane {
namespace {

using compute::float4;
using compute::uint2;

// The fixture's device outlives the shared kernels. GoogleTest builds the members before SetUp and
// destroys them after TearDown, so Init receives the address of a live device and the final Reset
// runs before that device goes away.
class FastBlurTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manager is process-wide state, so whatever an earlier test left in it is dropped
        // before this test's device is handed over.
        SharedKernels::Reset();
        SharedKernels::Manager()->Init(&device);
    }
    void TearDown() override { SharedKernels::Reset(); }

    // Blurs `pixels` (w x h) with `radius` and returns them.
    std::vector<float4> Blur(uint2 size, std::vector<float4> pixels, float radius) {
        compute::Buffer<float4> buffer(pixels.size());
        stream << buffer.copy_from(pixels.data());
        FastBlur blur{device, size};
        compute::CommandList list;
        blur.Execute(list, buffer.view(), 0u, 0u, radius);
        // The by-value vector is both the source of the upload and the target of the download, so
        // the stream has to be waited for before it is returned.
        stream << list.commit() << buffer.copy_to(pixels.data()) << compute::synchronize();
        return pixels;
    }

    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
};

// The shorter side alone decides. 2160 halved nine times is 4, which gives 10 levels counting the
// full size, and 100000 x 8 gets the same 2 levels as 8 x 8. A side below 4 gets none.
TEST_F(FastBlurTest, LevelsKeepTheSmallestLevelAtFourPixels) {
    const std::vector<std::pair<uint2, uint32_t>> rows = {
        {{3840, 2160}, 10}, {{1920, 1080}, 9}, {{1280, 720}, 8}, {{640, 480}, 7}, {{64, 64}, 5},
        {{8, 8}, 2},        {{7, 7}, 1},       {{4, 4}, 1},      {{3, 300}, 0}, {{100000, 8}, 2},
    };
    for (const auto &[size, levels] : rows) {
        EXPECT_EQ(FastBlur::LevelCount(size), levels) << size.x << " x " << size.y;
        // With 0 levels the shift count would wrap around to a huge unsigned value, which is
        // undefined, so those rows check the count only.
        if (levels) {
            EXPECT_GE(std::min(size.x, size.y) >> (levels - 1), 4u) << size.x << " x " << size.y;
        }
    }
}

// The levels are the whole part of log2(radius), and the spread is 0.5 plus half the fraction:
// log2(100) is about 6.644, giving 6 levels and 0.82193. At most levelCount - 1 levels are
// descended, and a capped radius such as 300 or 1000 falls back to a spread of 0.5. Zero, negative
// and NaN radii descend nowhere.
TEST_F(FastBlurTest, RadiusChoosesLevelsAndSpread) {
    struct Row {
        float radius;
        uint32_t levelCount;
        uint32_t levels;
        float spread;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Row> rows = {
        {256.0f, 9, 8, 0.5f},  {300.0f, 9, 8, 0.5f},     {1000.0f, 9, 8, 0.5f}, {100.0f, 9, 6, 0.82193f},
        {4.0f, 9, 2, 0.5f},    {2.0f, 9, 1, 0.5f},       {3.0f, 9, 1, 0.79248f}, {1.99f, 9, 0, 0.99639f},
        {0.0f, 9, 0, 0.5f},    {-8.0f, 9, 0, 0.5f},      {nan, 9, 0, 0.5f},     {64.0f, 1, 0, 0.5f},
        {64.0f, 0, 0, 0.5f},   {1e30f, 2, 1, 0.5f},
    };
    for (const Row &r : rows) {
        const FastBlur::Descent d = FastBlur::DescentOf(r.radius, r.levelCount);
        EXPECT_EQ(d.levels, r.levels) << "radius " << r.radius << ", " << r.levelCount << " levels";
        // Without a descent the spread is not compared, so the spreads in the rows with 0 levels
        // are not checked.
        if (d.levels) {
            EXPECT_NEAR(d.spread, r.spread, 1e-4f) << "radius " << r.radius;
        }
    }
}

TEST_F(FastBlurTest, ConstantImageScalesByItsClosedForm) {
    // Every term of the climb keeps the mean: color (L + 1) / (L - 1) c, with
    // the factor 1 where L is 1 (2 c), and alpha (L + 1) a, borders included.
    const uint2 size{64u, 48u}; // 5 levels
    const float4 c{0.5f, 1.0f, 2.0f, 0.25f};
    for (const float radius : {2.0f, 4.0f, 8.0f, 16.0f, 1000.0f}) {
        // L comes from DescentOf and not from the radius, so the expectation follows the cap when
        // 1000 asks for more levels than the image has.
        const uint32_t L = FastBlur::DescentOf(radius, FastBlur::LevelCount(size)).levels;
        // L = 1 would divide by zero, hence the separate factor. For radius 4, L is 2 and k is 3,
        // so the color becomes (1.5, 3, 6) and the alpha 3 * 0.25 = 0.75.
        const float k = L == 1u ? 2.0f : float(L + 1u) / float(L - 1u);
        const std::vector<float4> out = Blur(size, std::vector<float4>(size_t{size.x} * size.y, c), radius);
        // The samples are the first pixel, the end of the first row, an interior pixel at (31, 20)
        // and the last pixel, so corners and interior must agree.
        for (const size_t i : {size_t{0}, size_t{63}, size_t{64 * 20 + 31}, out.size() - 1}) {
            for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(out[i][ch], k * c[ch], 1e-5f) << "radius " << radius << ", pixel " << i;
            EXPECT_NEAR(out[i].w, float(L + 1u) * c.w, 1e-5f) << "radius " << radius << ", pixel " << i;
        }
    }
    // Radius 1.5 gives L = 0, where the closed form does not apply, so this case is checked apart
    // and for exact equality.
    const std::vector<float4> same = Blur(size, std::vector<float4>(size_t{size.x} * size.y, c), 1.5f);
    EXPECT_EQ(same[100].x, c.x) << "a radius below 2 leaves the image alone";
}

TEST_F(FastBlurTest, ImpulseSpreadsSymmetricallyAndWiderWithTheRadius) {
    const uint2 size{256u, 256u};
    std::vector<float4> impulse(size_t{size.x} * size.y, float4{0.0f});
    impulse[size_t{128} * size.x + 128] = float4{1.0f, 1.0f, 1.0f, 0.0f};
    float previous = 0.0f;
    for (const float radius : {4.0f, 8.0f, 16.0f, 32.0f, 64.0f}) {
        const std::vector<float4> out = Blur(size, impulse, radius);
        double sum = 0.0, mx = 0.0, my = 0.0, vx = 0.0;
        for (uint32_t y = 0; y < size.y; ++y)
            for (uint32_t x = 0; x < size.x; ++x) {
                const double v = out[size_t{y} * size.x + x].x;
                sum += v;
                mx += v * x;
                my += v * y;
                // The second moment is taken about the impulse's own column and not about the
                // measured mean, so any drift of the centre counts towards the spread.
                vx += v * (x - 128.0) * (x - 128.0);
            }
        // Dividing by the sum cancels the brightness gain of the blur, which changes with the
        // number of levels, so the spreads of different radii can be compared.
        const float spread = static_cast<float>(std::sqrt(vx / sum));
        // The pyramid's texel centres sit half a texel apart at every level, so
        // the centre of mass may drift by a pixel or so.
        EXPECT_NEAR(mx / sum, 128.0, 1.5) << "radius " << radius;
        EXPECT_NEAR(my / sum, 128.0, 1.5) << "radius " << radius;
        // Each doubling of the radius must widen the result by more than half again. For the first
        // radius previous is 0, so this only asks for a positive spread.
        EXPECT_GT(spread, 1.5f * previous) << "radius " << radius;
        EXPECT_LT(spread, radius) << "radius " << radius;
        previous = spread;
    }
}

} // namespace
} // namespace orvane
