/*
 * Checks matrices, half conversion and vector operations against identities and hand-worked
 * values, all on the host without a device.
 */
#include <orvane/compute/Math.h>

#include <gtest/gtest.h>

using namespace orvane::compute;

TEST(Math, InverseTimesMatrixIsIdentity) {
    const float4x4 m = translation(float3{1, -2, 3}) * rotation(float3{1, 1, 0}, 0.7f) * scaling(float3{2, 3, 0.5f});
    // The product in this order should be the identity up to rounding. Elements are indexed column
    // first, then row.
    const float4x4 p = m * inverse(m);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(p[c][r], c == r ? 1.0f : 0.0f, 1e-5f) << c << "," << r;
    // Translation and rotation leave volume unchanged, so the determinant is that of the scaling,
    // 2 * 3 * 0.5 = 3. This also needs the rotation axis (1, 1, 0), which is not of unit length,
    // to be normalised.
    EXPECT_NEAR(determinant(m), 3.0f, 1e-4f);
    const float3x3 n = make_float3x3(m);
    const float3x3 q = n * inverse(n);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(q[c][r], c == r ? 1.0f : 0.0f, 1e-5f);
}

TEST(Math, HalfRoundTripsAndRounds) {
    struct Case { float in; float out; };
    // 65520 lies halfway between 65504 and 65536, the next step, and the tie goes to infinity.
    // 2.0e-8 is less than half of the smallest subnormal, about 2.98e-8, so it becomes 0.
    const Case cases[] = {
        {0.0f, 0.0f}, {1.0f, 1.0f}, {-2.5f, -2.5f}, {65504.0f, 65504.0f},
        {65520.0f, INFINITY},                 // rounds past the largest half
        {1.0f + 1.0f / 4096.0f, 1.0f},        // below half an ulp: down
        {1.0f + 3.0f / 2048.0f, 1.0f + 2.0f / 1024.0f}, // tie to even
        {5.960464477539063e-08f, 5.960464477539063e-08f}, // smallest subnormal
        {2.0e-8f, 0.0f},
    };
    for (const auto &c : cases) EXPECT_EQ(float(half(c.in)), c.out) << c.in;
    // NaN is equal to nothing, itself included, so it can't go in the table.
    EXPECT_TRUE(std::isnan(float(half(NAN))));
    EXPECT_EQ(float(half(-INFINITY)), -INFINITY);
}

TEST(Math, VectorLayoutAndOperations) {
    const float3 a{1, 2, 3}, b{4, 5, 6};
    EXPECT_FLOAT_EQ(dot(a, b), 32.0f);
    EXPECT_TRUE(all(cross(a, b) == float3{-3, 6, -3}));
    // select takes its second argument where the mask is true: b, a, b gives 4, 2, 6.
    EXPECT_TRUE(all(select(a, b, bool3{true, false, true}) == float3{4, 2, 6}));
    EXPECT_TRUE(any(isnan(float3{1, NAN, 0})));
    EXPECT_TRUE(all(isfinite(float3{1, -2, 0})));
    EXPECT_FALSE(all(isfinite(float4{1, INFINITY, 0, 0})));
    EXPECT_FALSE(all(isfinite(float2{NAN, 0})));
    // Reinterprets the bits instead of converting the value, which would give 1.
    EXPECT_EQ(as<uint>(1.0f), 0x3F800000u);
    EXPECT_TRUE(all((uint3{7, 8, 9} >> 1u) == uint3{3, 4, 4}));
}
