// The probe lobes: their decoding, the inner product against a numerical
// integral, and the hand-written training gradient against finite
// differences.

#include "Integrator/Internal/Integrators/AurenRT/SphericalGaussian.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

namespace orvane {
namespace {

using compute::float3;

// The raw slots are the polar logit, the azimuth logit, three colour values, sharpness and
// amplitude. The last five are squared, which keeps them non-negative without a constraint on
// training, and makes raw -3 and 3 the same colour, 9.
TEST(SphericalGaussian, ParseDecodesThroughTheActivations) {
    struct Case {
        const char *name;
        std::array<float, 7> raw;
        float3 axis;
        float3 color;
        float lambda, alpha;
    };
    const float ln3 = std::log(3.0f); // sigmoid(ln 3) = 3/4
    // The axis rows follow y = 2 sigmoid(polar) - 1 and an azimuth of 2 pi (sigmoid(raw) - 1/2),
    // turning from +x towards +z. A polar logit of ln 3 gives y = 2 * 3/4 - 1 = 0.5 and a
    // horizontal radius of sqrt(0.75) = 0.866. An azimuth logit of ln 3 gives 2 pi / 4, which is
    // +z. At 40 the sigmoid rounds to 1 in float, so these rows also test the poles and the seam
    // at -x.
    const Case cases[] = {
        {"all zero", {0, 0, 0, 0, 0, 0, 0}, {1.0f, 0.0f, 0.0f}, float3{0.0f}, 0.0f, 0.0f},
        {"negative raw values square to the same lobe", {0, 0, -1, 2, -3, -2, -0.5f}, {1.0f, 0.0f, 0.0f},
         {1, 4, 9}, 4.0f, 0.25f},
        {"large polar logit reaches the pole", {40, 0, 1, 1, 1, 1, 1}, {0.0f, 1.0f, 0.0f}, float3{1.0f}, 1.0f, 1.0f},
        {"large negative polar logit reaches the other pole", {-40, 0, 1, 1, 1, 1, 1}, {0.0f, -1.0f, 0.0f},
         float3{1.0f}, 1.0f, 1.0f},
        {"azimuth a quarter turn on", {0, ln3, 1, 1, 1, 1, 1}, {0.0f, 0.0f, 1.0f}, float3{1.0f}, 1.0f, 1.0f},
        {"azimuth a quarter turn back", {0, -ln3, 1, 1, 1, 1, 1}, {0.0f, 0.0f, -1.0f}, float3{1.0f}, 1.0f, 1.0f},
        {"large azimuth logit faces -x", {0, 40, 1, 1, 1, 1, 1}, {-1.0f, 0.0f, 0.0f}, float3{1.0f}, 1.0f, 1.0f},
        {"polar logit ln 3 at 60 degrees from the pole", {ln3, 0, 1, 1, 1, 1, 1}, {0.8660254f, 0.5f, 0.0f},
         float3{1.0f}, 1.0f, 1.0f},
    };
    for (const Case &c : cases) {
        SphericalGaussian g;
        g.Parse(c.raw.data(), 0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(g.axis[k], c.axis[k], 1e-5f) << c.name;
            EXPECT_NEAR(g.color[k], c.color[k], 1e-6f) << c.name;
        }
        EXPECT_NEAR(g.lambda, c.lambda, 1e-6f) << c.name;
        EXPECT_NEAR(g.alpha, c.alpha, 1e-6f) << c.name;
        EXPECT_NEAR(compute::length(g.axis), 1.0f, 1e-5f) << c.name;
    }
}

// Every octant of the sphere holds lobe axes: light from any side can be
// fitted by a lobe centred on it.
TEST(SphericalGaussian, AxesReachEveryOctantOfTheSphere) {
    // The fixed seed makes the counts repeat with a given standard library. The logits' spread of
    // 2 matters: x is positive only while the azimuth logit stays within ln 3 of 0, about 42 % of
    // draws, so octants expect roughly 208 or 292 of the 2000 axes, well above the bound of 100.
    std::mt19937 rng{7};
    std::normal_distribution<float> n{0.0f, 2.0f};
    int octants[8] = {};
    for (int i = 0; i < 2000; ++i) {
        const std::array<float, 7> raw{n(rng), n(rng), 1, 1, 1, 1, 1};
        SphericalGaussian g;
        g.Parse(raw.data(), 0);
        EXPECT_NEAR(compute::length(g.axis), 1.0f, 1e-5f);
        // Bit 0 is set for negative x, bit 1 for negative y and bit 2 for negative z, so octant 5
        // holds axes with x and z negative.
        ++octants[(g.axis.x < 0.0f ? 1 : 0) + (g.axis.y < 0.0f ? 2 : 0) + (g.axis.z < 0.0f ? 4 : 0)];
    }
    for (int k = 0; k < 8; ++k) EXPECT_GT(octants[k], 100) << "octant " << k;
}

TEST(SphericalGaussian, EvaluatePeaksOnTheAxisAndFallsOffWithSharpness) {
    SphericalGaussian g;
    g.axis = compute::normalize(float3{0.3f, 0.8f, 0.2f});
    g.color = float3{0.5f, 1.0f, 2.0f};
    g.alpha = 1.5f;
    // The lobe is alpha * color * exp(lambda (cos - 1)), cos being 1 on the axis and -1 behind it.
    // Sharpness 0 gives the same value both ways. At 5 the back keeps exp(-10), about 4.5e-5 of
    // the peak, still above the tolerance once scaled by this lobe's alpha and colours.
    for (float lambda : {0.0f, 0.7f, 5.0f}) {
        g.lambda = lambda;
        const float3 peak = g.Evaluate(g.axis);
        const float3 back = g.Evaluate(-g.axis);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(peak[k], g.alpha * g.color[k], 1e-5f) << lambda;
            EXPECT_NEAR(back[k], g.alpha * g.color[k] * std::exp(-2.0f * lambda), 1e-5f) << lambda;
        }
    }
}

// Midpoint rule over (cos theta, phi): the sphere's area element.
float3 NumericalProduct(const SphericalGaussian &a, const SphericalGaussian &b) {
    constexpr int kSteps = 800;
    // Summed in double: 640,000 small terms added up in float would lose digits that the 0.2 %
    // comparisons need.
    double sum[3] = {0, 0, 0};
    const double pi = 3.14159265358979;
    for (int i = 0; i < kSteps; ++i) {
        const double z = -1.0 + (i + 0.5) * 2.0 / kSteps;
        const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
        for (int j = 0; j < kSteps; ++j) {
            const double phi = (j + 0.5) * 2.0 * pi / kSteps;
            const float3 w{static_cast<float>(r * std::cos(phi)), static_cast<float>(r * std::sin(phi)),
                           static_cast<float>(z)};
            const float3 v = a.Evaluate(w) * b.Evaluate(w);
            for (int k = 0; k < 3; ++k) sum[k] += v[k];
        }
    }
    // Steps equal in z and phi cut the sphere into cells of equal area, so one factor outside the
    // loops is enough. For two constant lobes of amplitude 1 the sum is 640,000, and times the
    // cell it gives 4 pi.
    const double cell = (2.0 / kSteps) * (2.0 * pi / kSteps);
    return float3{static_cast<float>(sum[0] * cell), static_cast<float>(sum[1] * cell),
                  static_cast<float>(sum[2] * cell)};
}

TEST(SphericalGaussian, InnerProductIsTheIntegralOfTheProductAndSymmetric) {
    const auto lobe = [](float3 axis, float lambda, float alpha, float3 color) {
        SphericalGaussian g;
        g.axis = compute::normalize(axis);
        g.lambda = lambda;
        g.alpha = alpha;
        g.color = color;
        return g;
    };
    struct Case {
        const char *name;
        SphericalGaussian a, b;
    };
    // The last row can be checked by hand: a constant against a lobe of sharpness 1 integrates to
    // 2 pi (1 - exp(-2)), about 5.43. The opposite pair comes to only about 4e-4, which is why the
    // tolerances below have an absolute part.
    const Case cases[] = {
        {"aligned", lobe({0, 1, 0}, 2.0f, 1.0f, {1, 1, 1}), lobe({0, 1, 0}, 3.0f, 0.5f, {0.2f, 0.4f, 0.8f})},
        {"diffuse-like against a wide probe", lobe({0, 0, 1}, 2.133f, 1.17f, {0.3f, 0.3f, 0.3f}),
         lobe({1, 1, 0}, 0.5f, 2.0f, {1, 2, 3})},
        {"sharp against opposite", lobe({1, 0, 0}, 10.0f, 1.0f, {1, 1, 1}), lobe({-1, 0.2f, 0}, 4.0f, 1.0f, {1, 1, 1})},
        {"constant lobe against a lobe", lobe({0, 1, 0}, 0.0f, 1.0f, {1, 1, 1}), lobe({0, 0, 1}, 1.0f, 1.0f, {1, 1, 1})},
    };
    for (const Case &c : cases) {
        const float3 expected = NumericalProduct(c.a, c.b);
        const float3 ab = SGInnerProduct(c.a, c.b);
        const float3 ba = SGInnerProduct(c.b, c.a);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(ab[k], expected[k], 2e-3f * std::abs(expected[k]) + 1e-6f) << c.name << " c" << k;
            EXPECT_NEAR(ab[k], ba[k], 1e-5f * std::abs(ab[k]) + 1e-7f) << c.name;
        }
    }
}

