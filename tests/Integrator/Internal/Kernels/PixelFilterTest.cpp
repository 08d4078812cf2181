/*
 * Checks pixel filter sampling on the CPU, from the closed-form box offset to the tabulated
 * Gaussian and Mitchell filters. The table is tested in stages: the 16 bin probabilities, then the
 * alias table on made-up probabilities, then the sampler's finished offsets. Inputs are fixed or
 * evenly spaced rather than random, so the tolerances cover rounding and binning, not noise.
 */
#include "Integrator/Internal/Kernels/PixelFilter.h"

#include "Integrator/Internal/IntegratorImpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;

TEST(PixelFilterTest, BoxSpreadsOverASquareOfTheWidth) {
    struct Case {
        float width;
        float2 u;
        float2 offset;
    };
    // The offset is (u - 0.5) * width on each axis: at width 2, u = (0.75, 0.25) gives (0.5,
    // -0.5).
    for (const Case &c : {Case{1.0f, {0.0f, 0.0f}, {-0.5f, -0.5f}}, Case{1.0f, {0.5f, 0.5f}, {0.0f, 0.0f}},
                          Case{2.0f, {0.75f, 0.25f}, {0.5f, -0.5f}}}) {
        const float3 f = IntegratorImpl::ImportanceSampleFilter(FILM_FILTER_BOX, c.width, c.u);
        EXPECT_FLOAT_EQ(f.x, c.offset.x);
        EXPECT_FLOAT_EQ(f.y, c.offset.y);
        EXPECT_EQ(f.z, 1.0f);
    }
}

TEST(PixelFilterTest, OtherTypesSampleThePixelCentre) {
    // An off-centre u, so a zero offset shows that u is ignored.
    const float3 f = IntegratorImpl::ImportanceSampleFilter(static_cast<FILM_FILTER_TYPE>(3), 1.0f, float2{0.9f, 0.1f});
    EXPECT_EQ(f.x, 0.0f);
    EXPECT_EQ(f.y, 0.0f);
    EXPECT_EQ(f.z, 1.0f);
}

TEST(PixelFilterTest, GaussianBinsAreSymmetricAndSumToOne) {
    const std::vector<float> p = FilterBinProbabilities(FILM_FILTER_GAUSSIAN, 3.0f);
    ASSERT_EQ(p.size(), 16u);
    EXPECT_NEAR(std::accumulate(p.begin(), p.end(), 0.0), 1.0, 1e-5);
    for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(p[i], p[15 - i], 1e-6f) << i;
    // A flat table would also be symmetric and sum to 1; this rules it out.
    EXPECT_GT(p[7], p[0]);
}

TEST(PixelFilterTest, MitchellPeaksInTheMiddleAndFloorsItsNegativeLobe) {
    const std::vector<float> one = FilterBinProbabilities(FILM_FILTER_MITCHELL_NETRAVALI, 1.0f);
    const size_t peak = std::max_element(one.begin(), one.end()) - one.begin();
    // The two middle bins tie up to rounding, so either may be the maximum.
    EXPECT_TRUE(peak == 7 || peak == 8);
    EXPECT_NEAR(one[7], one[8], 1e-6f);
    for (float v : one) EXPECT_GT(v, 1e-3f); // no bin reaches the floor at width 1
    // Width 0.5: bins 0-3 and 12-15 sit where the filter is negative or 0.
    const std::vector<float> half = FilterBinProbabilities(FILM_FILTER_MITCHELL_NETRAVALI, 0.5f);
    for (size_t i : {0u, 3u, 12u, 15u}) EXPECT_LT(half[i], 1e-4f) << i;
}

TEST(PixelFilterTest, AliasTableDrawsEachSlotWithItsProbability) {
    // Sums to 1 and includes an empty slot, which must receive practically no draws.
    const std::vector<float> p = {0.05f, 0.4f, 0.0f, 0.15f, 0.3f, 0.1f};
    const std::vector<AliasEntry> table = BuildAliasTable(p);
    constexpr int kDraws = 60000;
    std::vector<int> counts(p.size(), 0);
    double remappedSum = 0.0;
    for (int k = 0; k < kDraws; ++k) {
        uint32_t index = 0;
        float pdf = 0.0f, remapped = 0.0f;
        // Evenly spaced u makes the counts nearly exact: slot 1 expects 24000 of 60000 draws, give
        // or take 120.
        SampleAliasTable(table.data(), static_cast<uint32_t>(table.size()), (k + 0.5f) / kDraws, index, pdf,
                         remapped);
        // Stops the test before the index is used on p and counts.
        ASSERT_LT(index, p.size());
        EXPECT_EQ(pdf, p[index]);
        ASSERT_GE(remapped, 0.0f);
        ASSERT_LE(remapped, 1.0f);
        remappedSum += remapped;
        ++counts[index];
    }
    // Stratified u: the frequencies match to within the clamp at slot edges.
    for (size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(counts[i] / double(kDraws), p[i], 2e-3) << i;
    // The remapped number is to be reused as a fresh uniform one, hence a mean of one half.
    EXPECT_NEAR(remappedSum / kDraws, 0.5, 5e-3);
}

TEST(PixelFilterTest, FilteredOffsetsStayInsideThePixelNeighbourhood) {
    for (FILM_FILTER_TYPE type : {FILM_FILTER_GAUSSIAN, FILM_FILTER_MITCHELL_NETRAVALI})
        for (float width : {0.5f, 1.0f, 4.0f}) {
            const PixelFilterSampler sampler{type, width};
            double mean = 0.0;
            for (int i = 0; i < 1024; ++i) {
                // The x input rises through 1024 even strata while y falls through the same ones.
                const float3 f = sampler.Sample(float2{(i + 0.5f) / 1024.0f, 1.0f - (i + 0.5f) / 1024.0f});
                // The bound is the same at every width, 4 included.
                EXPECT_GE(f.x, -1.0f);
                EXPECT_LE(f.x, 1.0f);
                EXPECT_EQ(f.z, 1.0f);
                mean += f.x;
            }
            EXPECT_NEAR(mean / 1024.0, 0.0, 0.02) << type << " " << width; // symmetric filters
        }
}

} // namespace
} // namespace orvane
