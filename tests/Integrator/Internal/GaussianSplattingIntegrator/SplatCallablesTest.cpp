// The alpha of a ray crossing one splat, against worked cases, and the
// quaternion helpers it is built from.

#include "Integrator/Internal/GaussianSplattingIntegrator/SplatCallables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace orvane::test {
namespace {

using compute::float3;
using compute::float4;

void ExpectNear(const float3 &a, const float3 &b, float tolerance, const std::string &what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

SplatGaussian UnitSplat(float4 quat = float4{0.0f, 0.0f, 0.0f, 1.0f}, float3 scale = float3{1.0f, 1.0f, 1.0f}) {
    SplatGaussian s;
    s.position = float3{0.0f, 0.0f, 0.0f};
    s.scale = scale;
    s.quat = quat;
    s.radiance = float4{0.3f, 0.6f, 0.9f, 0.5f};
    return s;
}

// A splat at the origin of opacity 0.5 and unit scale, met by rays parallel
// to z: the response is exp(-g^2 / 18) for the squared distance g of the
// ray from the centre, so distance 3 (g = 9) is a hit just above the 0.01
// response floor and sqrt(9.5) a miss just below it.
TEST(SplatCallables, AlphaHitWorkedCases) {
    struct Case {
        const char *name;
        SplatGaussian splat;
        float3 origin, direction;
        bool useOpacity;
        float alpha, distance;
        bool hit;
    } cases[] = {
        {"through the centre", UnitSplat(), {0, 0, -5}, {0, 0, 1}, true, 0.5f, 5.0f, true},
        {"opacity unused: alpha capped at 0.99", UnitSplat(), {0, 0, -5}, {0, 0, 1}, false, 0.99f, 5.0f, true},
        {"distance 3", UnitSplat(), {3, 0, -5}, {0, 0, 1}, true, 0.5f * std::exp(-4.5f), 5.0f, true},
        {"distance sqrt(9.5): a miss still writes the distance", UnitSplat(), {std::sqrt(9.5f), 0, -5}, {0, 0, 1},
         true, 0.0f, 5.0f, false},
        {"unnormalised identity quaternion", UnitSplat(float4{0, 0, 0, 3}), {3, 0, -5}, {0, 0, 1}, true,
         0.5f * std::exp(-4.5f), 5.0f, true},
        // Scale 2 along x: distance 3 is 1.5 deviations, g = 2.25.
        {"scaled axis", UnitSplat(float4{0, 0, 0, 1}, float3{2, 1, 1}), {3, 0, -5}, {0, 0, 1}, true,
         0.5f * std::exp(-2.25f * 2.25f / 18.0f), 5.0f, true},
        // Rotated 90 degrees about z, the long axis lies along y.
        {"rotated scaled axis", UnitSplat(float4{0, 0, 0.70710678f, 0.70710678f}, float3{2, 1, 1}), {0, 3, -5},
         {0, 0, 1}, true, 0.5f * std::exp(-2.25f * 2.25f / 18.0f), 5.0f, true},
        {"centre behind the origin: the mirror distance", UnitSplat(), {0, 0, 5}, {0, 0, 1}, true, 0.5f, 5.0f,
         true},
    };
    for (const Case &c : cases) {
        float distance = -1.0f;
        bool hit = !c.hit;
        const float alpha =
            gaussian_alpha_hit_3dgrut(c.splat, c.origin, c.direction, 2u, 0.01f, 0.001f, c.useOpacity, distance, hit);
        EXPECT_NEAR(alpha, c.alpha, 1e-6f) << c.name;
        EXPECT_NEAR(distance, c.distance, 1e-5f) << c.name;
        EXPECT_EQ(hit, c.hit) << c.name;
    }
}

TEST(SplatCallables, QuaternionHelpers) {
    const float4 zero = normalize_quat(float4{0, 0, 0, 0});
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.w, 0.0f);
    const float4 w = normalize_quat(float4{0, 0, 0, 2});
    EXPECT_FLOAT_EQ(w.w, 1.0f);

    const float3 v{0.3f, -1.2f, 2.5f};
    ExpectNear(rotate_by_quat(v, float4{0, 0, 0, 1}), v, 0.0f, "identity");
    ExpectNear(rotate_by_quat(float3{1, 0, 0}, float4{0, 0, 0.70710678f, 0.70710678f}), float3{0, 1, 0}, 1e-6f,
               "quarter turn about z");
    // Round trips through the conjugate for a few unit quaternions.
    const float4 raw[] = {{0.1f, 0.2f, 0.3f, 0.9f}, {-0.7f, 0.1f, 0.5f, 0.2f}, {0.0f, 1.0f, 0.0f, 0.0f}};
    for (const float4 &q : raw) {
        const float4 u = normalize_quat(q);
        ExpectNear(rotate_by_quat_conj(rotate_by_quat(v, u), u), v, 1e-5f, "conjugate undoes the rotation");
        ExpectNear(rotate_by_quat(rotate_by_quat_conj(v, u), u), v, 1e-5f, "and the other way round");
        EXPECT_NEAR(compute::length(rotate_by_quat(v, u)), compute::length(v), 1e-5f) << "keeps lengths";
    }

    const float3 inv = safe_inv_scale(float3{2.0f, -4.0f, 0.0f});
    EXPECT_FLOAT_EQ(inv.x, 0.5f);
    EXPECT_FLOAT_EQ(inv.y, 0.25f);
    EXPECT_NEAR(inv.z, 1e6f, 1.0f);
}

} // namespace
} // namespace orvane::test
