#include "Internal/Utility/MatrixDecomposition.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane::compute;

namespace {
void expect_near(const float *a, std::initializer_list<float> b, float eps, const char *what) {
    int i = 0;
    for (float v : b) EXPECT_NEAR(a[i++], v, eps) << what << " [" << i - 1 << "]";
}
float4x4 rotation_z(float degrees) {
    const float c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
    return make_float4x4(float4{c, s, 0, 0}, float4{-s, c, 0, 0}, float4{0, 0, 1, 0}, float4{0, 0, 0, 1});
}
} // namespace

TEST(MatrixDecomposition, ExtractSrtOfScaleRotationTranslation) {
    float s[3], r[4], t[3];
    orvane::ExtractSRT(translation(float3{5, 6, 7}) * scaling(float3{2, 3, 4}), s, r, t);
    expect_near(s, {2, 3, 4}, 1e-5f, "scale");
    expect_near(r, {0, 0, 0, 1}, 1e-6f, "rotation");
    expect_near(t, {5, 6, 7}, 0.0f, "translation");

    orvane::ExtractSRT(rotation_z(90) * scaling(float3{2, 3, 4}), s, r, t);
    expect_near(s, {2, 3, 4}, 1e-4f, "scale");
    expect_near(r, {0, 0, 0.70710677f, 0.70710677f}, 1e-5f, "rotation");

    // A mirror is not a rotation: R stays the mirror, the quaternion is not unit.
    orvane::ExtractSRT(scaling(float3{-1, 1, 1}), s, r, t);
    expect_near(s, {1, 1, 1}, 1e-6f, "mirror scale");
    expect_near(r, {0, 0, 0, 0.70710677f}, 1e-6f, "mirror rotation");

    // A singular transform gives non-finite values and no report.
    orvane::ExtractSRT(scaling(float3{0, 1, 1}), s, r, t);
    EXPECT_FALSE(std::isfinite(s[0]) && std::isfinite(s[1]) && std::isfinite(s[2]));
}

TEST(MatrixDecomposition, MatrixToQuaternionBranches) {
    const float4 identity = Matrix2Quat(make_float3x3(1.0f));
    expect_near(&identity.x, {0, 0, 0, 1}, 0.0f, "identity");
    // A rotation by pi about x has trace -1 and takes the second branch with i = 0.
    const float3x3 flipX = make_float3x3(float3{1, 0, 0}, float3{0, -1, 0}, float3{0, 0, -1});
    const float4 q = Matrix2Quat(flipX);
    expect_near(&q.x, {1, 0, 0, 0}, 1e-6f, "pi about x");
    const float4 z = Matrix2Quat(make_float3x3(rotation_z(90)));
    expect_near(&z.x, {0, 0, 0.70710677f, 0.70710677f}, 1e-6f, "90 about z");
}

TEST(MatrixDecomposition, QuaternionToEulerAngles) {
    struct Case { float q[4]; float angles[3]; };
    const float h = 0.70710677f;
    const Case cases[] = {{{0, 0, 0, 1}, {0, 0, 0}}, {{0, 0, 0, 2}, {0, 0, 0}}, {{0, 0, h, h}, {0, 0, 90}},
                          {{h, 0, 0, h}, {90, 0, 0}}};
    for (const Case &c : cases) {
        float a[3];
        orvane::QuaternionToEulerAngles(c.q, a);
        expect_near(a, {c.angles[0], c.angles[1], c.angles[2]}, 1e-3f, "angles");
    }
    // At 90 degrees about y the pitch is exactly 90 (asin is not evaluated
    // once |sinp| reaches 1); roll and yaw are then not unique.
    const float aboutY[4] = {0, h, 0, h};
    float a[3];
    orvane::QuaternionToEulerAngles(aboutY, a);
    EXPECT_NEAR(a[1], 90.0f, 1e-3f);
}

TEST(MatrixDecomposition, RotateVectorByInverseRotationUndoesARowVectorRotation) {
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    const float R[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    const float v0[3] = {0.2f, -1.0f, 0.5f};
    float v[3];
    for (int j = 0; j < 3; ++j) v[j] = v0[0] * R[0][j] + v0[1] * R[1][j] + v0[2] * R[2][j]; // v0 R
    RotateVectorByInverseRotation(v, R);
    expect_near(v, {v0[0], v0[1], v0[2]}, 1e-6f, "undone");
}
