/*
 * Checks the bias and gain curves at their fixed points and slerp along an arc, including equal
 * and opposite vectors.
 */
#include "Internal/Utility/Curves.h"

#include <gtest/gtest.h>

using namespace orvane::compute;

TEST(Curves, BiasAndGainValues) {
    for (float x : {0.0f, 0.1f, 0.37f, 0.5f, 0.9f, 1.0f}) {
        // A parameter of 0.5 leaves both curves as the identity.
        EXPECT_NEAR(PerlinBias(x, 0.5f), x, 1e-6f);
        EXPECT_NEAR(PerlinGain(x, 0.5f), x, 1e-6f);
    }
    for (float b : {0.1f, 0.3f, 0.8f}) {
        EXPECT_NEAR(PerlinBias(0.5f, b), b, 1e-6f);
        EXPECT_EQ(PerlinBias(0.0f, b), 0.0f);
        EXPECT_NEAR(PerlinBias(1.0f, b), 1.0f, 1e-6f);
        EXPECT_NEAR(PerlinGain(0.5f, b), 0.5f, 1e-6f);
    }
    // Half of PerlinBias(0.5, 0.25) = 0.25 is 0.125; the upper half mirrors it, 1 - 0.125 = 0.875.
    EXPECT_NEAR(PerlinGain(0.25f, 0.25f), 0.125f, 1e-6f);
    EXPECT_NEAR(PerlinGain(0.75f, 0.25f), 0.875f, 1e-6f);
}

TEST(Curves, SlerpFollowsTheGreatCircle) {
    const float3 a{1, 0, 0}, b{0, 1, 0};
    // The angle is zero here, where the plain sine formula would divide 0 by 0.
    const float3 same = slerp(a, a, 0.7f);
    EXPECT_EQ(same.x, 1.0f);
    EXPECT_EQ(same.y, 0.0f);
    const float3 start = slerp(a, b, 0.0f);
    EXPECT_NEAR(start.x, 1.0f, 1e-6f);
    // For two unit vectors the halfway point is their normalized sum.
    const float3 half = slerp(a, b, 0.5f), expected = normalize(a + b);
    EXPECT_NEAR(half.x, expected.x, 1e-6f);
    EXPECT_NEAR(half.y, expected.y, 1e-6f);
    const float3 end = slerp(a, b, 1.0f);
    EXPECT_NEAR(end.y, 1.0f, 1e-6f);
    // Opposite directions: some great circle, still unit length and at the
    // right angle from a.
    const float3 opposite = slerp(a, -a, 0.5f);
    // Here a + b is zero and gives no direction, so only length and angle can be tested.
    EXPECT_NEAR(length(opposite), 1.0f, 1e-6f);
    EXPECT_NEAR(dot(opposite, a), 0.0f, 1e-6f);
}
