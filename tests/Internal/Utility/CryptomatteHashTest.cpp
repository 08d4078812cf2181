/*
 * Checks the conversion of 32-bit hashes to floats that survive storage and comparison, and to a
 * preview color.
 */
#include "Internal/Utility/CryptomatteHash.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane::compute;

TEST(CryptomatteHash, FloatsAreNeverZeroDenormalInfiniteOrNaN) {
    // Exponent 0 becomes 1, so hash 0 yields the smallest normal float, 2^-126.
    EXPECT_EQ(hash_to_float(0u), 1.1754944e-38f);
    EXPECT_EQ(hash_to_float(as<uint32_t>(1.0f)), 1.0f);
    // Exponent 255 becomes 254, so the bits of infinity yield 2^127.
    EXPECT_EQ(hash_to_float(as<uint32_t>(INFINITY)), 1.7014118e38f);
    uint32_t h = 0x9E3779B9u;
    for (int i = 0; i < 100000; ++i) {
        h = h * 1664525u + 1013904223u;
        // Random hashes seldom hit the two special exponents, so both are forced.
        for (uint32_t v : {h, h & 0x807FFFFFu, h | 0x7F800000u}) { // random, exponent 0, exponent 255
            const float f = hash_to_float(v);
            ASSERT_TRUE(std::isnormal(f)) << v;
        }
    }
}

TEST(CryptomatteHash, RgbCarriesTheFloatAndTwoFractions) {
    const float3 zero = hash_to_rgb(0u);
    EXPECT_EQ(zero.x, 1.1754944e-38f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    const uint32_t h = 0x12345678u;
    const float3 c = hash_to_rgb(h);
    EXPECT_EQ(c.x, hash_to_float(h));
    // Green is the hash shifted left by 8 bits and blue by 16, each divided by 2^32 to give a
    // fraction.
    EXPECT_EQ(c.y, static_cast<float>(0x34567800u) / 4294967296.0f);
    EXPECT_EQ(c.z, static_cast<float>(0x56780000u) / 4294967296.0f);
}
