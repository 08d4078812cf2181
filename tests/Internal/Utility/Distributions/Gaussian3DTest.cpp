// Isotropic Gaussian lobes, point and planar views: the error function
// against the exact one, the component choice of a mixture, the sample
// dimensions each sampler draws, and the statistics of drawn points and of
// points drawn on a plane.

#include "Internal/Utility/Distributions/Gaussian3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using orvane::compute::float2;
using orvane::compute::float3;

// Uniform draws that count the dimensions handed out.
struct CountingSampler {
    std::mt19937 rng{99u};
    std::uniform_real_distribution<float> uniform{0.0f, 1.0f};
    int dimensions = 0;
    float get1D() {
        ++dimensions;
        return uniform(rng);
    }
    float2 get2D() {
        const float x = get1D();
        return float2{x, get1D()};
    }
};

// A fixed 1-D draw; 2-D draws near the centre of the square.
struct FixedSampler {
    float u;
    float get1D() { return u; }
    float2 get2D() { return float2{0.3f, 0.6f}; }
};

Gaussian3D Lobe(float3 mu, float sigma) {
    Gaussian3D g;
    g.mu = mu;
    g.sigma = sigma;
    return g;
}

TEST(Gaussian3D, ErfApproxIsOddSaturatesAndStaysCloseToErf) {
    EXPECT_NEAR(Gaussian3D::erf_approx(0.0f), 0.0f, 1e-7f);
    double worst = 0.0;
    for (int i = 0; i <= 4000; ++i) {
        const float x = -5.0f + 10.0f * static_cast<float>(i) / 4000.0f;
        EXPECT_EQ(Gaussian3D::erf_approx(-x), -Gaussian3D::erf_approx(x)) << x;
        worst = std::max(worst, std::abs(double(Gaussian3D::erf_approx(x)) - std::erf(double(x))));
    }
    // The largest error is the jump to 1 just past 3.55 (1 - erf = 5.2e-7).
    EXPECT_LT(worst, 6e-7);
    // Beyond 3.55 exactly +-1; at 3.55 still the polynomial.
    for (const float x : {3.5501f, 4.0f, 50.0f, INFINITY}) {
        EXPECT_EQ(Gaussian3D::erf_approx(x), 1.0f) << x;
        EXPECT_EQ(Gaussian3D::erf_approx(-x), -1.0f) << x;
    }
    EXPECT_LT(Gaussian3D::erf_approx(3.55f), 1.0f);
    EXPECT_GT(Gaussian3D::erf_approx(3.55f), 0.999999f);
}

TEST(G3DMixture, ComponentChoiceWalksTheWeightsWithLobeZeroAsFallback) {
    const struct Case {
        std::vector<float> weights;
        float u;
        unsigned lobe;
    } cases[] = {
        {{0.25f, 0.25f, 0.5f}, 0.6f, 2u},
        {{0.25f, 0.25f, 0.5f}, 0.25f, 1u}, // a boundary goes to the upper lobe
        {{0.25f, 0.25f, 0.5f}, 0.0f, 0u},
        {{0.3f, 0.3f, 0.3f}, 0.95f, 0u},   // the weights sum to less than u
        {{0.0f, 0.5f, 0.5f}, 0.0f, 1u},    // a lobe of weight 0 is never chosen
        {{0.5f, 0.0f, 0.5f}, 0.5f, 2u},
        {{0.0f, 0.0f, 0.0f}, 0.0f, 0u},    // a fresh mixture
    };
    for (const Case &c : cases) {
        G3DMixture<3> m;
        for (unsigned i = 0; i < 3; ++i) {
            m.weights[i] = c.weights[i];
            // Lobes far apart with tiny spread: the sample names its lobe.
            m.gaussians[i] = Lobe(float3{100.0f * static_cast<float>(i), 0.0f, 0.0f}, 1e-3f);
        }
        EXPECT_EQ(m.select(c.u), c.lobe) << c.u;
        FixedSampler s{c.u};
        EXPECT_NEAR(m.sample_g3d(s).x, 100.0f * static_cast<float>(c.lobe), 0.1f) << c.u;
        m.construct_pos(float3{0.0f}, float3{0.0f, 0.0f, 1.0f});
        EXPECT_NEAR(m.sample_pos(s).x, 100.0f * static_cast<float>(c.lobe), 0.1f) << c.u;
    }
}

