// Alias tables: the exact entries of the construction, draws of the array
// sampler (index, mass, remapped number) and of the buffer sampler against
// the weights, zero weights never drawn, stray numbers drawing valid
// entries, and texels decoding back into entries bit for bit.

#include "Internal/Utility/Distributions/AliasTable.h"

#include "Internal/Utility/SamplingStats.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numeric>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float4;

TEST(AliasTable, WorkedTableAndDraws) {
    // Times the count of 2 the weights are 0.5 and 1.5, so slot 0 falls half short and entry 1
    // fills the rest. Entry 1 then gets half of slot 0 and the whole of slot 1: (0.5 + 1) / 2 =
    // 0.75.
    const AliasTable table{{0.25f, 0.75f}};
    ASSERT_EQ(table.entries.size(), 2u);
    const AliasEntry &e0 = table.entries[0], &e1 = table.entries[1];
    EXPECT_EQ(e0.aliasIdx, 1u);
    EXPECT_EQ(e0.aliasProbability, 0.5f);
    EXPECT_EQ(e0.entryPdf, 0.25f);
    EXPECT_EQ(e0.aliasPdf, 0.75f);
    EXPECT_EQ(e1.aliasIdx, 0u);
    // Probability 0 means that the slot never hands a draw on, so its alias index and alias mass
    // stay 0.
    EXPECT_EQ(e1.aliasProbability, 0.0f);
    EXPECT_EQ(e1.entryPdf, 0.75f);
    EXPECT_EQ(e1.aliasPdf, 0.0f);

    const AliasTableArraySampler<std::vector<AliasEntry>> sampler{table.entries, 2u};
    // 0.2 * 2 = 0.4 picks slot 0 with fraction 0.4. That is below the alias probability 0.5, so
    // entry 1 is drawn and the number becomes 0.4 / 0.5 = 0.8. For 0.3 the fraction is 0.6, so
    // slot 0 keeps the draw and the number becomes (0.6 - 0.5) / 0.5 = 0.2.
    const struct {
        float u;
        uint32_t index;
        float pdf, remapped;
    } cases[] = {{0.2f, 1u, 0.75f, 0.8f}, {0.3f, 0u, 0.25f, 0.2f}};
    for (const auto &c : cases) {
        // The starting values are no valid results, so an output left unwritten fails the checks.
        uint32_t index = 9;
        float pdf = -1.0f, remapped = -1.0f;
        sampler.Sample(c.u, index, pdf, remapped);
        EXPECT_EQ(index, c.index) << c.u;
        EXPECT_EQ(pdf, c.pdf) << c.u;
        EXPECT_NEAR(remapped, c.remapped, 1e-6f) << c.u;
    }
}

TEST(AliasTable, EqualWeightsNeedNoAlias) {
    // For powers of two 1/n is exact in float and n times it is exactly 1, so rounding leaves no
    // small remainder to pass to an alias.
    for (const size_t n : {1u, 2u, 4u, 16u}) {
        const AliasTable table{std::vector<float>(n, 1.0f / static_cast<float>(n))};
        for (const AliasEntry &e : table.entries) EXPECT_EQ(e.aliasProbability, 0.0f) << n;
        const AliasTableArraySampler<std::vector<AliasEntry>> sampler{table.entries, static_cast<uint32_t>(n)};
        for (size_t i = 0; i < n; ++i) {
            uint32_t index = 0;
            float pdf = 0.0f, r = 0.0f;
            // The middle of slot i, clear of its edges: for n = 4 and i = 2 the number is 0.625,
            // and 0.625 * 4 = 2.5 falls in slot 2.
            sampler.Sample((static_cast<float>(i) + 0.5f) / static_cast<float>(n), index, pdf, r);
            EXPECT_EQ(index, i);
            EXPECT_EQ(pdf, 1.0f / static_cast<float>(n));
        }
    }
}