// Where the sharpness-weighted axes cancel the product is constant over the
// sphere: the integral is finite, continuous with nearly cancelling axes and
// equal to the numerical integral.
TEST(SphericalGaussian, InnerProductIsFiniteWhenTheWeightedAxesCancel) {
    const auto lobe = [](float3 axis, float lambda) {
        SphericalGaussian g;
        g.axis = axis;
        g.lambda = lambda;
        g.alpha = 1.0f;
        g.color = float3{1.0f};
        return g;
    };
    struct Case {
        const char *name;
        SphericalGaussian a, b;
    };
    // Opposite axes of sharpness 2 make the product exp(-4) in every direction, so its integral is
    // 4 pi exp(-4), about 0.230. A closed form that divides by the length of the weighted axes'
    // sum would be 0 / 0 here.
    const Case cases[] = {
        {"opposite axes of equal sharpness", lobe({0, 1, 0}, 2.0f), lobe({0, -1, 0}, 2.0f)},
        {"both constant", lobe({0, 0, 1}, 0.0f), lobe({1, 0, 0}, 0.0f)},
    };
    for (const Case &c : cases) {
        const float3 v = SGInnerProduct(c.a, c.b);
        ASSERT_TRUE(std::isfinite(v.x)) << c.name;
        const float3 expected = NumericalProduct(c.a, c.b);
        EXPECT_NEAR(v.x, expected.x, 2e-3f * expected.x) << c.name;
        // Nearly cancelling axes give nearly the same value, on both sides
        // of where the quotient gives way to its series.
        for (const float extra : {1e-7f, 1e-4f, 9e-4f, 1.1e-3f, 1e-2f}) {
            // In both cases the weighted axes' sum is as long as the added sharpness, so extra
            // sets directly how near to cancelling they are. In float, 2 + 1e-7 rounds back to 2,
            // so for the first pair that step repeats the exact cancellation.
            SphericalGaussian near = c.b;
            near.lambda += extra;
            const float3 expectedNear = NumericalProduct(c.a, near);
            EXPECT_NEAR(SGInnerProduct(c.a, near).x, expectedNear.x, 2e-3f * expectedNear.x) << c.name << " " << extra;
        }
    }
    // Constant lobes: 4 pi alpha_a alpha_b.
    EXPECT_NEAR(SGInnerProduct(lobe({0, 0, 1}, 0.0f), lobe({1, 0, 0}, 0.0f)).x, 12.566371f, 1e-5f);
}

