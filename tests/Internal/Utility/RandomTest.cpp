#include "Internal/Utility/Random.h"
#include "Internal/Utility/UnitInterval.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(Random, WorkedValues) {
    uint32_t s = rng_init(0.0f);
    EXPECT_EQ(s, 0xC0A9496Au);
    EXPECT_EQ(rng_next(s), 0.6391893625259399f);
    EXPECT_EQ(s, 0xA3A1E9C1u);
    EXPECT_EQ(rng_init(0.5f), 0xAD16AA14u);
}

// The state whose step lands on 2^32 - 1 used to give exactly 1; every draw
// stays below 1.
TEST(Random, NextStaysBelowOne) {
    // The state after the step is 4294967295 when it was (2^32 - 1 - c) / a.
    const uint32_t target = 0xFFFFFFFFu;
    // Invert the step: a^-1 mod 2^32 of 1664525 by Newton's iteration.
    uint32_t inv = 1664525u;
    for (int i = 0; i < 5; ++i) inv *= 2u - 1664525u * inv;
    uint32_t s = (target - 1013904223u) * inv;
    EXPECT_EQ(rng_next(s), 0x1.fffffep-1f);
    EXPECT_EQ(s, target);
    uint32_t t = rng_init(0.25f);
    for (int i = 0; i < 100000; ++i) {
        const float v = rng_next(t);
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
    }
}

// Words as fractions of 2^32: the plain rounding, except for the 128 largest
// words, which would round to 1.
TEST(Random, WordsBecomeFractionsBelowOne) {
    const struct {
        uint32_t word;
        float fraction;
    } rows[] = {
        {0u, 0.0f},
        {1u, 0x1p-32f},
        {0x80000000u, 0.5f},
        {0xFFFFFF7Fu, 0x1.fffffep-1f}, // the last word that rounds below 1
        {0xFFFFFF80u, 0x1.fffffep-1f}, // the first that rounded to 1
        {0xFFFFFFFFu, 0x1.fffffep-1f},
    };
    for (const auto &r : rows) EXPECT_EQ(WordToUnitFloat(r.word), r.fraction) << std::hex << r.word;
}
