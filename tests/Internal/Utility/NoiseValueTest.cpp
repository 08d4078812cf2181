#include "Internal/Utility/NoiseValue.h"
#include "Internal/Utility/SamplingStats.h"

#include <gtest/gtest.h>

using namespace orvane::compute;

TEST(NoiseValue, LatticePointsGiveTheSmoothedHash) {
    for (const float3 p : {float3{0, 0, 0}, float3{3, -7, 12}, float3{-100, 5, 1}})
        EXPECT_EQ(perlin_noise(p), smooth_noise(p));
}

TEST(NoiseValue, RangeAndContinuity) {
    orvane::test::Uniform rng{2};
    for (int i = 0; i < 5000; ++i) {
        const float3 p{100.0f * rng.next() - 50.0f, 100.0f * rng.next() - 50.0f, 100.0f * rng.next() - 50.0f};
        const float v = perlin_noise(p);
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.25f);
        // Linear interpolation between lattice values: a small step moves the
        // value by at most the step times the largest lattice difference.
        EXPECT_LT(std::abs(perlin_noise(p + float3{1e-3f, 0, 0}) - v), 3e-3f);
    }
}
