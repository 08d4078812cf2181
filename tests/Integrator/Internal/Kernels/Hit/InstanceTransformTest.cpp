/*
 * Checks the instance lookups, the quaternion helpers and the interpolated motion transform
 * directly, with no ray traced. The scene tests place instances in the accels of a TraceScene,
 * build them all, and then query through the scene's resource by global instance id. The
 * quaternion test needs no scene and pins down the rotation and slerp conventions that the motion
 * test then sees combined with scale and translation.
 */
#include "Integrator/Internal/Kernels/Hit/InstanceTransform.h"

#include "Integrator/Internal/Kernels/Hit/TraceTestScene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane::test {
namespace {

// The tests do arithmetic on this id: kSecondAccel + 3 is instance 3 of accel 1, and twice its
// value is instance 0 of accel 2.
constexpr uint kSecondAccel = GlobalInstanceId(1u, 0u);

// Matrices are indexed column first, so a failure prints [column][row]. A tolerance of 0 demands
// equal elements.
void ExpectMatrixNear(const float4x4 &a, const float4x4 &b, float tolerance, const char *what) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], tolerance) << what << " [" << c << "][" << r << "]";
}

TEST(InstanceLookup, GlobalIdsSelectTheAccelAndTheInstance) {
    TraceScene scene;
    const Mesh square = scene.Squares({0.0f});
    scene.AddAccel().emplace_back(square, translation(float3{1, 0, 0}), 0xFFu, true, 7u);
    Accel &second = scene.AddAccel();
    // The user ids start at 10, so a lookup that returned the instance index, or read the first
    // accel, could not match.
    for (uint j = 0; j < 4u; ++j) second.emplace_back(square, translation(float3{0, float(j), 0}), 0xFFu, true, 10u + j);
    scene.BuildAccels();
    const DeviceResource *r = &scene.resource;

    struct Case {
        uint id;
        float3 translation;
        uint userId;
    };
    const Case cases[] = {{0u, {1, 0, 0}, 7u},
                          {kSecondAccel + 3u, {0, 3, 0}, 13u},
                          {kSecondAccel, {0, 0, 0}, 10u},
                          {2u * kSecondAccel, {0, 0, 0}, 0u}}; // no third accel: identity, user id 0
    for (const Case &c : cases) {
        ExpectMatrixNear(AccelInstanceTransform(r, c.id), translation(c.translation), 0.0f, "transform");
        EXPECT_EQ(AccelInstanceUserId(r, c.id), c.userId) << c.id;
    }
    // An absent accel gives a zeroed key here, even in the quaternion's w, where the matrix lookup
    // above gives the identity.
    const MotionInstanceTransformSRT none = AccelInstanceMotionSrt(r, 2u * kSecondAccel, 0u);
    EXPECT_EQ(none.quaternion[3], 0.0f);
    EXPECT_EQ(none.scale[0], 0.0f);
}

TEST(QuaternionMaths, RotationMatrixAndInterpolation) {
    ExpectMatrixNear(quaternionToRotationMatrix(float4{0, 0, 0, 1}), make_float4x4(1.0f), 0.0f, "identity");
    const float s = std::sqrt(0.5f);
    const float4 quarterZ{0, 0, s, s};
    const float4 v = quaternionToRotationMatrix(quarterZ) * float4{1, 0, 0, 0};
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, 1.0f, 1e-6f);
    EXPECT_NEAR(v.z, 0.0f, 1e-6f);

    // 90 degrees about z at t = 0.5 gives 45 degrees.
    const float4 half = QuaternionSlerp(float4{0, 0, 0, 1}, quarterZ, 0.5f);
    const float eighth = 0.125f * 3.14159265f; // half of the 45 degrees
    EXPECT_NEAR(half.z, std::sin(eighth), 1e-6f);
    EXPECT_NEAR(half.w, std::cos(eighth), 1e-6f);
    // Equal keys take the normalized blend and keep the rotation.
    const float4 same = QuaternionSlerp(quarterZ, quarterZ, 0.3f);
    EXPECT_NEAR(same.z, s, 1e-6f);
    EXPECT_NEAR(same.w, s, 1e-6f);
}

TEST(MotionTransform, KeyFramesAtTheEndsAndTheSlerpBetween) {
    TraceScene scene;
    AccelMotionOption motion;
    motion.keyframe_count = 2;
    motion.mode = AccelMotionMode::SRT;
    const float s = std::sqrt(0.5f);
    // The members run from the quaternion in second place to scale in third and translation in
    // last.
    const MotionInstanceTransformSRT k0{{0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}};
    const MotionInstanceTransformSRT k1{{0, 0, 0}, {0, 0, s, s}, {2, 2, 2}, {0, 0, 0}, {4, 0, 0}};
    MotionInstance moving{scene.Squares({0.0f}), motion};
    moving.set_keyframe(0, k0);
    moving.set_keyframe(1, k1);
    scene.stream << moving.build();
    // This static square takes accel 0, so the moving instance is found only if the accel part of
    // the id is honoured.
    scene.AddAccel().emplace_back(scene.Squares({1.0f}));
    scene.AddAccel().emplace_back(moving, make_float4x4(1.0f), 0xFFu, true, 2u);
    scene.BuildAccels();

    CommittedHit hit{};
    hit.inst = kSecondAccel;
    hit.hit_type = HitType::surface;
    float4x4 m;
    AccelInstanceMotionTransform(&scene.resource, hit, 0.0f, m);
    ExpectMatrixNear(m, srt_to_matrix(k0), 1e-6f, "time 0");
    AccelInstanceMotionTransform(&scene.resource, hit, 1.0f, m);
    ExpectMatrixNear(m, srt_to_matrix(k1), 1e-6f, "time 1");
    AccelInstanceMotionTransform(&scene.resource, hit, 0.5f, m);
    // Scale 1.5, 45 degrees about z, translation (2, 0, 0).
    const float4 x = m * float4{1, 0, 0, 1};
    // s is both the cosine and the sine of 45 degrees, so x is about 2 + 1.061 = 3.061.
    EXPECT_NEAR(x.x, 2.0f + 1.5f * s, 1e-5f);
    EXPECT_NEAR(x.y, 1.5f * s, 1e-5f);
    EXPECT_NEAR(x.z, 0.0f, 1e-6f);
}

} // namespace
} // namespace orvane::test
