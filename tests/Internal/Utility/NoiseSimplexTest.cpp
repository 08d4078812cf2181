/*
 * Checks simplex noise at the origin, its averaging over octaves and its continuity along a line.
 */
#include "Internal/Utility/NoiseSimplex.h"

#include <gtest/gtest.h>

using namespace orvane::compute;

TEST(NoiseSimplex, OriginValue) {
    // (0.6 - 1/12)^4 is about 0.07126, and times -15.658 gives -1.11578.
    const float expected = -31.316f * 0.5f * std::pow(0.6f - 1.0f / 12.0f, 4.0f);
    EXPECT_NEAR(SimplexNoiseRaw({0, 0, 0}), expected, 1e-5f);
    EXPECT_NEAR(expected, -1.11578f, 1e-5f);
    // Doubling the frequency leaves the origin in place, so each octave adds the same value and
    // the mean doesn't depend on n.
    for (uint32_t n : {1u, 2u, 6u}) EXPECT_NEAR(orvane::noise::SimplexNoise(n, {0, 0, 0}), expected, 1e-5f) << n;
}

TEST(NoiseSimplex, OctavesAreThePlainMeanAndZeroOctavesGiveZero) {
    const float3 p{0.37f, -1.25f, 2.5f};
    const float mean3 = (SimplexNoiseRaw(p) + SimplexNoiseRaw(p * 2.0f) + SimplexNoiseRaw(p * 4.0f)) / 3.0f;
    EXPECT_NEAR(orvane::noise::SimplexNoise(3, p), mean3, 1e-6f);
    EXPECT_EQ(orvane::noise::SimplexNoise(0, p), 0.0f);
}

TEST(NoiseSimplex, IsContinuous) {
    // Neighbouring points differ little: the surflets fall to zero at the
    // simplex borders, so there is no jump.
    float maxJump = 0.0f;
    for (float t = -3.0f; t < 3.0f; t += 0.001f) {
        const float3 p{t, 0.3f * t + 0.1f, -0.7f * t};
        maxJump = std::max(maxJump, std::abs(SimplexNoiseRaw(p + 0.0005f) - SimplexNoiseRaw(p)));
    }
    // Over a step of 0.0005 per axis this allows a slope of about 100, so only a real jump fails.
    EXPECT_LT(maxJump, 0.05f);
}
