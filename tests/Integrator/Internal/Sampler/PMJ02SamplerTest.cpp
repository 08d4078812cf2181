#include "Integrator/Internal/Sampler/PMJ02Sampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace orvane;
using compute::float2;
using compute::uint2;

namespace {

class PMJ02SamplerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Pmj02bnPoints().empty()) GTEST_SKIP() << "library built without the PMJ02 tables";
        device = compute::Context{"."}.create_device("cpu");
        stream = device.create_stream();
        sampler = std::make_unique<PMJ02Sampler>(4, &device, &stream);
    }
    float blue(uint32_t layer, uint2 pixel) const { return _blue_noise(layer, pixel, sampler->Resources().blueNoise); }
    float2 point(uint32_t set, uint32_t i) const { return _pmj02bn_sample(set, i, sampler->Resources().points); }

    compute::Device device;
    compute::Stream stream;
    std::unique_ptr<PMJ02Sampler> sampler;
};

float2 fract_sum(float2 a, float2 b) {
    const float2 s = a + b;
    return float2{s.x - std::floor(s.x), s.y - std::floor(s.y)};
}

} // namespace

TEST(PMJ02Permutation, PermutesEveryLengthForEveryKey) {
    for (uint32_t l : {1u, 2u, 3u, 6u, 64u, 100u, 1025u, 4096u}) {
        const uint32_t w = detail::pmj02_mask(l);
        for (uint32_t key : {0u, 1u, 0x9E3779B9u, 0xFFFFFFFFu, 12345u}) {
            std::vector<uint8_t> seen(l, 0);
            bool ok = true;
            for (uint32_t i = 0; i < l; ++i) {
                const uint32_t k = detail::pmj02_permute(i, l, w, key);
                ok = ok && k < l && seen[k]++ == 0;
            }
            EXPECT_TRUE(ok) << "l " << l << ", key " << key;
        }
    }
    EXPECT_EQ(detail::pmj02_mask(1), 0u);
    EXPECT_EQ(detail::pmj02_mask(6), 7u);
    EXPECT_EQ(detail::pmj02_mask(65), 127u);
    EXPECT_EQ(detail::pmj02_mask(64), 63u);
}

TEST_F(PMJ02SamplerTest, OneDimensionalValuesFallOnePerStratum) {
    for (uint32_t n : {6u, 64u, 100u}) {
        for (uint2 pixel : {uint2{0, 0}, uint2{17, 301}}) {
            std::vector<int> strata(n, 0);
            for (uint32_t i = 0; i < n; ++i) {
                PMJ02Generator g = sampler->Start(pixel, i, n);
                g.get1D();                // dimension 2
                const float v = g.get1D(); // dimension 3
                ASSERT_GE(v, 0.0f);
                ASSERT_LT(v, 1.0f);
                ++strata[std::min<uint32_t>(static_cast<uint32_t>(v * n), n - 1)];
            }
            EXPECT_EQ(std::count(strata.begin(), strata.end(), 1), static_cast<long>(n)) << "n " << n;
        }
    }
}

TEST_F(PMJ02SamplerTest, DimensionOrderAndTableUse) {
    const uint2 pixel{5, 9};
    // n = 1: every index maps to stratum 0; get1D is the blue noise of layer 2.
    PMJ02Generator one = sampler->Start(pixel, 0, 1);
    EXPECT_EQ(one.get1D(), blue(2, pixel));
    EXPECT_EQ(one.dimension, 3u);
    // The first get2D reads set 1 with the raw index and layers 2 and 3.
    PMJ02Generator g = sampler->Start(pixel, 7, 16);
    const float2 u = g.get2D();
    const float2 expected = fract_sum(point(1, 7), float2{blue(2, pixel), blue(3, pixel)});
    EXPECT_EQ(u.x, expected.x);
    EXPECT_EQ(u.y, expected.y);
    // Pairs 2 to 4 read sets 2 to 4, the same points for every pixel.
    for (uint32_t set = 2; set <= 4; ++set) {
        const float2 v = g.get2D();
        const float2 e = fract_sum(point(set, 7), float2{blue(2 * set, pixel), blue(2 * set + 1, pixel)});
        EXPECT_EQ(v.x, e.x) << set;
        EXPECT_EQ(v.y, e.y) << set;
    }
    // Pair 5 (dimensions 10, 11) is the first to read set 0, with a permuted index.
    EXPECT_EQ(g.dimension, 10u);
    const uint32_t h = xxhash32(compute::uint4{pixel.x, pixel.y, 10u, 0x0FFFCCC5u});
    const uint32_t j = detail::pmj02_permute(7, 16, 15, h);
    const float2 v = g.get2D();
    const float2 e = fract_sum(point(0, j), float2{blue(10, pixel), blue(11, pixel)});
    EXPECT_EQ(v.x, e.x);
    EXPECT_EQ(v.y, e.y);
    EXPECT_EQ(g.dimension, 12u);
}