TEST(G3DMixture, SamplersDrawAFixedNumberOfDimensions) {
    G3DMixture<4> m;
    for (unsigned i = 0; i < 4; ++i) {
        m.gaussians[i] = Lobe(float3{static_cast<float>(i), 0.0f, 1.0f}, 0.5f);
        m.weights[i] = 0.25f;
    }
    m.construct_pos(float3{0.0f}, float3{0.0f, 1.0f, 0.0f});
    for (int k = 0; k < 50; ++k) {
        CountingSampler s;
        m.sample_g3d(s);
        EXPECT_EQ(s.dimensions, 7);
        s.dimensions = 0;
        m.sample_pos(s);
        EXPECT_EQ(s.dimensions, 5);
        s.dimensions = 0;
        m.gaussians[1].sample_g3d(s);
        EXPECT_EQ(s.dimensions, 6);
    }
}

TEST(Gaussian3D, DrawnPointsHaveTheLobesMeanAndSpread) {
    const Gaussian3D g = Lobe(float3{1.0f, -2.0f, 0.5f}, 0.7f);
    EXPECT_NEAR(g.pdf(g.mu), 1.0 / std::pow(2.0 * M_PI * 0.49, 1.5), 1e-6);
    CountingSampler s;
    constexpr int n = 200000;
    double mean[3] = {}, square[3] = {};
    for (int k = 0; k < n; ++k) {
        const float3 p = g.sample_g3d(s);
        for (int a = 0; a < 3; ++a) {
            mean[a] += p[a];
            square[a] += double(p[a]) * p[a];
        }
    }
    for (int a = 0; a < 3; ++a) {
        const double m = mean[a] / n, var = square[a] / n - m * m;
        EXPECT_NEAR(m, g.mu[a], 5.0 * 0.7 / std::sqrt(double(n))) << a;
        EXPECT_NEAR(var, 0.49, 5.0 * 0.49 * std::sqrt(2.0 / n)) << a;
    }
}

TEST(Gaussian3D, PlanarViewProjectsTheCentreAndDrawsOnThePlane) {
    // The worked case: the plane z = 0 through the origin.
    Gaussian3D flat = Lobe(float3{1.0f, 2.0f, 3.0f}, 0.25f);
    flat.construct_pos(float3{0.0f}, float3{0.0f, 0.0f, 1.0f});
    EXPECT_NEAR(flat.pos_center.x, 1.0f, 1e-6f);
    EXPECT_NEAR(flat.pos_center.y, 2.0f, 1e-6f);
    EXPECT_NEAR(flat.pos_center.z, 0.0f, 1e-6f);
    EXPECT_NEAR(flat.pdf_pos(flat.pos_center), 1.0f / (0.0625f * 6.2831855f), 1e-5f);

    // A tilted plane: the centre is the foot of mu, draws stay on the plane
    // with the lobe's spread along both in-plane axes, and the density
    // integrates to one over the plane.
    const float3 o{0.5f, -1.0f, 2.0f}, d = orvane::compute::normalize(float3{1.0f, 2.0f, -2.0f});
    Gaussian3D g = Lobe(float3{2.0f, 1.0f, 1.0f}, 0.4f);
    g.construct_pos(o, d);
    EXPECT_NEAR(dot(g.pos_center - o, d), 0.0f, 1e-5f);
    const float3 offset = g.mu - g.pos_center;
    EXPECT_NEAR(length(cross(offset, d)), 0.0f, 1e-5f);
    Onb frame;
    frame.Construct(d);
    CountingSampler s;
    constexpr int n = 100000;
    double mt = 0.0, mb = 0.0, vt = 0.0, vb = 0.0;
    for (int k = 0; k < n; ++k) {
        const float3 p = g.sample_pos(s.get2D(), s.get2D());
        ASSERT_NEAR(dot(p - o, d), 0.0f, 1e-4f);
        const double t = dot(p - g.pos_center, frame.tangent), b = dot(p - g.pos_center, frame.binormal);
        mt += t, mb += b, vt += t * t, vb += b * b;
    }
    EXPECT_NEAR(mt / n, 0.0, 5.0 * 0.4 / std::sqrt(double(n)));
    EXPECT_NEAR(mb / n, 0.0, 5.0 * 0.4 / std::sqrt(double(n)));
    EXPECT_NEAR(vt / n, 0.16, 5.0 * 0.16 * std::sqrt(2.0 / n));
    EXPECT_NEAR(vb / n, 0.16, 5.0 * 0.16 * std::sqrt(2.0 / n));
    double mass = 0.0;
    const double h = 0.01;
    for (double x = -3.0; x < 3.0; x += h)
        for (double y = -3.0; y < 3.0; y += h) {
            const float3 p = g.pos_center + frame.tangent * static_cast<float>(x + 0.5 * h) +
                             frame.binormal * static_cast<float>(y + 0.5 * h);
            mass += g.pdf_pos(p) * h * h;
        }
    EXPECT_NEAR(mass, 1.0, 1e-3);
}

} // namespace

