// The manifold walk: its dual-number gradient against finite differences of
// the same loss, the first iterations against the update rule, the walk
// towards the axis, and its stops (a direction that does not get through,
// a zero gradient).

#include "Integrator/Internal/CameraModel/ManifoldWalkLensPathFinding.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;

constexpr float kHalfPi = 1.5707964f;
constexpr float kZStart = 5.0f;

TEST(ManifoldWalk, DualGradientMatchesFiniteDifferences) {
    const LensTable lens = ScaledLens();
    const struct Case {
        float2 x;
        float3 origin, target;
    } cases[] = {
        {{kHalfPi + 0.05f, 0.03f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 20.0f}},
        {{kHalfPi + 0.2f, 0.1f}, {0.3f, -0.2f, 0.0f}, {1.0f, 0.5f, 15.0f}},
        {{kHalfPi - 0.15f, -0.12f}, {-0.5f, 0.4f, 0.0f}, {-2.0f, 3.0f, 30.0f}},
    };
    for (const Case &c : cases) {
        float3 nRear, nFront, p0;
        ASSERT_TRUE(lens_walk::TraceParameters(c.x, c.origin, lens, kZStart, nRear, nFront, p0));
        float loss = 0.0f;
        float2 g{0.0f};
        ASSERT_TRUE(lens_walk::LossAndGradient(c.x, c.origin, c.target, lens, kZStart, loss, g));
        EXPECT_FLOAT_EQ(loss, lens_walk::FrontRefractionLoss(c.x.x, c.x.y, lens, nRear, nFront, p0, c.target));
        // Central differences with the traced geometry held, as the walk
        // holds it.
        const float h = 1e-3f;
        const auto L = [&](float theta, float u) {
            return double(lens_walk::FrontRefractionLoss(theta, u, lens, nRear, nFront, p0, c.target));
        };
        const double dTheta = (L(c.x.x + h, c.x.y) - L(c.x.x - h, c.x.y)) / (2.0 * h);
        const double dU = (L(c.x.x, c.x.y + h) - L(c.x.x, c.x.y - h)) / (2.0 * h);
        EXPECT_NEAR(g.x, dTheta, 1e-2 * std::abs(dTheta) + 1e-7) << c.x.x;
        EXPECT_NEAR(g.y, dU, 1e-2 * std::abs(dU) + 1e-7) << c.x.x;
    }
}

TEST(ManifoldWalk, FirstIterationsFollowTheUpdateRule) {
    const LensTable lens = ScaledLens();
    const float3 origin{0.2f, 0.0f, 0.0f}, target{0.5f, -0.5f, 20.0f};
    const float2 start{kHalfPi + 0.1f, 0.05f};
    const float2 none = ManifoldWalkLensPathFinding(0u, start, origin, target, lens, kZStart);
    EXPECT_EQ(none.x, start.x);
    EXPECT_EQ(none.y, start.y);
    // One iteration: H is the identity, so a gradient step of 0.75.
    float loss = 0.0f;
    float2 g{0.0f};
    ASSERT_TRUE(lens_walk::LossAndGradient(start, origin, target, lens, kZStart, loss, g));
    ASSERT_GT(length(g), 0.0f);
    const float2 one = ManifoldWalkLensPathFinding(1u, start, origin, target, lens, kZStart);
    EXPECT_FLOAT_EQ(one.x, start.x - 0.75f * g.x);
    EXPECT_FLOAT_EQ(one.y, start.y - 0.75f * g.y);
    // Two iterations: the BFGS step from the secant of the first.
    float2 g1{0.0f};
    ASSERT_TRUE(lens_walk::LossAndGradient(one, origin, target, lens, kZStart, loss, g1));
    const float2 s = one - start, y = g1 - g;
    const double rho = 1.0 / dot(y, s);
    double H[2][2] = {{1, 0}, {0, 1}};
    const double Hy[2] = {y.x, y.y};
    const double a = (1.0 + rho * dot(y, y)) * rho;
    const double sv[2] = {s.x, s.y};
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 2; ++k) H[r][k] += a * sv[r] * sv[k] - rho * (Hy[r] * sv[k] + sv[r] * Hy[k]);
    const double expected[2] = {one.x - 0.75 * (H[0][0] * g1.x + H[0][1] * g1.y),
                                one.y - 0.75 * (H[1][0] * g1.x + H[1][1] * g1.y)};
    const float2 two = ManifoldWalkLensPathFinding(2u, start, origin, target, lens, kZStart);
    EXPECT_NEAR(two.x, expected[0], 1e-5 * std::abs(expected[0]));
    EXPECT_NEAR(two.y, expected[1], 1e-4 * std::abs(expected[1]) + 1e-7);
}

TEST(ManifoldWalk, WalksToTheAxisAndStopsWhereItCannotGoOn) {
    const LensTable lens = ScaledLens();
    const float3 origin{0.0f, 0.0f, 0.0f}, target{0.0f, 0.0f, 20.0f};
    const float2 start{kHalfPi + 0.05f, 0.03f};
    const float2 x = ManifoldWalkLensPathFinding(30u, start, origin, target, lens, kZStart);
    EXPECT_LT(std::hypot(x.x - kHalfPi, x.y), 0.05f * std::hypot(start.x - kHalfPi, start.y));
    // The direction found reaches the target: traced through the lens, its
    // ray meets the plane of the target close to it.
    const lens_walk::Vec3<float> d = lens_walk::DirectionOf(x.x, x.y);
    LensTracingState state{};
    state.origin = origin;
    state.dir = float3{d.x, d.y, d.z};
    ASSERT_TRUE(TraceLens(lens.data(), kLensInterfaceCount, state, kZStart));
    const float3 atTarget = state.origin + state.dir * ((target.z - state.origin.z) / state.dir.z);
    EXPECT_LT(std::hypot(atTarget.x, atTarget.y), 0.01f);

    // On the axis the gradient is zero: the first step stays, the second
    // iteration finds s . y = 0 and stops.
    const float2 axis{kHalfPi, 0.0f};
    const float2 stay = ManifoldWalkLensPathFinding(5u, axis, origin, target, lens, kZStart);
    EXPECT_EQ(stay.x, axis.x);
    EXPECT_EQ(stay.y, axis.y);
    // A direction along the sensor plane misses the lens: the start comes back.
    const float2 sideways{0.0f, 0.0f};
    const float2 back = ManifoldWalkLensPathFinding(5u, sideways, origin, target, lens, kZStart);
    EXPECT_EQ(back.x, sideways.x);
    EXPECT_EQ(back.y, sideways.y);
}

} // namespace
} // namespace orvane
