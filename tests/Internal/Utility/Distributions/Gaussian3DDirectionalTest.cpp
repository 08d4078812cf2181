// Directional Gaussian densities: they integrate to one over the sphere,
// sampled directions follow them (chi-square over solid-angle bins), and the
// mixture's component selection follows its weights as they stand.

#include "Internal/Utility/Distributions/Gaussian3DDirectional.h"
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

struct RandomSampler {
    std::mt19937 rng{test::ShiftedSeed(1234u)};
    std::uniform_real_distribution<float> uniform{0.0f, 1.0f};
    float get1D() { return uniform(rng); }
    float2 get2D() {
        const float x = get1D();
        return float2{x, get1D()};
    }
};

// Scripted 1-D draws (2-D draws are fixed), for the selection rule.
struct ScriptedSampler {
    float next1D;
    float get1D() { return next1D; }
    float2 get2D() { return float2{0.5f, 0.25f}; }
};

constexpr double kPi = 3.14159265358979323846;
constexpr int kThetaBins = 24, kPhiBins = 12;

float3 Direction(double cosTheta, double phi) {
    const double s = std::sqrt(std::max(0.0, 1.0 - cosTheta * cosTheta));
    return float3{static_cast<float>(s * std::cos(phi)), static_cast<float>(s * std::sin(phi)),
                  static_cast<float>(cosTheta)};
}

// Integral of pdf over each (cos theta, phi) bin by midpoint quadrature.
template <typename Pdf>
std::vector<double> BinMasses(Pdf pdf) {
    std::vector<double> mass(kThetaBins * kPhiBins, 0.0);
    constexpr int sub = 10;
    const double dc = 2.0 / kThetaBins / sub, dp = 2.0 * kPi / kPhiBins / sub;
    for (int i = 0; i < kThetaBins * sub; ++i)
        for (int j = 0; j < kPhiBins * sub; ++j) {
            const double c = -1.0 + (i + 0.5) * dc, phi = (j + 0.5) * dp;
            mass[(i / sub) * kPhiBins + j / sub] += pdf(Direction(c, phi)) * dc * dp;
        }
    return mass;
}

int BinOf(const float3 &d) {
    const int i = std::clamp(static_cast<int>((d.z + 1.0f) * 0.5f * kThetaBins), 0, kThetaBins - 1);
    double phi = std::atan2(d.y, d.x);
    if (phi < 0) phi += 2.0 * kPi;
    const int j = std::clamp(static_cast<int>(phi / (2.0 * kPi) * kPhiBins), 0, kPhiBins - 1);
    return i * kPhiBins + j;
}

Gaussian3D Lobe(float3 m, float sigma) {
    Gaussian3D g;
    g.mu = m;
    g.directional_mu = m;
    g.sigma = sigma;
    return g;
}

TEST(Gaussian3D, DirectionalDensityIntegratesToOne) {
    const struct {
        float3 m;
        float sigma;
    } cases[] = {{{0.0f, 0.0f, 2.0f}, 0.5f}, {{1.0f, -1.0f, 0.5f}, 0.3f}, {{0.1f, 0.0f, 0.0f}, 1.0f},
                 {{0.0f, 0.0f, 0.0f}, 0.7f}};
    for (const auto &c : cases) {
        const Gaussian3D g = Lobe(c.m, c.sigma);
        double total = 0.0;
        for (double m : BinMasses([&](const float3 &d) { return pdf_directional(g, d); })) total += m;
        EXPECT_NEAR(total, 1.0, 2e-3) << c.sigma;
    }
    // The origin of the Gaussian at the reference point: uniform directions.
    EXPECT_NEAR(pdf_directional(Lobe({0, 0, 0}, 0.7f), {0, 1, 0}), 1.0 / (4.0 * kPi), 1e-6);
    EXPECT_EQ(pdf_directional(Lobe({0, 0, 1}, 0.0f), {0, 0, 1}), 0.0f);
}

TEST(Gaussian3D, DirectionalDensityIsNeverNegativeAndPeaksTowardsAFarLobe) {
    // Directions all round, lobes at several distances: the closed form
    // with the approximate error function can round below 0 away from the
    // lobe, and the clamp keeps it there.
    for (const float r : {0.2f, 1.0f, 3.0f, 30.0f}) {
        const Gaussian3D g = Lobe({0.0f, r, 0.0f}, 0.3f);
        for (int i = 0; i <= 200; ++i) {
            const float3 d = Direction(-1.0 + 2.0 * i / 200.0, 0.7 * i);
            ASSERT_GE(pdf_directional(g, d), 0.0f) << r << " " << i;
        }
    }
    // Far away (R = 100 sigma) the density is that of a narrow cone around
    // the centre's direction: nearly all its mass lies within 0.05 rad (five
    // angular deviations).
    const Gaussian3D far = Lobe({0.0f, 0.0f, 10.0f}, 0.1f);
    double inside = 0.0;
    const double dc = 1e-6;
    for (double c = std::cos(0.05); c < 1.0; c += dc) inside += pdf_directional(far, Direction(c, 0.0)) * dc * 2.0 * kPi;
    EXPECT_NEAR(inside, 1.0, 5e-3);
    EXPECT_EQ(pdf_directional(far, {0.0f, 0.0f, -1.0f}), 0.0f);
}