// The gradient of the loss in double-precision central differences.
TEST(SphericalGaussian, LossGradientMatchesFiniteDifferences) {
    std::mt19937 rng{11};
    std::uniform_real_distribution<float> u{-1.0f, 1.0f};
    for (int trial = 0; trial < 20; ++trial) {
        float params[PROBE_PARAMETER_COUNT];
        for (float &p : params) p = u(rng);
        // Braces fix the order of the draws from left to right, so the seed gives the same
        // directions whichever compiler is used; constructor parentheses would not promise that.
        const float3 w = compute::normalize(float3{u(rng), u(rng), u(rng)});
        const float3 L{std::abs(u(rng)), std::abs(u(rng)), std::abs(u(rng))};
        // Left uninitialised on purpose of the check: ProbeLossGradient has to overwrite each
        // entry, since adding to what is there would give garbage.
        float grads[PROBE_PARAMETER_COUNT];
        const float loss = ProbeLossGradient(params, w, L, grads);
        EXPECT_NEAR(loss, ProbeLoss(params, w, L), 1e-6f);
        for (uint32_t i = 0; i < PROBE_PARAMETER_COUNT; ++i) {
            // A smaller step would drown in rounding: dividing by 2h = 2e-3 multiplies an error of
            // 1e-7 in the loss difference by 500, to 5e-5. The absolute 2e-4 in the tolerance
            // leaves room for that where the slope is near 0.
            const float h = 1e-3f;
            float plus[PROBE_PARAMETER_COUNT], minus[PROBE_PARAMETER_COUNT];
            // Both copies start afresh from params, so only parameter i differs between the two
            // losses.
            std::copy(params, params + PROBE_PARAMETER_COUNT, plus);
            std::copy(params, params + PROBE_PARAMETER_COUNT, minus);
            plus[i] += h;
            minus[i] -= h;
            const double numeric =
                (static_cast<double>(ProbeLoss(plus, w, L)) - ProbeLoss(minus, w, L)) / (2.0 * h);
            EXPECT_NEAR(grads[i], numeric, 2e-3 * std::abs(numeric) + 2e-4) << "trial " << trial << " parameter " << i;
        }
    }
}

} // namespace
} // namespace orvane
