#include "Internal/Utility/Random.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(Random, WorkedValues) {
    uint32_t s = rng_init(0.0f);
    EXPECT_EQ(s, 0xC0A9496Au);
    EXPECT_EQ(rng_next(s), 0.6391893625259399f);
    EXPECT_EQ(s, 0xA3A1E9C1u);
    EXPECT_EQ(rng_init(0.5f), 0xAD16AA14u);
}

TEST(Random, NextCanReachOneAndStaysInTheUnitInterval) {
    // The state after the step is 4294967295 when it was (2^32 - 1 - c) / a.
    uint32_t s = 0;
    const uint32_t target = 0xFFFFFFFFu;
    // Invert the step: a^-1 mod 2^32 of 1664525 by Newton's iteration.
    uint32_t inv = 1664525u;
    for (int i = 0; i < 5; ++i) inv *= 2u - 1664525u * inv;
    s = (target - 1013904223u) * inv;
    EXPECT_EQ(rng_next(s), 1.0f);
    EXPECT_EQ(s, target);
    uint32_t t = rng_init(0.25f);
    for (int i = 0; i < 100000; ++i) {
        const float v = rng_next(t);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}