// A lobe far away compared with its width (a fraction of a millimetre seen
// from hundreds of millimetres, as a guide's lobes in a scene in millimetres)
// is a density too: its mass within six angular deviations of the centre's
// direction, which is all of it, is 1, seen along an axis of no symmetry.
TEST(Gaussian3D, DirectionalDensityOfAFarNarrowLobeIntegratesToOne) {
    const float3 axis = compute::normalize(float3{1.0f, 2.0f, 3.0f});
    const float3 t = compute::normalize(compute::cross(axis, float3{0.0f, 0.0f, 1.0f}));
    const float3 b = compute::cross(axis, t);
    const struct {
        float distance, sigma;
    } cases[] = {{10.0f, 0.1f}, {500.0f, 1.0f}, {500.0f, 0.1f}, {500.0f, 0.01f}, {800.0f, 0.003f}};
    for (const auto &c : cases) {
        const Gaussian3D g = Lobe(axis * c.distance, c.sigma);
        const double top = 6.0 * c.sigma / c.distance, dTheta = top / 600, dPhi = 2.0 * kPi / 24;
        double mass = 0.0;
        for (int i = 0; i < 600; ++i)
            for (int j = 0; j < 24; ++j) {
                const double theta = (i + 0.5) * dTheta, phi = (j + 0.5) * dPhi;
                const float3 across = t * float(std::cos(phi)) + b * float(std::sin(phi));
                const float3 w = compute::normalize(axis * float(std::cos(theta)) + across * float(std::sin(theta)));
                mass += pdf_directional(g, w) * std::sin(theta) * dTheta * dPhi;
            }
        EXPECT_NEAR(mass, 1.0, 1e-3) << c.distance << " " << c.sigma;
    }
}

TEST(Gaussian3D, MixtureSamplesFollowItsDensity) {
    G3DMixture<16> mixture;
    mixture.gaussians[0] = Lobe({0.0f, 0.0f, 0.0f}, 1.0f);
    mixture.gaussians[0].mu = float3{0.5f, 0.3f, 2.0f};
    mixture.gaussians[0].sigma = 0.6f;
    mixture.gaussians[1].mu = float3{-1.0f, 0.2f, -0.5f};
    mixture.gaussians[1].sigma = 0.4f;
    mixture.weights[0] = 0.3f;
    mixture.weights[1] = 0.7f;
    for (int i = 2; i < 16; ++i) {
        mixture.gaussians[i].mu = float3{5.0f, 5.0f, 5.0f};
        mixture.gaussians[i].sigma = 1.0f;
    }
    construct_directional(mixture, float3{0.0f, 0.0f, 0.0f});
    EXPECT_EQ(mixture.gaussians[1].directional_mu.x, -1.0f);

    const std::vector<double> mass = BinMasses([&](const float3 &d) { return pdf_directional(mixture, d); });
    RandomSampler sampler;
    constexpr int n = 300000;
    std::vector<double> observed(mass.size(), 0.0);
    for (int k = 0; k < n; ++k) {
        float3 d;
        float pdf = -1.0f;
        sample_directional(mixture, sampler, d, pdf);
        ASSERT_NEAR(pdf, pdf_directional(mixture, d), 1e-6f * std::max(1.0f, pdf));
        observed[BinOf(d)] += 1.0;
    }
    double chi2 = 0.0, pooledO = 0.0, pooledE = 0.0;
    int dof = 0;
    for (size_t b = 0; b < mass.size(); ++b) {
        const double e = mass[b] * n;
        if (e < 20.0) {
            pooledO += observed[b];
            pooledE += e;
            continue;
        }
        chi2 += (observed[b] - e) * (observed[b] - e) / e;
        ++dof;
    }
    if (pooledE > 0.0) chi2 += (pooledO - pooledE) * (pooledO - pooledE) / pooledE, ++dof;
    // Far beyond the 99.99 % quantile for ~dof degrees of freedom.
    const double limit = dof + 6.0 * std::sqrt(2.0 * dof);
    EXPECT_LT(chi2, limit) << "dof " << dof;
    test::ReportStatistic("chi_square dof " + std::to_string(dof), chi2, limit);
}

TEST(Gaussian3D, MixtureSelectionUsesTheWeightsAsTheyStand) {
    G3DMixture<16> mixture;
    for (int i = 0; i < 16; ++i) mixture.gaussians[i].sigma = 0.1f;
    mixture.gaussians[0].directional_mu = float3{0.0f, 0.0f, 10.0f};
    mixture.gaussians[1].directional_mu = float3{10.0f, 0.0f, 0.0f};
    float3 d;
    float pdf = -1.0f;
    // All weights 0: component 0, density 0.
    ScriptedSampler s{0.0f};
    sample_directional(mixture, s, d, pdf);
    EXPECT_GT(d.z, 0.9f);
    EXPECT_EQ(pdf, 0.0f);
    // (0.5, 0.5): 0.5 is not below 0.5, the remainder 0 is below 0.5.
    mixture.weights[0] = mixture.weights[1] = 0.5f;
    s.next1D = 0.5f;
    sample_directional(mixture, s, d, pdf);
    EXPECT_GT(d.x, 0.9f);
    s.next1D = 0.49f;
    sample_directional(mixture, s, d, pdf);
    EXPECT_GT(d.z, 0.9f);
}

} // namespace
} // namespace orvane
