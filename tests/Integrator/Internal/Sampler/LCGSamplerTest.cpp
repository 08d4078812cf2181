#include "Integrator/Internal/Sampler/LCGSampler.h"

#include <gtest/gtest.h>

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

TEST(LCGSampler, InitIgnoresTheSampleCount) {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    LCGSampler sampler{0, &device};
    EXPECT_EQ(sampler.SlotCount(), 0u);
    SamplerState a = sampler.init(uint2{3, 4}, 7, 1), b = sampler.init(uint2{3, 4}, 7, 4096);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a.get1D(), b.get1D());
}
