#include "Internal/Utility/NoiseGradient.h"
#include "Internal/Utility/SamplingStats.h"

#include <gtest/gtest.h>

using namespace orvane::compute;

TEST(NoiseGradient, ZeroOnTheLattice) {
    for (const float3 p : {float3{0, 0, 0}, float3{1, 2, 3}, float3{-7, 255, -256}, float3{1000, -3, 12}}) {
        EXPECT_EQ(gradient_noise(p), 0.0f);
        const float2 v2 = gradient_noise2(p);
        const float3 v3 = gradient_noise3(p);
        EXPECT_EQ(v2.x, 0.0f);
        EXPECT_EQ(v2.y, 0.0f);
        EXPECT_EQ(v3.x, 0.0f);
        EXPECT_EQ(v3.y, 0.0f);
        EXPECT_EQ(v3.z, 0.0f);
    }
}

TEST(NoiseGradient, PeriodicAndContinuousAcrossZero) {
    const float3 p{0.5f, 0.25f, 0.75f};
    const float v = gradient_noise(p);
    EXPECT_NE(v, 0.0f);
    EXPECT_EQ(gradient_noise(p + float3{256, 0, 0}), v);
    EXPECT_EQ(gradient_noise(p + float3{0, 0, -256}), v);
    EXPECT_EQ(gradient_noise(p + float3{-512, 256, 768}), v);
    // The lattice continues across 0 on every axis (fmod keeps the sign and
    // the tables wrap): values just below and just above 0 agree.
    for (int axis = 0; axis < 3; ++axis) {
        float3 below{0.3f, 0.6f, 0.45f}, above = below;
        below[axis] = -1e-4f;
        above[axis] = 1e-4f;
        EXPECT_NEAR(gradient_noise(below), gradient_noise(above), 1e-3f) << axis;
    }
}

TEST(NoiseGradient, ChannelsShareTheLatticeAndStayBounded) {
    orvane::test::Uniform rng{4};
    float maxStep = 0.0f;
    for (int i = 0; i < 20000; ++i) {
        const float3 p{600.0f * rng.next() - 300.0f, 600.0f * rng.next() - 300.0f, 600.0f * rng.next() - 300.0f};
        const float s = gradient_noise(p);
        const float2 v2 = gradient_noise2(p);
        const float3 v3 = gradient_noise3(p);
        EXPECT_EQ(v2.x, s);
        EXPECT_EQ(v3.x, s);
        EXPECT_EQ(v3.y, v2.y);
        EXPECT_LT(std::abs(s), 1.5f);
        maxStep = std::max(maxStep, std::abs(gradient_noise(p + float3{1e-3f, 0, 0}) - s));
    }
    EXPECT_LT(maxStep, 5e-3f);
}

TEST(NoiseGradient, ZeroGradientComponentsDecodeToOneOver255) {
    // Along a lattice edge only one corner term survives: the value there is
    // dot(g, f) of that corner's gradient, whose 0 components read as 1/255.
    const float3 p{0.5f, 0.0f, 0.0f};
    const float v = gradient_noise(p);
    const float w = 0.5f * 0.5f * 0.5f * (0.5f * (6.0f * 0.5f - 15.0f) + 10.0f);
    const float c0 = grad_perm(perm_2d(float2{0, 0}).x, float3{0.5f, 0, 0});
    const float c1 = grad_perm(perm_2d(float2{0, 0}).z, float3{-0.5f, 0, 0});
    EXPECT_NEAR(v, c0 + w * (c1 - c0), 1e-6f);
    const float g = c0 / 0.5f; // the x component of the corner gradient
    EXPECT_TRUE(std::abs(g - 1.0f) < 1e-6f || std::abs(g + 1.0f) < 1e-6f || std::abs(g - 1.0f / 255.0f) < 1e-6f) << g;
}