// Both samplers against the weights by chi-square; every draw reports the
// mass of its index, zero weights are never drawn and the remapped number
// of the array sampler is uniform.
TEST(AliasTable, DrawsFollowTheWeights) {
    // The second table has a single entry with weight, so slots 0 and 1 must pass all their draws
    // to entry 2.
    const std::vector<std::vector<float>> tables = {
        {0.05f, 0.4f, 0.0f, 0.15f, 0.3f, 0.1f},
        {0.0f, 0.0f, 1.0f},
        {0.7f, 0.0f, 0.1f, 0.0f, 0.05f, 0.05f, 0.1f, 0.0f},
    };
    // Even the smallest nonzero weight, 0.05, expects 10000 draws, plenty for the chi-square
    // approximation.
    constexpr uint64_t kDraws = 200000;
    for (size_t t = 0; t < tables.size(); ++t) {
        const std::vector<float> &p = tables[t];
        const AliasTable table{p};
        compute::Buffer<AliasEntry> buffer{p.size()};
        std::copy(table.entries.begin(), table.entries.end(), buffer.data());
        const uint32_t n = static_cast<uint32_t>(p.size());
        const AliasTableArraySampler<std::vector<AliasEntry>> array{table.entries, n};
        const AliasTableBufferSampler device{buffer.view(), n};
        test::Uniform uniform{77u + t};
        std::vector<uint64_t> arrayCounts(n, 0), bufferCounts(n, 0), remappedBins(10, 0);
        for (uint64_t k = 0; k < kDraws; ++k) {
            uint32_t index = 0;
            float pdf = 0.0f, remapped = 0.0f;
            array.Sample(uniform.next(), index, pdf, remapped);
            // Stops the test before a bad index is used to read p or to count.
            ASSERT_LT(index, n);
            ASSERT_EQ(pdf, p[index]);
            ASSERT_GE(remapped, 0.0f);
            ASSERT_LT(remapped, 1.0f);
            ++arrayCounts[index];
            // Ten equal bins over [0, 1): 0.87 goes to bin 8. The min keeps the bin index inside
            // the vector.
            ++remappedBins[std::min<size_t>(9, static_cast<size_t>(remapped * 10.0f))];
            // Braces evaluate their elements from left to right, so the order in which the two
            // numbers are taken is fixed.
            device.Sample(float2{uniform.next(), uniform.next()}, index, pdf);
            ASSERT_LT(index, n);
            ASSERT_EQ(pdf, p[index]);
            ++bufferCounts[index];
        }
        for (const auto *counts : {&arrayCounts, &bufferCounts}) {
            double chi2 = 0.0;
            size_t bins = 0;
            for (uint32_t i = 0; i < n; ++i) {
                // An expected count of 0 would divide by zero below, so these entries are held to
                // exactly no draws instead.
                if (p[i] == 0.0f) {
                    EXPECT_EQ((*counts)[i], 0u) << "table " << t << " drew zero weight " << i;
                    continue;
                }
                const double e = p[i] * static_cast<double>(kDraws);
                chi2 += ((*counts)[i] - e) * ((*counts)[i] - e) / e;
                ++bins;
            }
            // With one bin all draws land in it and chi2 is 0 whatever the sampler does, so there
            // is nothing to compare.
            if (bins > 1) {
                EXPECT_LT(chi2, test::chi_square_limit(bins)) << "table " << t;
            }
        }
        EXPECT_LT(test::chi_square_equal(remappedBins), test::chi_square_limit(10)) << "table " << t;
    }
}

