#include "Integrator/Internal/Sampler/LCGSampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

using namespace orvane;
using compute::uint2;

TEST(LCGSampler, WorkedValues) {
    LCGGenerator g{LCGGenerator::Seed(uint2{0, 0}, 0), {}};
    EXPECT_EQ(g.state, 0x741C187Du);
    EXPECT_EQ(g.get1D(), 0.7180633544921875f);
    EXPECT_EQ(g.state, 0xB7D2FFB8u);
    EXPECT_EQ(g.get1D(), 0.6133003234863281f);
    EXPECT_EQ(LCGGenerator::Seed(uint2{1, 2}, 3), 0x518E7D3Du);
    // x + 12287 y agrees: the same start.
    EXPECT_EQ(LCGGenerator::Seed(uint2{12287, 0}, 5), LCGGenerator::Seed(uint2{0, 1}, 5));
}

TEST(LCGSampler, Get2DTakesTheFirstDrawAsX) {
    LCGGenerator a{LCGGenerator::Seed(uint2{4, 9}, 2), {}}, b = a;
    const auto u = a.get2D();
    EXPECT_EQ(u.x, b.get1D());
    EXPECT_EQ(u.y, b.get1D());
}

// Numbers drawn in one batch against the same numbers one by one, from
// states of every kind (0, the one that draws exactly 1, random), for
// every count: the same floats and the same state after.
TEST(LCGSampler, BatchedNumbersAreTheDrawsInOrder) {
    uint32_t inv = 1664525u;
    for (int i = 0; i < 5; ++i) inv *= 2u - 1664525u * inv;
    const uint32_t starts[] = {0u, (4294967168u - 1013904223u) * inv, 0xFFFFFFFFu,
                               LCGGenerator::Seed(uint2{4, 9}, 2), LCGGenerator::Seed(uint2{511, 300}, 77)};
    for (const uint32_t start : starts)
        for (uint32_t count = 0; count <= LCGGenerator::kMaxMany; ++count) {
            SCOPED_TRACE(testing::Message() << "state " << start << ", " << count << " numbers");
            LCGGenerator batched{start, {}}, single{start, {}};
            float u[LCGGenerator::kMaxMany];
            batched.getMany(u, count);
            for (uint32_t k = 0; k < count; ++k) ASSERT_EQ(u[k], single.get1D()) << "number " << k;
            EXPECT_EQ(batched.state, single.state);
        }
}

// The states that step onto the 128 largest words used to draw exactly 1
// (-log(1 - u) infinite, u * n an index past n); they draw the largest float
// below 1, one by one and in batches.
TEST(LCGSampler, ADrawIsNeverOne) {
    uint32_t inv = 1664525u;
    for (int i = 0; i < 5; ++i) inv *= 2u - 1664525u * inv;
    for (const uint32_t word : {4294967168u, 4294967295u}) {
        LCGGenerator g{(word - 1013904223u) * inv, {}}, batched = g;
        EXPECT_EQ(g.get1D(), 0x1.fffffep-1f) << word;
        float u[1];
        batched.getMany(u, 1);
        EXPECT_EQ(u[0], 0x1.fffffep-1f) << word;
    }
}

// Two streams of one pixel and sample draw sequences of their own (the third
// argument of init): over 64 x 64 pixels, 4 samples and 16 draws each, the
// draws of two streams at the same place are uncorrelated (Pearson's r
// within 5 standard errors of 0), none of one stream's first 16 states
// recurs among the other's (no stream is another shifted by a few draws),
// and each stream is uniform (chi-square over 64 bins). Stream 0 is the
// plain seeding of the worked values.
TEST(LCGSampler, EveryStreamDrawsItsOwnSequence) {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    LCGSampler sampler{0, &device};
    EXPECT_EQ(sampler.SlotCount(), 0u);
    {
        SamplerState plain = sampler.init(uint2{0, 0}, 0, 0);
        EXPECT_EQ(plain.get1D(), 0.7180633544921875f);
        SamplerState viaInit = sampler.init(uint2{5, 6}, 7, 8);
        LCGGenerator typed = sampler.Start(uint2{5, 6}, 7, 8);
        for (int d = 0; d < 4; ++d) EXPECT_EQ(viaInit.get1D(), typed.get1D());
    }
    constexpr int kPixels = 64, kSamples = 4, kDraws = 16, kBins = 64;
    const struct {
        uint32_t a, b;
    } pairs[] = {{0u, 1u}, {1u, 2u}, {0u, 0xCA3u}, {512u, 513u}, {0u, 0x80000000u}, {7u, 0xFFFFFFFFu}};
    const auto chi2 = [](const std::vector<double> &bins) {
        double total = 0, c = 0;
        for (double b : bins) total += b;
        const double e = total / static_cast<double>(bins.size());
        for (double b : bins) c += (b - e) * (b - e) / e;
        return c;
    };
    for (const auto &pair : pairs) {
        SCOPED_TRACE(testing::Message() << "streams " << pair.a << " and " << pair.b);
        double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
        std::vector<double> binsA(kBins, 0.0), binsB(kBins, 0.0);
        int shared = 0;
        for (int y = 0; y < kPixels; ++y)
            for (int x = 0; x < kPixels; ++x)
                for (int i = 0; i < kSamples; ++i) {
                    const uint2 pixel{static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
                    LCGGenerator a = sampler.Start(pixel, i, pair.a), b = sampler.Start(pixel, i, pair.b);
                    uint32_t statesA[kDraws], statesB[kDraws];
                    for (int d = 0; d < kDraws; ++d) {
                        const double ua = a.get1D(), ub = b.get1D();
                        statesA[d] = a.state;
                        statesB[d] = b.state;
                        sa += ua, sb += ub, saa += ua * ua, sbb += ub * ub, sab += ua * ub;
                        binsA[std::min(kBins - 1, static_cast<int>(ua * kBins))] += 1;
                        binsB[std::min(kBins - 1, static_cast<int>(ub * kBins))] += 1;
                    }
                    for (const uint32_t s : statesA)
                        shared += static_cast<int>(std::count(std::begin(statesB), std::end(statesB), s));
                }
        const double n = double{kPixels} * kPixels * kSamples * kDraws;
        const double cov = sab / n - (sa / n) * (sb / n);
        const double r = cov / std::sqrt((saa / n - (sa / n) * (sa / n)) * (sbb / n - (sb / n) * (sb / n)));
        EXPECT_LT(std::abs(r), 5.0 / std::sqrt(n)) << "r = " << r;
        EXPECT_EQ(shared, 0);
        // Near the 1e-5 tail for 63 degrees of freedom.
        EXPECT_LT(chi2(binsA), 125.0);
        EXPECT_LT(chi2(binsB), 125.0);
    }
}
