// NASG lobes and their eight-lobe mixture: the density integrates to 1,
// samples follow it (chi-square over a sphere histogram, mean of 1 / pdf),
// the half-plane rule of the second sample number, and the mixture's lobe
// choice.

#include "Internal/Utility/Distributions/NASG.h"

#include "Internal/MachineLearning/LobeDecoding.h"
#include "Internal/Utility/Distributions/ExponentialMixture.h"
#include "Support/StatisticReport.h"
#include "Support/TestSeeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;

constexpr double kPi = 3.14159265358979;

NASG Lobe(float sigma, float alpha, float r0, float r1, float r2, float r3, float r4) {
    const float raw[7] = {r0, r1, r2, r3, r4, std::log(sigma), std::log(alpha)};
    NASG lobe;
    DecodeNASG(lobe, raw, 0);
    return lobe;
}

// Direction from the lobe's local (z, phi) coordinates.
float3 FromLocal(const NASG &g, double z, double phi) {
    const double s = std::sqrt(std::max(0.0, 1.0 - z * z));
    return g.onb.GetInverseTransform(float3{static_cast<float>(s * std::cos(phi)), static_cast<float>(s * std::sin(phi)),
                                            static_cast<float>(z)});
}

template <typename Density>
double SphereIntegral(const NASG &frame, Density density, int nz = 1500, int nphi = 1500) {
    double sum = 0.0;
    for (int i = 0; i < nz; ++i)
        for (int j = 0; j < nphi; ++j) {
            const double z = -1.0 + (i + 0.5) * 2.0 / nz, phi = (j + 0.5) * 2.0 * kPi / nphi;
            sum += density(FromLocal(frame, z, phi));
        }
    return sum * (2.0 / nz) * (2.0 * kPi / nphi);
}

struct LobeCase {
    float sigma, alpha;
};
const LobeCase kLobes[] = {{0.5f, 0.2f}, {2.0f, 3.0f}, {8.0f, 0.01f}, {25.0f, 8.0f}};

TEST(NASGLobe, DensityIntegratesToOneWithItsPeakAtTheNormal) {
    for (const LobeCase c : kLobes) {
        const NASG g = Lobe(c.sigma, c.alpha, 0.3f, -0.7f, 1.1f, 0.4f, -0.2f);
        EXPECT_NEAR(SphereIntegral(g, [&](const float3 &w) { return g.pdf(w); }), 1.0, 3e-3) << c.sigma;
        const double peak = c.sigma * std::sqrt(1.0 + c.alpha) / (2.0 * kPi * (1.0 - std::exp(-2.0 * c.sigma)));
        EXPECT_NEAR(g.pdf(g.onb.normal), peak, 1e-4 * peak) << c.sigma;
        EXPECT_EQ(g.pdf(-g.onb.normal), 0.0f) << c.sigma;
        // Narrower along the tangent than along the binormal, and mirror
        // symmetric about both planes through the normal.
        const float3 t = compute::normalize(g.onb.normal + 0.5f * g.onb.tangent);
        const float3 b = compute::normalize(g.onb.normal + 0.5f * g.onb.binormal);
        EXPECT_LT(g.pdf(t), g.pdf(b)) << c.sigma;
        EXPECT_NEAR(g.pdf(t), g.pdf(compute::normalize(g.onb.normal - 0.5f * g.onb.tangent)), 1e-5f * g.pdf(t));
    }
}

TEST(NASGLobe, SamplesFollowTheDensity) {
    std::mt19937 rng(test::ShiftedSeed(5u));
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    for (const LobeCase c : {kLobes[0], kLobes[1], kLobes[2]}) {
        const NASG g = Lobe(c.sigma, c.alpha, -0.4f, 0.9f, 0.2f, -1.3f, 0.6f);
        // Histogram over local (z, phi) cells, expected counts by quadrature.
        const int nz = 12, nphi = 12, n = 240000;
        std::vector<double> observed(nz * nphi, 0.0), expected(nz * nphi, 0.0);
        for (int i = 0; i < nz; ++i)
            for (int j = 0; j < nphi; ++j) {
                const int q = 40;
                double mass = 0.0;
                for (int a = 0; a < q; ++a)
                    for (int b = 0; b < q; ++b) {
                        const double z = -1.0 + (i + (a + 0.5) / q) * 2.0 / nz;
                        const double phi = (j + (b + 0.5) / q) * 2.0 * kPi / nphi;
                        mass += g.pdf(FromLocal(g, z, phi));
                    }
                expected[i * nphi + j] = n * mass * (2.0 / nz / q) * (2.0 * kPi / nphi / q);
            }
        double inversePdf = 0.0;
        for (int k = 0; k < n; ++k) {
            const float3 w = g.sample(float2{uni(rng), uni(rng)});
            ASSERT_NEAR(compute::length(w), 1.0f, 1e-4f);
            const float3 l = g.onb.GetTransform(w);
            double phi = std::atan2(static_cast<double>(l.y), static_cast<double>(l.x));
            if (phi < 0) phi += 2.0 * kPi;
            const int i = std::min(nz - 1, static_cast<int>((l.z + 1.0) * 0.5 * nz));
            const int j = std::min(nphi - 1, static_cast<int>(phi / (2.0 * kPi) * nphi));
            observed[i * nphi + j] += 1.0;
            inversePdf += 1.0 / g.pdf(w);
        }
        double chi2 = 0.0;
        int dof = -1;
        for (size_t b = 0; b < observed.size(); ++b) {
            if (expected[b] < 5.0) continue;
            chi2 += (observed[b] - expected[b]) * (observed[b] - expected[b]) / expected[b];
            ++dof;
        }
        const double limit = dof + 6.0 * std::sqrt(2.0 * dof);
        EXPECT_LT(chi2, limit) << c.sigma << " dof " << dof;
        const std::string lobe = " sigma " + std::to_string(c.sigma);
        test::ReportStatistic("chi_square" + lobe, chi2, limit);
        // 1 / pdf has a finite variance only while the anisotropy stays
        // below 0.5 (the density falls as h^a toward the antipode), and a
        // small one only for a wide lobe: for the sharp lobe (sigma 8) it
        // is about (2 pi / sigma)^2 e^(2 sigma), a standard error near 5 at
        // this count (the seed sweep's 100 seeds: an RMS deviation of 3.2,
        // a quarter of 4 pi; 87 failed the 4 % bound, the worst at 2.4
        // times 4 pi). The wide lobe's is 0.1 % of 4 pi (the same sweep).
        if (c.alpha < 0.5f && c.sigma < 1.0f) {
            EXPECT_NEAR(inversePdf / n, 4.0 * kPi, 0.04 * 4.0 * kPi) << c.sigma;
            test::ReportStatistic("inverse_pdf" + lobe, std::abs(inversePdf / n - 4.0 * kPi), 0.04 * 4.0 * kPi);
        }
    }
}

