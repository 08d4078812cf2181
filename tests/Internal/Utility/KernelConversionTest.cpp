/*
 * Checks float to integer conversion for fractions, negative values, values beyond 32 bits and
 * non-finite input.
 */
#include "Internal/Utility/KernelConversion.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;

TEST(KernelConversion, TruncatesThenWrapsAndMapsNaNToZero) {
    struct Case { float f; uint32_t u; };
    // 3 * 2^32 + 4096 is exact in a float, whose spacing there is 1024, so wrapping leaves 4096.
    // 1e30f is a multiple of 2^32 and leaves 0.
    const Case cases[] = {{0.0f, 0u},           {2.9f, 2u},          {-0.5f, 0u},
                          {-1.5f, 0xFFFFFFFFu}, {-2.0f, 0xFFFFFFFEu}, {4294967296.0f, 0u},
                          {4294967296.0f * 3.0f + 4096.0f, 4096u},    {NAN, 0u},
                          {INFINITY, 0u},       {-INFINITY, 0u},      {1e30f, 0u}};
    for (const Case &c : cases) EXPECT_EQ(float_to_uint(c.f), c.u) << c.f;
    EXPECT_EQ(float_to_int(-3.7f), -3);
    EXPECT_EQ(float_to_int(2147483520.0f), 2147483520);
    const auto v = float_to_uint(compute::float2{-1.0f, 7.5f});
    EXPECT_EQ(v.x, 0xFFFFFFFFu);
    EXPECT_EQ(v.y, 7u);
}