// Evenly spaced numbers replace random ones, so the tolerances need not allow for random noise.
TEST(AliasTable, StratifiedDrawsMatchTheWeights) {
    const std::vector<float> p = {0.05f, 0.4f, 0.0f, 0.15f, 0.3f, 0.1f};
    const AliasTable table{p};
    const AliasTableArraySampler<std::vector<AliasEntry>> sampler{table.entries, static_cast<uint32_t>(p.size())};
    constexpr int kDraws = 60000;
    std::vector<int> counts(p.size(), 0);
    double remappedSum = 0.0;
    for (int k = 0; k < kDraws; ++k) {
        uint32_t index = 0;
        float pdf = 0.0f, remapped = 0.0f;
        // Midpoints of kDraws equal steps, from about 0.0000083 to 0.9999917.
        sampler.Sample((k + 0.5f) / kDraws, index, pdf, remapped);
        ASSERT_LT(index, p.size());
        EXPECT_EQ(pdf, p[index]);
        ASSERT_GE(remapped, 0.0f);
        ASSERT_LE(remapped, 1.0f);
        remappedSum += remapped;
        ++counts[index];
    }
    // Stratified u: the frequencies match to within the clamp at slot edges.
    for (size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(counts[i] / double(kDraws), p[i], 2e-3) << i;
    // The mean of a uniform number is 0.5. This catches a shift only; the bins of the test above
    // check the shape.
    EXPECT_NEAR(remappedSum / kDraws, 0.5, 5e-3);
}

// Numbers outside [0, 1), NaN included, still draw an entry of the table.
TEST(AliasTable, StrayNumbersDrawValidEntries) {
    const std::vector<float> p = {0.1f, 0.2f, 0.3f, 0.4f};
    const AliasTable table{p};
    compute::Buffer<AliasEntry> buffer{p.size()};
    std::copy(table.entries.begin(), table.entries.end(), buffer.data());
    const AliasTableArraySampler<std::vector<AliasEntry>> array{table.entries, 4u};
    const AliasTableBufferSampler device{buffer.view(), 4u};
    // In C++ converting NaN, an infinity or 1e30 to a 32-bit integer is undefined, so the number
    // has to be brought into range before it selects a slot.
    for (const float u : {-0.5f, -3.0f, 0.99999f, 1.0f, 7.5f, 1e30f, -1e30f, NAN, INFINITY}) {
        uint32_t index = 99;
        float pdf = -1.0f, remapped = 0.0f;
        array.Sample(u, index, pdf, remapped);
        EXPECT_LT(index, 4u) << u;
        EXPECT_EQ(pdf, p[index]) << u;
        // Reset so that the index left by the array sampler can't pass for a draw of the buffer
        // sampler.
        index = 99;
        device.Sample(float2{u, 0.5f}, index, pdf);
        EXPECT_LT(index, 4u) << u;
        EXPECT_EQ(pdf, p[index]) << u;
    }
    // At or above 0.99999 the draw lands on the last entry.
    uint32_t index = 0;
    float pdf = 0.0f, remapped = 0.0f;
    // Equal weights leave no aliases, so the index drawn is the slot itself: 0.999995 * 4 =
    // 3.99998 gives slot 3.
    const AliasTable equal{std::vector<float>(4, 0.25f)};
    AliasTableArraySampler<std::vector<AliasEntry>>{equal.entries, 4u}.Sample(0.999995f, index, pdf, remapped);
    EXPECT_EQ(index, 3u);
    EXPECT_LT(remapped, 1.0f);
}

TEST(AliasTable, TexelsDecodeIntoTheSameEntry) {
    // 2^24 + 1 has no exact float, so an index converted by value rather than copied as bits would
    // come back changed. The bits of 5 form a subnormal float, which flushing to zero would lose.
    for (const uint32_t idx : {0u, 5u, (1u << 24) + 1u, 0x3FFFFFFFu}) {
        const AliasEntry e{idx, 0.25f, 0.125f, 0.5f};
        // bit_cast compiles only if both types have the same size and are trivially copyable, so a
        // field added to AliasEntry that changes its size breaks the build here.
        const float4 texel = std::bit_cast<float4>(e); // how the image is filled: byte for byte
        AliasEntry d;
        d.from_float4(texel);
        EXPECT_EQ(d.aliasIdx, idx);
        EXPECT_EQ(d.aliasProbability, 0.25f);
        EXPECT_EQ(d.entryPdf, 0.125f);
        EXPECT_EQ(d.aliasPdf, 0.5f);
    }
}

} // namespace
} // namespace orvane