namespace {

// A learned parameter block of 32 components: every mean at `mu`, every raw
// width `width`, the raw weights given (the rest `rest`).
std::vector<float> Block(float3 mu, float width, std::vector<float> logits, float rest) {
    std::vector<float> p(G3DMixture<32>::kParameterCount, 0.0f);
    for (unsigned k = 0; k < 32; ++k) {
        p[4 * k] = mu.x;
        p[4 * k + 1] = mu.y;
        p[4 * k + 2] = mu.z;
        p[4 * k + 3] = width;
        p[128 + k] = k < logits.size() ? logits[k] : rest;
    }
    return p;
}

} // namespace

// The width code and the mixture a parameter block decodes to: the initial
// block (equal weights, width code 1), the softmax clamp at +-30, and the
// planar density of the widest lobe at its centre.
TEST(G3DMixture, ParameterBlocksDecodeToNormalizedMixtures) {
    EXPECT_FLOAT_EQ(DecodeMixtureSigma(0.0f, 0.25f), 0.125f);
    EXPECT_NEAR(DecodeMixtureSigma(1.0f, 0.25f), 0.18276f, 1e-5f);
    EXPECT_NEAR(EncodeMixtureSigma(0.125f, 0.25f), 0.0f, 1e-7f);
    EXPECT_NEAR(DecodeMixtureSigma(EncodeMixtureSigma(0.07f, 0.25f), 0.25f), 0.07f, 1e-6f);
    EXPECT_GT(DecodeMixtureSigma(-200.0f, 0.25f), 0.0f) << "a width never decodes to 0";

    const struct {
        const char *name;
        std::vector<float> block;
        float weight0, weight1, weightRest; // expected weights
    } cases[] = {
        {"initial block", Block(float3{0.0f}, 1.0f, {}, 0.03125f), 1.0f / 32, 1.0f / 32, 1.0f / 32},
        {"one dominant logit, clamped", Block(float3{0.0f}, 1.0f, {100.0f}, -100.0f), 1.0f, 0.0f, 0.0f},
        {"40 and 35 both clamp to 30", Block(float3{0.0f}, 1.0f, {40.0f, 35.0f}, 0.0f), 0.5f, 0.5f, 0.0f},
        {"all below -30 are equal", Block(float3{0.0f}, 1.0f, {-40.0f, -31.0f}, -1000.0f), 1.0f / 32, 1.0f / 32,
         1.0f / 32},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        G3DMixture<32> m;
        m.fill_parameters(c.block.data(), 0.25f);
        float sum = 0.0f;
        for (unsigned k = 0; k < 32; ++k) {
            sum += m.weights[k];
            EXPECT_NEAR(m.gaussians[k].sigma, 0.18276f, 1e-5f);
        }
        EXPECT_NEAR(sum, 1.0f, 1e-6f);
        EXPECT_NEAR(m.weights[0], c.weight0, 1e-6f);
        EXPECT_NEAR(m.weights[1], c.weight1, 1e-6f);
        EXPECT_NEAR(m.weights[31], c.weightRest, 1e-6f);
    }
    G3DMixture<32> equal;
    equal.fill_parameters(cases[0].block.data(), 0.25f);
    EXPECT_EQ(equal.select(0.5f), 16u);
    EXPECT_EQ(equal.select(0.0f), 0u);

    // The widest lobe alone: 1 / (0.25^2 2 pi) at its centre on any plane.
    G3DMixture<32> wide;
    const std::vector<float> block = Block(float3{1.0f, 2.0f, 3.0f}, 60.0f, {100.0f}, -100.0f);
    wide.fill_parameters(block.data(), 0.25f);
    wide.construct_pos(float3{0.0f}, normalize(float3{1.0f, 1.0f, 0.0f}));
    EXPECT_NEAR(wide.pdf_pos(wide.gaussians[0].pos_center), 2.5465f, 1e-3f);
}