TEST(NASGLobe, SecondNumberPicksTheSideOfTheTangent) {
    const NASG g = Lobe(3.0f, 1.5f, 0.2f, 0.5f, -0.5f, 0.8f, 0.1f);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    for (int k = 0; k < 2000; ++k) {
        const float ux = uni(rng), low = 0.5f * uni(rng), high = 0.5f + 0.5f * uni(rng);
        const float3 a = g.sample(float2{ux, high}), b = g.sample(float2{ux, low});
        EXPECT_GE(compute::dot(a, g.onb.tangent), -1e-6f);
        EXPECT_LE(compute::dot(b, g.onb.tangent), 1e-6f);
        // A rotation by pi about the normal: same polar angle, opposite
        // tangent and binormal components.
        const float3 la = g.onb.GetTransform(a), lb = g.onb.GetTransform(b);
        EXPECT_NEAR(la.z, lb.z, 1e-5f);
        EXPECT_NEAR(la.x, -lb.x, 1e-4f);
        EXPECT_NEAR(la.y, -lb.y, 1e-4f);
    }
}

TEST(NASGMixture, SampleAndDensityAgree) {
    MixtureModel<NASG, 8> m;
    const float weights[8] = {0.3f, 0.0f, 0.2f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 8; ++i) {
        m.lobes[i] = Lobe(1.0f + i, 0.5f + 0.3f * i, 0.3f * i - 1.0f, 0.5f, -0.2f * i, 0.7f, 0.1f * i);
        m.weights[i] = weights[i];
    }
    EXPECT_NEAR(SphereIntegral(m.lobes[0], [&](const float3 &w) { return m.pdf(w); }), 1.0, 3e-3);
    // The mean of f / pdf over the mixture's own samples is the integral
    // of f: here the indicator of a cap around lobe 3's normal.
    const float3 axis = m.lobes[3].onb.normal;
    const auto cap = [&](const float3 &w) { return compute::dot(w, axis) > 0.8f ? 1.0 : 0.0; };
    const double capMass = SphereIntegral(m.lobes[3], [&](const float3 &w) { return cap(w) * m.pdf(w); });
    std::mt19937 rng(test::ShiftedSeed(11u));
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    const int n = 200000;
    double hits = 0.0;
    for (int k = 0; k < n; ++k) hits += cap(m.sample(uni(rng), float2{uni(rng), uni(rng)}));
    EXPECT_NEAR(hits / n, capMass, 4.0 * std::sqrt(capMass * (1 - capMass) / n) + 1e-3);
    test::ReportStatistic("cap_share", std::abs(hits / n - capMass), 4.0 * std::sqrt(capMass * (1 - capMass) / n) + 1e-3);

    // The lobe choice: strictly below a weight picks that lobe; equal passes
    // on to the next lobe of positive weight; past the sum, lobe 0.
    const float2 u{0.37f, 0.81f};
    EXPECT_EQ(m.sample(0.299f, u).x, m.lobes[0].sample(u).x);
    EXPECT_EQ(m.sample(0.3f, u).x, m.lobes[2].sample(u).x);
    EXPECT_EQ(m.sample(0.99f, u).x, m.lobes[3].sample(u).x);
    EXPECT_EQ(m.sample(1.5f, u).x, m.lobes[0].sample(u).x);
    // All weights 0: no density; one weight 1: that lobe's.
    MixtureModel<NASG, 8> single = m;
    for (float &w : single.weights) w = 0.0f;
    EXPECT_EQ(single.pdf(axis), 0.0f);
    single.weights[5] = 1.0f;
    EXPECT_EQ(single.pdf(axis), single.lobes[5].pdf(axis));
}

} // namespace
} // namespace orvane
