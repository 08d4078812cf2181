// Anisotropic Gaussian lobes seen from a point: the density over directions
// integrates to one wherever the point lies, sampled directions follow it,
// equal scales give the isotropic lobe, and mixtures choose lobes by their
// weights as they stand.

#include "Internal/Utility/Distributions/AnisotropicG3D.h"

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

constexpr double kPi = 3.14159265358979323846;

struct RandomSampler {
    std::mt19937 rng{test::ShiftedSeed(4321u)};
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

// A right-handed orthonormal frame turned by the given angles.
void Frame(AnisotropicG3D &g, float yaw, float pitch) {
    g.u = float3{std::cos(yaw) * std::cos(pitch), std::sin(yaw) * std::cos(pitch), std::sin(pitch)};
    g.v = compute::normalize(compute::cross(float3{0.0f, 0.0f, 1.0f}, g.u));
    g.n = compute::cross(g.u, g.v);
}

AnisotropicG3D Lobe(float3 mu, float3 scale, float yaw, float pitch, float3 from) {
    AnisotropicG3D g;
    g.mu = mu;
    g.scale = scale;
    Frame(g, yaw, pitch);
    g.construct_directional(from);
    return g;
}

// The integral of pdf over the sphere in polar coordinates about `axis`,
// with polar steps crowded towards the axis (theta = pi s^2) so that narrow
// lobes of distant Gaussians are resolved.
template <typename Pdf>
double SphereIntegral(Pdf pdf, float3 axis) {
    axis = compute::normalize(axis);
    const float3 t = compute::normalize(
        compute::cross(std::abs(axis.x) > 0.5f ? float3{0.0f, 1.0f, 0.0f} : float3{1.0f, 0.0f, 0.0f}, axis));
    const float3 b = compute::cross(axis, t);
    constexpr int kS = 4000, kPhi = 96;
    double total = 0.0;
    for (int i = 0; i < kS; ++i) {
        const double s = (i + 0.5) / kS, theta = kPi * s * s, dTheta = 2.0 * kPi * s / kS;
        for (int j = 0; j < kPhi; ++j) {
            const double phi = 2.0 * kPi * (j + 0.5) / kPhi;
            const float3 w = t * float(std::sin(theta) * std::cos(phi)) + b * float(std::sin(theta) * std::sin(phi)) +
                             axis * float(std::cos(theta));
            total += pdf(compute::normalize(w)) * std::sin(theta) * dTheta * (2.0 * kPi / kPhi);
        }
    }
    return total;
}

TEST(AnisotropicG3D, ErrorFunctionsSaturateAndStayOdd) {
    const struct {
        float x, erf, erfc;
    } cases[] = {{0.0f, 0.0f, 1.0f},   {4.0f, 1.0f, 0.0f},   {-4.0f, -1.0f, 2.0f},
                 {3.56f, 1.0f, 0.0f},  {-3.56f, -1.0f, 2.0f}, {1.0f, 0.8427008f, 0.1572992f},
                 {-0.5f, -0.5204999f, 1.5204999f}};
    for (const auto &c : cases) {
        EXPECT_NEAR(AnisotropicG3D::erf_approx(c.x), c.erf, 3e-7f) << c.x;
        EXPECT_NEAR(AnisotropicG3D::erfc_approx(c.x), c.erfc, 3e-7f) << c.x;
        EXPECT_EQ(AnisotropicG3D::erf_approx(-c.x), -AnisotropicG3D::erf_approx(c.x)) << c.x;
    }
    EXPECT_EQ(AnisotropicG3D::erfc_approx(4.0f), 0.0f);
    EXPECT_EQ(AnisotropicG3D::erfc_approx(-4.0f), 2.0f);
}

TEST(AnisotropicG3D, DirectionalDensityIntegratesToOneWhereverThePointLies) {
    const float3 mu{0.3f, -0.2f, 1.0f}, scale{0.5f, 0.1f, 0.25f};
    const struct {
        const char *where;
        float3 from;
    } cases[] = {
        {"at the centre", mu},
        {"inside, off the axes", mu + float3{0.1f, 0.05f, -0.08f}},
        {"just outside", mu + float3{0.0f, 0.0f, -1.2f}},
        {"along the long axis", mu + float3{3.0f, 0.4f, 0.0f}},
        {"far away", mu + float3{-20.0f, 12.0f, 30.0f}},
    };
    for (const auto &c : cases) {
        const AnisotropicG3D g = Lobe(mu, scale, 0.7f, -0.4f, c.from);
        const float3 axis = compute::dot(mu - c.from, mu - c.from) > 0.0f ? mu - c.from : float3{0.0f, 0.0f, 1.0f};
        EXPECT_NEAR(SphereIntegral([&](const float3 &w) { return g.pdf_directional(w); }, axis), 1.0, 3e-3) << c.where;
        // Straight away from a lobe it lies behind: small, never negative.
        if (compute::dot(mu - c.from, mu - c.from) > 100.0f) {
            const float away = g.pdf_directional(compute::normalize(c.from - mu));
            EXPECT_GE(away, 0.0f) << c.where;
            EXPECT_LT(away, 1e-6f) << c.where;
        }
    }
}

TEST(AnisotropicG3D, EqualScalesGiveTheIsotropicLobe) {
    std::mt19937 rng(99u);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const struct {
        float sigma;
        float3 offset; // of the observation point from the centre
    } cases[] = {{0.3f, {0.0f, 0.0f, 0.0f}}, {0.3f, {0.1f, 0.2f, -0.1f}}, {1.0f, {2.0f, -1.0f, 0.5f}},
                 {0.05f, {0.0f, 1.0f, 0.2f}}};
    for (const auto &c : cases) {
        const float3 mu{1.0f, 2.0f, -0.5f};
        const AnisotropicG3D a = Lobe(mu, {c.sigma, c.sigma, c.sigma}, unit(rng) * 3.0f, unit(rng), mu - c.offset);
        Gaussian3D iso;
        iso.mu = mu;
        iso.sigma = c.sigma;
        construct_directional(iso, mu - c.offset);
        for (int k = 0; k < 200; ++k) {
            // Every other direction leans towards the centre, where the
            // density is large.
            const float3 towards = compute::dot(c.offset, c.offset) > 0.0f ? compute::normalize(c.offset) : float3{};
            const float3 w = compute::normalize(float3{unit(rng), unit(rng), unit(rng)} + towards * (k % 2 ? 1.5f : 0.0f));
            const float expected = pdf_directional(iso, w), got = a.pdf_directional(w);
            ASSERT_NEAR(got, expected, 1e-4f * expected + 1e-6f) << c.sigma << " " << k;
        }
    }
}

// Sampled directions against the density, by chi-square over bins of equal
// solid angle (cos theta and phi uniform); the returned density is the
// mixture's at the direction drawn.
TEST(AnisotropicG3D, MixtureSamplesFollowItsDensity) {
    AG3DMixture<3> mixture;
    mixture.gaussians[0] = Lobe({0.5f, 0.3f, 2.0f}, {0.6f, 0.15f, 0.3f}, 0.3f, 0.2f, {});
    mixture.gaussians[1] = Lobe({-1.0f, 0.2f, -0.5f}, {0.1f, 0.4f, 0.2f}, -1.0f, 0.8f, {});
    mixture.gaussians[2] = Lobe({0.1f, -0.1f, 0.0f}, {0.3f, 0.3f, 0.05f}, 2.0f, -0.3f, {}); // holds the point
    mixture.weights[0] = 0.5f;
    mixture.weights[1] = 0.3f;
    mixture.weights[2] = 0.2f;
    mixture.construct_directional(float3{0.0f, 0.0f, 0.0f});

    // Fine sub-bins: the narrow lobes near the poles need them.
    constexpr int kTheta = 24, kPhi = 12, kSub = 40, n = 300000;
    std::vector<double> mass(kTheta * kPhi, 0.0), observed(kTheta * kPhi, 0.0);
    const double dc = 2.0 / kTheta / kSub, dp = 2.0 * kPi / kPhi / kSub;
    for (int i = 0; i < kTheta * kSub; ++i)
        for (int j = 0; j < kPhi * kSub; ++j) {
            const double c = -1.0 + (i + 0.5) * dc, phi = (j + 0.5) * dp, s = std::sqrt(1.0 - c * c);
            const float3 w{float(s * std::cos(phi)), float(s * std::sin(phi)), float(c)};
            mass[(i / kSub) * kPhi + j / kSub] += mixture.pdf_directional(w) * dc * dp;
        }
    RandomSampler sampler;
    for (int k = 0; k < n; ++k) {
        float3 w;
        float pdf = -1.0f;
        mixture.sample_directional(sampler, w, pdf);
        ASSERT_EQ(pdf, mixture.pdf_directional(w));
        const int i = std::clamp(int((w.z + 1.0f) * 0.5f * kTheta), 0, kTheta - 1);
        double phi = std::atan2(w.y, w.x);
        if (phi < 0.0) phi += 2.0 * kPi;
        observed[i * kPhi + std::clamp(int(phi / (2.0 * kPi) * kPhi), 0, kPhi - 1)] += 1.0;
    }
    double chi2 = 0.0, pooledO = 0.0, pooledE = 0.0;
    int dof = 0;
    for (size_t b = 0; b < mass.size(); ++b) {
        const double e = mass[b] * n;
        if (e < 20.0) {
            pooledO += observed[b], pooledE += e;
            continue;
        }
        chi2 += (observed[b] - e) * (observed[b] - e) / e;
        ++dof;
    }
    if (pooledE > 0.0) chi2 += (pooledO - pooledE) * (pooledO - pooledE) / pooledE, ++dof;
    EXPECT_GT(dof, 50);
    // Far beyond the 99.99 % quantile for dof degrees of freedom.
    const double limit = dof + 6.0 * std::sqrt(2.0 * dof);
    EXPECT_LT(chi2, limit) << "dof " << dof;
    test::ReportStatistic("chi_square dof " + std::to_string(dof), chi2, limit);
}

TEST(AnisotropicG3D, MixtureChoosesLobesByTheirWeightsAsTheyStand) {
    // Lobe i sits far along axis i, so the direction drawn tells the lobe.
    const float3 axes[3] = {{10.0f, 0.0f, 0.0f}, {0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 10.0f}};
    const auto chosen = [&](const float (&weights)[3], float r) {
        AG3DMixture<3> m;
        for (int i = 0; i < 3; ++i) {
            m.gaussians[i] = Lobe(axes[i], {0.1f, 0.1f, 0.1f}, 0.0f, 0.0f, {});
            m.weights[i] = weights[i];
        }
        m.construct_directional(float3{});
        ScriptedSampler s{r};
        float3 w;
        float pdf = 0.0f;
        m.sample_directional(s, w, pdf);
        return w.x > 0.9f ? 0 : w.y > 0.9f ? 1 : w.z > 0.9f ? 2 : -1;
    };
    const struct {
        float weights[3];
        float r;
        int lobe;
    } cases[] = {
        {{0.25f, 0.25f, 0.5f}, 0.6f, 2},
        {{0.25f, 0.25f, 0.5f}, 0.25f, 1}, // a boundary goes up
        {{0.25f, 0.25f, 0.5f}, 0.0f, 0},
        {{0.3f, 0.3f, 0.3f}, 0.95f, 0},   // weights short of the draw: lobe 0
        {{0.0f, 0.5f, 0.5f}, 0.0f, 1},    // a lobe of weight 0 is never chosen
        {{0.5f, 0.0f, 0.5f}, 0.5f, 2},
    };
    for (const auto &c : cases) EXPECT_EQ(chosen(c.weights, c.r), c.lobe) << c.r;

    // One lobe: always lobe 0; the density is the lobe's times its weight.
    AG3DMixture<1> single;
    single.gaussians[0] = Lobe({1.0f, 2.0f, 3.0f}, {0.4f, 0.2f, 0.3f}, 0.5f, 0.5f, {});
    single.weights[0] = 0.25f;
    single.construct_directional(float3{0.5f, 0.0f, 0.0f});
    const float3 w = compute::normalize(float3{0.5f, 2.0f, 3.0f});
    EXPECT_FLOAT_EQ(single.pdf_directional(w), 0.25f * single.gaussians[0].pdf_directional(w));
    EXPECT_EQ(single.gaussians[0].observation_point.x, 0.5f);
}

} // namespace
} // namespace orvane
