/*
 * Checks cellular noise, the distance from a sample to the nearest hashed feature point, first at
 * fixed inputs and then by bounds on random samples.
 */
#include "Internal/Utility/NoiseCellular.h"
#include "Internal/Utility/SamplingStats.h"

#include <gtest/gtest.h>

using namespace orvane::compute;
using orvane::noise::CellularNoise;

TEST(NoiseCellular, NoPointsGiveTheStartingDistance) {
    EXPECT_EQ(CellularNoise(float2{0.3f, 0.4f}, 0u), 9999.0f);
    EXPECT_EQ(CellularNoise(float3{0.3f, 0.4f, 7.0f}, 0u), 9999.0f);
    EXPECT_EQ(get_min_dist_in_cell(float2{0, 0}, float2{0, 0}, 0), 999999.0f);
}

TEST(NoiseCellular, FeaturePointsAreWhereTheHashPutsThem) {
    // The 2D sample is the value of rand2({0, 0}), so it sits on the feature point itself; in 3D
    // the point lies at 5 times rand3, about (3.63, 0.49, 1.01).
    EXPECT_NEAR(CellularNoise(float2{0.0972320f, 0.0209649f}, 1u), 0.0f, 1e-6f);
    const float3 r = rand3({0, 0, 0});
    EXPECT_NEAR(CellularNoise(5.0f * r, 1u), 0.0f, 1e-6f);
    const float2 q = get_point_in_cell(float2{3, -2}, 2.0f);
    EXPECT_GE(q.x, 3.0f);
    EXPECT_LE(q.x, 4.0f);
    EXPECT_GE(q.y, -2.0f);
    EXPECT_LE(q.y, -1.0f);
}

TEST(NoiseCellular, DistancesAreBoundedByTheOwnCell) {
    orvane::test::Uniform rng{11};
    for (int i = 0; i < 3000; ++i) {
        const float2 p{40.0f * rng.next(), 40.0f * rng.next()};
        // n runs from 1 to 4, never 0, so the sample's own cell holds a point and the distance
        // stays within a unit cell's diagonal.
        const uint32_t n = 1 + i % 4;
        const float d2 = CellularNoise(p, n);
        EXPECT_GE(d2, 0.0f);
        EXPECT_LE(d2, std::sqrt(2.0f) + 1e-5f);
        const float3 p3{200.0f * rng.next(), 200.0f * rng.next(), 200.0f * rng.next()};
        const float d3 = CellularNoise(p3, n);
        EXPECT_GE(d3, 0.0f);
        EXPECT_LE(d3, std::sqrt(3.0f) + 1e-5f);
        // More points per cell can only bring the nearest one closer.
        EXPECT_LE(CellularNoise(p, n + 1), d2);
    }
}
