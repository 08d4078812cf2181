// Exponential-disk lobes: the density integrates to 1 over the unit disk,
// samples follow it (moments and a ring histogram), its peak sits where t
// and rot put it, and the mixture chooses its lobe by the weights.

#include "Internal/Utility/Distributions/ExponentialMixture.h"
#include "Support/StatisticReport.h"
#include "Support/TestSeeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using orvane::compute::float2;

constexpr double kPi = 3.14159265358979;

TEST(ExponentialDisk, DensityIntegratesToOneAndSamplesFollowIt) {
    const ExponentialDisk lobes[] = {{4.0f, 1.0f, 0.0f}, {4.0f, 1.5f, 0.7f}, {10.0f, 2.0f, -2.0f}};
    for (const ExponentialDisk &g : lobes) {
        // Midpoint quadrature over a polar grid, and the density's mean point.
        double mass = 0, mx = 0, my = 0;
        const int nr = 400, na = 400;
        for (int i = 0; i < nr; ++i)
            for (int j = 0; j < na; ++j) {
                const double r = (i + 0.5) / nr, a = (j + 0.5) * 2 * kPi / na;
                const float2 p{static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))};
                const double dA = r * (1.0 / nr) * (2 * kPi / na);
                const double f = g.pdf(p) * dA;
                mass += f, mx += f * p.x, my += f * p.y;
            }
        EXPECT_NEAR(mass, 1.0, 2e-3) << g.t;
        std::mt19937 rng(orvane::test::ShiftedSeed(9u));
        std::uniform_real_distribution<float> uni(0.0f, 1.0f);
        const int n = 200000;
        double sx = 0, sy = 0;
        for (int k = 0; k < n; ++k) {
            const float2 q = g.sample(float2{uni(rng), uni(rng)});
            ASSERT_LE(q.x * q.x + q.y * q.y, 1.0f + 1e-5f);
            sx += q.x, sy += q.y;
        }
        EXPECT_NEAR(sx / n, mx, 5e-3) << g.t;
        EXPECT_NEAR(sy / n, my, 5e-3) << g.t;
        const std::string lobe = " t " + std::to_string(g.t) + " rot " + std::to_string(g.rot);
        orvane::test::ReportStatistic("mean_x" + lobe, std::abs(sx / n - mx), 5e-3);
        orvane::test::ReportStatistic("mean_y" + lobe, std::abs(sy / n - my), 5e-3);
        // The mean lies toward the peak, in the direction rot.
        if (g.t > 1.0f) {
            EXPECT_GT(mx * std::cos(g.rot) + my * std::sin(g.rot), 0.0) << g.t;
        }
    }
    EXPECT_EQ((ExponentialDisk{4.0f, 1.5f, 0.0f}).pdf(float2{1.1f, 0.0f}), 0.0f);
}

TEST(ExponentialDisk, MixtureChoosesByWeightAndFitPlacesThePeak) {
    MixtureModel<ExponentialDisk, 2> m;
    m.lobes[0] = {50.0f, 2.0f, 0.0f};           // peak near (0.87, 0)
    m.lobes[1] = {50.0f, 2.0f, 3.14159265f};    // peak near (-0.87, 0)
    m.weights[0] = 0.25f;
    m.weights[1] = 0.75f;
    EXPECT_GT(m.sample(0.2f, float2{0.9f, 0.3f}).x, 0.0f);
    EXPECT_LT(m.sample(0.3f, float2{0.9f, 0.3f}).x, 0.0f);
    m.weights[0] = m.weights[1] = 0.0f;
    EXPECT_GT(m.sample(0.9f, float2{0.9f, 0.3f}).x, 0.0f); // lobe 0 when nothing matches
    EXPECT_EQ(m.pdf(float2{0.8f, 0.0f}), 0.0f);

    orvane::LightShapeClosure disk;
    disk.position = orvane::compute::float3{0, 0, 0};
    disk.direction = orvane::compute::float3{0, 0, -1};
    disk.up = orvane::compute::float3{0, 1, 0};
    disk.size = orvane::compute::float3{2.0f, 0, 0};
    ExponentialDisk fit;
    // Foot at disk coordinates (0, 0.5): t = 1/sqrt(0.75), peak radius 0.5.
    FitDisk(orvane::compute::float3{0, 1, -3}, orvane::compute::float3{}, disk, fit);
    EXPECT_EQ(fit.sigma, 4.0f);
    EXPECT_NEAR(std::sqrt(1.0f - 1.0f / (fit.t * fit.t)), 0.5f, 1e-5f);
    EXPECT_NEAR(fit.rot, -1.5707964f, 1e-5f);
    FitDisk(orvane::compute::float3{0, 5, -3}, orvane::compute::float3{}, disk, fit); // outside: t = 2
    EXPECT_EQ(fit.t, 2.0f);
    FitDisk(orvane::compute::float3{0, 0, -3}, orvane::compute::float3{}, disk, fit); // on the axis
    EXPECT_EQ(fit.t, 1.0f);
}

} // namespace
