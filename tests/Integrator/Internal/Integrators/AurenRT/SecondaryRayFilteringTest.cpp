// The reflection blur on hand-made images: its tap weights, its impulse
// response (separable, normalised, widening with roughness), the input
// clamp, and the fade at the border, on sizes that are not whole blocks.

#include "Integrator/Internal/Integrators/AurenRT/AurenStageContext.h"
#include "Integrator/Internal/Integrators/AurenRT/SecondaryRayFiltering.h"
#include "Integrator/Internal/IntegratorTestSupport.h"

#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace orvane::test {
namespace {

using compute::float3;
using compute::float4;
using compute::uint2;

// The expected values follow exp(-0.05 (1 - r^2) x^2), with x the tap's offset in pixels. At r =
// 0.5 and x = 5 the exponent is -0.05 * 0.75 * 25 = -0.9375, a weight of about 0.39. At r = 1 it
// is 0, so near and far taps weigh alike and the Gaussian becomes a box.
TEST(SecondaryRayFiltering, BlurWeightNarrowsWithSmoothness) {
    struct Case {
        float r, x, expected;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f}, {0.0f, 5.0f, 0.2865048f}, {0.0f, 16.0f, std::exp(-12.8f)},
        {0.5f, 5.0f, std::exp(-0.05f * 0.75f * 25.0f)}, {1.0f, 16.0f, 1.0f}, {1.0f, -7.0f, 1.0f},
    };
    for (const Case &c : cases) EXPECT_NEAR(BlurWeight(c.r, c.x), c.expected, 1e-6f) << c.r << " " << c.x;
}

TEST(SecondaryRayFiltering, DispatchesCoverWholeBlocksAlongTheFilteredAxis) {
    struct Case {
        uint2 size;
        bool vertical;
        uint2 expected;
    };
    // Only the filtered axis is rounded up, to a multiple of 32: the vertical pass over 40 x 37
    // gets 64 rows but keeps its 40 columns, while 32 rows are already whole and gain no further
    // block.
    const Case cases[] = {{uint2{40u, 37u}, true, uint2{40u, 64u}},
                          {uint2{40u, 37u}, false, uint2{64u, 37u}},
                          {uint2{64u, 32u}, true, uint2{64u, 32u}}};
    for (const Case &c : cases) {
        const uint2 got = SecondaryFilterDispatchSize(c.size, c.vertical);
        EXPECT_EQ(got.x, c.expected.x) << c.size.x << "x" << c.size.y << " vertical " << c.vertical;
        EXPECT_EQ(got.y, c.expected.y) << c.size.x << "x" << c.size.y << " vertical " << c.vertical;
    }
}

// One image through both passes.
class Filter {
public:
    Filter(uint32_t w, uint32_t h, float roughness) : layout{w, h}, size{w, h} {
        resource = layout.Finish();
        closures.assign(size_t{w} * h, PixelClosure{});
        for (PixelClosure &c : closures) c.roughness = roughness;
        input.assign(closures.size(), float4{0.0f});
        // No average of clamped, non-negative input gives -1, so a filtered pixel that is never
        // written shows up in the checks.
        scratch.assign(closures.size(), float4{-1.0f});
        filtered.assign(closures.size(), float4{-1.0f});
    }
    float4 &Input(uint32_t x, uint32_t y) { return input[size_t{y} * size.x + x]; }
    // The context holds bare pointers into this object's vectors, so these must not be resized or
    // destroyed before synchronize returns. Only then is the filtered image complete and fit to be
    // copied out.
    std::vector<float4> Run() {
        auto ctx = std::make_shared<AurenStageContext>(resource, size.x, size.y);
        ctx->pixelClosures = closures.data();
        ctx->secondaryRadiance = input.data();
        ctx->filterScratch = scratch.data();
        ctx->filteredRadiance = filtered.data();
        compute::Device &device = IntegratorTestDevice();
        compute::Stream stream = device.create_stream();
        // The dispatch is padded to whole blocks, so the kernel is also given the true image size:
        // for 40 x 37 this pass runs 64 rows, 27 of them below the image.
        stream << BuildSecondaryFilterPass(device, ctx, true)(size).dispatch(SecondaryFilterDispatchSize(size, true));
        stream << BuildSecondaryFilterPass(device, ctx, false)(size).dispatch(SecondaryFilterDispatchSize(size, false));
        stream.synchronize();
        return filtered;
    }
    float At(const std::vector<float4> &image, uint32_t x, uint32_t y) const { return image[size_t{y} * size.x + x].x; }