TEST_F(PMJ02SamplerTest, PermutedPairsStillCoverThePointPrefix) {
    // With n = 256 a permuted pair draws each of the first 256 points of its
    // set once over the pixel's samples.
    const uint2 pixel{40, 2};
    const uint32_t n = 256;
    std::vector<uint32_t> js;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t h = xxhash32(compute::uint4{pixel.x, pixel.y, 12u, 0x0FFFCCC5u});
        js.push_back(detail::pmj02_permute(i, n, detail::pmj02_mask(n), h));
    }
    std::sort(js.begin(), js.end());
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(js[i], i);
}

TEST_F(PMJ02SamplerTest, LayersRepeatEvery48DimensionsWithOtherKeys) {
    const uint2 pixel{3, 4};
    EXPECT_EQ(blue(50, pixel), blue(2, pixel));
    EXPECT_NE(xxhash32(compute::uint4{3, 4, 50, 0x0FFFCCC5u}), xxhash32(compute::uint4{3, 4, 2, 0x0FFFCCC5u}));
    // Pixels 128 apart share offsets but not permutation keys.
    EXPECT_EQ(blue(7, uint2{3, 4}), blue(7, uint2{131, 4}));
    EXPECT_NE(xxhash32(compute::uint4{3, 4, 7, 0x0FFFCCC5u}), xxhash32(compute::uint4{131, 4, 7, 0x0FFFCCC5u}));
}

TEST_F(PMJ02SamplerTest, ValuesStayBelowOne) {
    for (uint32_t i = 0; i < 2000; ++i) {
        const uint32_t n = 1 + i % 37;
        PMJ02Generator g = sampler->Start(uint2{i % 130, i / 7}, i, n);
        for (int d = 0; d < 30; ++d) {
            const float v = g.get1D();
            ASSERT_LE(v, 0.99999994f);
            ASSERT_GE(v, 0.0f);
            const float2 u = g.get2D();
            ASSERT_LT(u.x, 1.0f);
            ASSERT_LT(u.y, 1.0f);
            ASSERT_GE(u.x, 0.0f);
            ASSERT_GE(u.y, 0.0f);
        }
    }
}

// A pixel of 70,000 samples, more than the 65,536 points a set holds: no
// sample repeats an earlier one, and the points past the table are
// stratified as the table's own are.
TEST_F(PMJ02SamplerTest, APixelOfSeventyThousandSamplesRepeatsNone) {
    const uint32_t n = 70000;
    const uint2 pixel{21, 7};
    std::vector<std::pair<float, float>> raw, permuted;
    std::vector<float> single;
    for (uint32_t i = 0; i < n; ++i) {
        PMJ02Generator g = sampler->Start(pixel, i, n);
        single.push_back(g.get1D()); // dimension 2
        const float2 a = g.get2D(); // dimensions 3 and 4: the raw sample index
        raw.emplace_back(a.x, a.y);
        while (g.dimension < 10u) g.get2D();
        const float2 b = g.get2D(); // a permuted pair
        permuted.emplace_back(b.x, b.y);
    }
    std::sort(single.begin(), single.end());
    EXPECT_EQ(std::adjacent_find(single.begin(), single.end()), single.end()) << "a repeated 1-D value";
    for (auto *points : {&raw, &permuted}) {
        std::sort(points->begin(), points->end());
        EXPECT_EQ(std::adjacent_find(points->begin(), points->end()), points->end()) << "a repeated sample";
    }
    // The 4,096 points after the table: one in each cell of the 64 x 64,
    // 4096 x 1 and 1 x 4096 splits, for every set.
    for (uint32_t set = 0; set < kPmj02SetCount; ++set) {
        std::vector<uint8_t> square(4096, 0), columns(4096, 0), rows(4096, 0);
        for (uint32_t i = 65536; i < 65536 + 4096; ++i) {
            const float2 p = point(set, i);
            const auto cell = [](float x, uint32_t cells) { return std::min(static_cast<uint32_t>(x * cells), cells - 1); };
            ++square[cell(p.y, 64) * 64 + cell(p.x, 64)];
            ++columns[cell(p.x, 4096)];
            ++rows[cell(p.y, 4096)];
        }
        for (const auto *cells : {&square, &columns, &rows})
            EXPECT_EQ(std::count(cells->begin(), cells->end(), 1), 4096) << "set " << set;
        EXPECT_NE(point(set, 65536).x, point(set, 0).x) << "block 1 is not block 0 again";
    }
}

TEST_F(PMJ02SamplerTest, ZeroSampleCountIsTakenAsOne) {
    PMJ02Generator zero = sampler->Start(uint2{1, 1}, 3, 0), one = sampler->Start(uint2{1, 1}, 3, 1);
    EXPECT_EQ(zero.sequence.y, 1u);
    EXPECT_EQ(zero.get1D(), one.get1D());
}
