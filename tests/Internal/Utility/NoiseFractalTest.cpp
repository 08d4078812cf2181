/*
 * Checks fractal noise by rebuilding its expected values from gradient_noise: octaves are summed,
 * mapped by 0.5 * sum + 0.5 and clamped to [0, 1]. The sample point may first be shifted by a
 * vector noise, scaled by the distortion argument. Later tests compare the scalar, float2 and
 * float3 forms with each other, and then the run-time choice between them in CompositeNoise.
 */
#include "Internal/Utility/NoiseFractal.h"
#include "Internal/Utility/SamplingStats.h"

#include <gtest/gtest.h>

using namespace orvane::compute;
using orvane::noise::CompositeNoise;

TEST(NoiseFractal, WarpOffsetIsAConstant) {
    // The offset is added to p before the warp noise is looked up. Its fractional parts move a
    // lattice point off the lattice: (3, -2, 7) is looked up near (189.03, 182.25, 204.48).
    const float3 o = warp_offset(0.0f);
    EXPECT_NEAR(o.x, 186.0313f, 1e-3f);
    EXPECT_NEAR(o.y, 184.2521f, 1e-3f);
    EXPECT_NEAR(o.z, 197.4821f, 1e-3f);
}

TEST(NoiseFractal, OctaveCountsAndLattice) {
    const float3 p{1.3f, -0.4f, 2.2f};
    // An empty sum is 0, which maps to 0.5 whatever the distortion and lacunarity.
    EXPECT_EQ(FractalNoise<float>(0, p, 0.3f, 2.0f), 0.5f);
    const float3 v3 = FractalNoise<float3>(0, p, 0.3f, 2.0f);
    EXPECT_EQ(v3.x, 0.5f);
    EXPECT_EQ(v3.z, 0.5f);
    // One octave without warp at a lattice point: the noise is 0 there.
    EXPECT_EQ(FractalNoise<float>(1, float3{3, -2, 7}, 0.0f, 2.0f), 0.5f);
    // One octave is the remapped gradient noise; lacunarity 1 repeats it with
    // amplitudes 1 + 0.55 + 0.55^2.
    const float n = gradient_noise(p);
    EXPECT_NEAR(FractalNoise<float>(1, p, 0.0f, 2.0f), std::clamp(n * 0.5f + 0.5f, 0.0f, 1.0f), 1e-6f);
    EXPECT_NEAR(FractalNoise<float>(3, p, 0.0f, 1.0f),
                std::clamp(n * (1.0f + 0.55f + 0.3025f) * 0.5f + 0.5f, 0.0f, 1.0f), 1e-5f);
    // The warp moves the sample point.
    const float3 q = p + gradient_noise3_unit(p + warp_offset(0.0f)) * 0.7f;
    EXPECT_NEAR(FractalNoise<float>(1, p, 0.7f, 2.0f), std::clamp(gradient_noise(q) * 0.5f + 0.5f, 0.0f, 1.0f), 1e-6f);
}

TEST(NoiseFractal, WidthsShareTheirFirstChannelAndStayInTheUnitInterval) {
    orvane::test::Uniform rng{8};
    for (int i = 0; i < 2000; ++i) {
        const float3 p{50.0f * rng.next(), 50.0f * rng.next(), 50.0f * rng.next()};
        // Octaves cycle through 0 to 6 and distortion through 0, 0.5 and 1, so the empty sum and
        // the unwarped case are covered too.
        const uint32_t octaves = i % 7;
        const float distortion = (i % 3) * 0.5f, lacunarity = 1.5f + rng.next();
        const float s = FractalNoise<float>(octaves, p, distortion, lacunarity);
        const float2 v2 = FractalNoise<float2>(octaves, p, distortion, lacunarity);
        const float3 v3 = FractalNoise<float3>(octaves, p, distortion, lacunarity);
        // Equality is exact: changing the width must not alter the first channel, not even by
        // rounding.
        EXPECT_EQ(v2.x, s);
        EXPECT_EQ(v3.x, s);
        for (float c : {s, v2.y, v3.y, v3.z}) {
            EXPECT_GE(c, 0.0f);
            EXPECT_LE(c, 1.0f);
        }
    }
}

TEST(NoiseFractal, CompositeNoiseChoosesTheWidthByChannel) {
    const float3 p{0.7f, 2.1f, -3.3f};
    const float3 three = CompositeNoise(p, 4, 0.2f, 2.0f, 3);
    const float3 expect3 = FractalNoise<float3>(4, p, 0.2f, 2.0f);
    EXPECT_EQ(three.x, expect3.x);
    EXPECT_EQ(three.z, expect3.z);
    const float3 two = CompositeNoise(p, 4, 0.2f, 2.0f, 2);
    EXPECT_EQ(two.y, FractalNoise<float2>(4, p, 0.2f, 2.0f).y);
    EXPECT_EQ(two.z, 0.0f);
    // Only 2 and 3 select a vector width. Other values, even 4 and -1, fall back to the scalar
    // noise copied into all three components, whereas width 2 leaves z at 0.
    for (int channel : {0, 1, 4, -1}) {
        const float3 one = CompositeNoise(p, 4, 0.2f, 2.0f, channel);
        EXPECT_EQ(one.x, FractalNoise<float>(4, p, 0.2f, 2.0f));
        EXPECT_EQ(one.y, one.x);
        EXPECT_EQ(one.z, one.x);
    }
    // A negative octave count sums nothing instead of looping for ever.
    EXPECT_EQ(CompositeNoise(p, -5, 0.2f, 2.0f, 3).y, 0.5f);
}
