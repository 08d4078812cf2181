// The 32-lobe von Mises-Fisher mixture of the learned emission: a decoded
// mixture integrates to 1 over the sphere and its samples follow it
// (chi-square over equal-area bins); weights of 0 leave a lobe out of both;
// a very concentrated lobe stays finite; the concentration map is
// sigmoid x 25 and its inverse.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/VMFMixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;

constexpr double kPi = 3.14159265358979;

std::vector<float> RandomBlock(uint32_t seed) {
    std::mt19937 rng{seed};
    std::uniform_real_distribution<float> u{-2.0f, 2.0f};
    std::vector<float> block(VMF_PARAMETERS_PER_LIGHT);
    for (float &x : block) x = u(rng);
    // Concentrations from e^-1 to e^2.5.
    for (uint32_t j = 0; j < VMF_LOBE_COUNT; ++j) block[4 * j + 3] = -1.0f + 3.5f * (u(rng) + 2.0f) / 4.0f;
    return block;
}

// Equal-area bins: z in kRings bands, azimuth in kSectors.
constexpr int kRings = 8, kSectors = 16;
int Bin(const float3 &w) {
    const int ring = std::clamp(static_cast<int>((1.0f - w.z) * 0.5f * kRings), 0, kRings - 1);
    const float phi = std::atan2(w.y, w.x) + static_cast<float>(kPi);
    const int sector = std::clamp(static_cast<int>(phi / (2.0 * kPi) * kSectors), 0, kSectors - 1);
    return ring * kSectors + sector;
}

TEST(VMFMixture, DecodedMixtureIntegratesToOneAndSamplesFollowIt) {
    for (uint32_t seed : {1u, 2u}) {
        SCOPED_TRACE(testing::Message() << "block " << seed);
        const std::vector<float> block = RandomBlock(seed);
        const VMFMixture m = DecodeVMFMixture(block.data());
        float sum = 0.0f;
        for (float w : m.weights) sum += w;
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
        for (const SG &lobe : m.lobes) EXPECT_NEAR(compute::length(lobe.axis), 1.0f, 1e-5f);

        // Expected bin masses by the midpoint rule in (z, phi), where the
        // solid angle is dz dphi.
        std::vector<double> expected(kRings * kSectors, 0.0);
        constexpr int sub = 24;
        double total = 0.0;
        for (int i = 0; i < kRings * sub; ++i)
            for (int j = 0; j < kSectors * sub; ++j) {
                const double z = 1.0 - 2.0 * (i + 0.5) / (kRings * sub);
                const double phi = -kPi + 2.0 * kPi * (j + 0.5) / (kSectors * sub);
                const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
                const float3 w{static_cast<float>(r * std::cos(phi)), static_cast<float>(r * std::sin(phi)),
                               static_cast<float>(z)};
                const double mass = m.pdf(w) * (2.0 / (kRings * sub)) * (2.0 * kPi / (kSectors * sub));
                expected[(i / sub) * kSectors + j / sub] += mass;
                total += mass;
            }
        EXPECT_NEAR(total, 1.0, 2e-3) << "the density integrates to 1";

        std::mt19937 rng{seed + 10u};
        std::uniform_real_distribution<float> u{0.0f, 1.0f};
        constexpr int draws = 200000;
        std::vector<double> observed(expected.size(), 0.0);
        for (int i = 0; i < draws; ++i) {
            const float xi = u(rng);
            const float3 w = m.sample(xi, float2{u(rng), u(rng)});
            ASSERT_NEAR(compute::length(w), 1.0f, 1e-4f);
            observed[Bin(w)] += 1.0;
        }
        double chi2 = 0.0;
        for (size_t k = 0; k < expected.size(); ++k) {
            const double e = expected[k] * draws;
            chi2 += (observed[k] - e) * (observed[k] - e) / e;
        }
        const double df = static_cast<double>(expected.size() - 1);
        EXPECT_LT(chi2, df + 6.0 * std::sqrt(2.0 * df));
    }
}

TEST(VMFMixture, ZeroWeightsAndConcentratedLobes) {
    VMFMixture m;
    for (uint32_t j = 0; j < VMF_LOBE_COUNT; ++j) {
        m.lobes[j].kappa = 3.0f;
        m.lobes[j].axis = compute::normalize(float3{static_cast<float>(j) - 10.0f, 1.0f, 2.0f});
    }
    // All weights 0: density 0, and sampling falls back to lobe 0.
    const float3 w = m.sample(0.3f, float2{0.2f, 0.7f});
    const float3 first = m.lobes[0].sample(float2{0.2f, 0.7f});
    EXPECT_EQ(m.pdf(w), 0.0f);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(w[k], first[k]);
    // Lobe 5 alone: every sample is its, whatever u1.
    m.weights[5] = 1.0f;
    for (float xi : {0.0f, 0.5f, 0.999999f}) {
        const float3 s = m.sample(xi, float2{0.4f, 0.1f});
        const float3 e = m.lobes[5].sample(float2{0.4f, 0.1f});
        for (int k = 0; k < 3; ++k) EXPECT_EQ(s[k], e[k]);
        EXPECT_FLOAT_EQ(m.pdf(s), m.lobes[5].pdf(s));
    }
    // exp(-2 kappa) is 0 in float: finite density, peak kappa / (2 pi).
    SG sharp;
    sharp.kappa = 200.0f;
    sharp.axis = float3{0.0f, 1.0f, 0.0f};
    EXPECT_NEAR(sharp.pdf(sharp.axis), 200.0f / (2.0f * static_cast<float>(kPi)), 1e-2f);
    const float3 s = sharp.sample(float2{0.5f, 0.3f});
    EXPECT_NEAR(s.y, 1.0f + std::log(0.5f) / 200.0f, 1e-5f);
    EXPECT_TRUE(std::isfinite(sharp.pdf(s)));
}

TEST(VMFMixture, LambdaMap) {
    EXPECT_FLOAT_EQ(DecodeLambda(0.0f), 12.5f);
    EXPECT_NEAR(EncodeLambda(12.5f), 0.0f, 1e-6f);
    for (float x : {-6.0f, -1.5f, 0.3f, 2.0f, 7.0f}) {
        const float lambda = DecodeLambda(x);
        EXPECT_GT(lambda, 0.0f);
        EXPECT_LT(lambda, 25.0f);
        EXPECT_NEAR(EncodeLambda(lambda), x, 1e-3f * std::max(1.0f, std::abs(x))) << x;
    }
}

} // namespace
} // namespace orvane