    AOVLayout layout;
    uint2 size;
    DeviceResource *resource = nullptr;
    std::vector<PixelClosure> closures;
    std::vector<float4> input, scratch, filtered;
};

// The normaliser of one pass: 33 taps, 16 to either side of the centre. At r = 1 it is 33, so an
// impulse of 1 leaves 1 / 33^2, about 9.2e-4, in each pixel it reaches.
float TapSum(float r) {
    float s = 0.0f;
    for (int o = -16; o <= 16; ++o) s += BlurWeight(r, static_cast<float>(o));
    return s;
}

TEST(SecondaryRayFiltering, AnImpulseSpreadsAsTheProductOfTheTwoPasses) {
    for (float r : {0.0f, 0.6f, 1.0f}) {
        Filter f{40, 37, r};
        // From here the taps reach columns 4 to 36 of 40 and rows 2 to 34 of 37, so nothing is
        // lost at a border and the sum below can be 1.
        f.Input(20, 18) = float4{1.0f, 1.0f, 1.0f, 1.0f};
        const std::vector<float4> out = f.Run();
        const float s = TapSum(r);
        for (const auto &[dx, dy] : std::vector<std::pair<int, int>>{{0, 0}, {3, 0}, {0, -5}, {7, 9}, {16, -16}}) {
            const float expected = BlurWeight(r, float(dx)) * BlurWeight(r, float(dy)) / (s * s);
            EXPECT_NEAR(f.At(out, 20 + dx, 18 + dy), expected, 1e-6f) << "r " << r << " offset " << dx << "," << dy;
        }
        // At r = 1 the tap at 16 still has full weight, so an exact zero at 17 comes from the
        // cut-off and not from decay.
        EXPECT_EQ(f.At(out, 20 + 17, 18), 0.0f) << "beyond the radius, r " << r;
        // Energy is kept away from the border.
        double total = 0.0;
        for (const float4 &v : out) total += v.x;
        EXPECT_NEAR(total, 1.0, 1e-4) << "r " << r;
        // The input's alpha is 0 but for the impulse, so a blurred alpha would not be 1 here: the
        // filter has to write it.
        for (const float4 &v : out) ASSERT_EQ(v.w, 1.0f);
    }
}

TEST(SecondaryRayFiltering, InputIsClampedAndFadesAtTheBorder) {
    struct Case {
        const char *name;
        float input, roughness;
        uint32_t x, y;
        float expected;
    };
    const float box = 17.0f / 33.0f; // a box's taps half outside the image
    // Taps outside the image add nothing but stay in the divisor, which makes the border fade. The
    // centre tap is inside and weighs most, so the Gaussian keeps about 0.563 on an edge, against
    // 17 / 33 = 0.515 for the box.
    const float gaussian = [] {
        float inside = 0.0f;
        for (int o = 0; o <= 16; ++o) inside += BlurWeight(0.0f, static_cast<float>(o));
        return inside / TapSum(0.0f);
    }();
    // Pixel (30, 30) has its 33 taps inside on both axes. Row 69 is the last of 70 = 2 * 32 + 6,
    // so it lies in a block with only 6 rows of image.
    const Case cases[] = {
        {"interior keeps a constant", 2.0f, 0.3f, 30, 30, 2.0f},
        {"values above 5 are clamped", 100.0f, 0.3f, 30, 30, 5.0f},
        {"negative values are clamped to 0", -3.0f, 0.3f, 30, 30, 0.0f},
        {"box at the left border", 2.0f, 1.0f, 0, 30, 2.0f * box},
        {"box at a corner", 2.0f, 1.0f, 0, 0, 2.0f * box * box},
        {"Gaussian at the bottom border of a partial block", 2.0f, 0.0f, 30, 69, 2.0f * gaussian},
    };
    for (const Case &c : cases) {
        Filter f{61, 70, c.roughness};
        for (uint32_t y = 0; y < 70; ++y)
            for (uint32_t x = 0; x < 61; ++x) f.Input(x, y) = float4{c.input, c.input, c.input, 1.0f};
        const std::vector<float4> out = f.Run();
        EXPECT_NEAR(f.At(out, c.x, c.y), c.expected, 1e-5f * std::max(1.0f, c.expected)) << c.name;
    }
}

} // namespace
} // namespace orvane::test
