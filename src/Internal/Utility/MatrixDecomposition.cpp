/*
 * Splits an affine matrix into scale, rotation and translation, and converts rotations between
 * matrices, quaternions and Euler angles. ExtractSRT iterates towards the orthogonal factor of the
 * upper 3x3 part, reads the scale from what remains and passes that factor to Matrix2Quat. The
 * float3x3 values are indexed column first, and quaternions are stored as x, y, z, w.
 */
#include "Internal/Utility/MatrixDecomposition.h"

#include <cmath>

using orvane::compute::float3;
using orvane::compute::float3x3;
using orvane::compute::float4;
using orvane::compute::float4x4;

namespace {

// Determinant by expansion along the first column.
float det_first_column(const float3x3 &m) {
    // m[c][r]: column c, row r.
    return m[0][0] * (m[1][1] * m[2][2] - m[2][1] * m[1][2]) - m[0][1] * (m[1][0] * m[2][2] - m[2][0] * m[1][2]) +
           m[0][2] * (m[1][0] * m[2][1] - m[2][0] * m[1][1]);
}

// (m^-1)^T: the cofactor matrix over the determinant (no guard against 0).
float3x3 inverse_transpose(const float3x3 &m) {
    const float inv = 1.0f / det_first_column(m);
    float3x3 c;
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) {
            // Cyclic indices build the alternating cofactor signs into the order of the products,
            // so no separate sign factor is needed.
            const int c0 = (col + 1) % 3, c1 = (col + 2) % 3, r0 = (row + 1) % 3, r1 = (row + 2) % 3;
            c[col][row] = (m[c0][r0] * m[c1][r1] - m[c1][r0] * m[c0][r1]) * inv;
        }
    return c;
}

} // namespace

namespace orvane {

void ExtractSRT(float4x4 transform, float *scale, float *rotation, float *translation) {
    const float3x3 a = compute::make_float3x3(transform);
    float3x3 r = a;
    for (int iteration = 0; iteration < 100; ++iteration) {
        // An orthogonal matrix equals its own inverse transpose, so it is the fixed point of this
        // average. A uniform scale of 2 goes to 1.25, then 1.025, and on towards 1.
        const float3x3 n = 0.5f * (r + inverse_transpose(r));
        float norm = 0.0f;
        for (int row = 0; row < 3; ++row) {
            float sum = 0.0f;
            for (int col = 0; col < 3; ++col) sum += std::abs(r[col][row] - n[col][row]);
            norm = std::max(norm, sum);
        }
        // Stored before the test, so the last and most accurate step is kept. The norm is the
        // largest absolute row sum of the change.
        r = n;
        if (norm <= 1e-4f) break;
    }
    const float3x3 s = compute::transpose(inverse_transpose(r)) * a; // R^-1 A
    // Only the diagonal is reported; the off-diagonal terms that a sheared matrix leaves here are
    // dropped.
    scale[0] = s[0][0];
    scale[1] = s[1][1];
    scale[2] = s[2][2];
    const float4 q = Matrix2Quat(r);
    rotation[0] = q.x;
    rotation[1] = q.y;
    rotation[2] = q.z;
    rotation[3] = q.w;
    translation[0] = transform[3].x;
    translation[1] = transform[3].y;
    translation[2] = transform[3].z;
}

void QuaternionToEulerAngles(const float *quaternion, float *angles) {
    float x = quaternion[0], y = quaternion[1], z = quaternion[2], w = quaternion[3];
    // Normalising first makes the angles independent of the quaternion's length, provided it is
    // not zero.
    const float n = std::sqrt(x * x + y * y + z * z + w * w);
    x /= n;
    y /= n;
    z /= n;
    w /= n;
    const float roll = std::atan2(2.0f * (w * x + y * z), 1.0f - 2.0f * (x * x + y * y));
    const float sinp = 2.0f * (w * y - z * x);
    // Rounding can push the sine just past 1, where asin gives NaN, so such values become a
    // quarter turn of the same sign.
    const float pitch = std::abs(sinp) < 1.0f ? std::asin(sinp) : std::copysign(1.5707964f, sinp);
    const float yaw = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (y * y + z * z));
    angles[0] = roll * 57.29578f;
    angles[1] = pitch * 57.29578f;
    angles[2] = yaw * 57.29578f;
}

} // namespace orvane

float4 Matrix2Quat(const float3x3 &m) {
    const float trace = m[0][0] + m[1][1] + m[2][2];
    // The identity has trace 3, so s is 2 and w is 1.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        const float r = 0.5f / s;
        return float4{(m[1][2] - m[2][1]) * r, (m[2][0] - m[0][2]) * r, (m[0][1] - m[1][0]) * r, 0.5f * s};
    }
    // With a small w, dividing by it would be inaccurate, so the largest diagonal entry picks the
    // component to solve first. A half turn about x has the diagonal 1, -1, -1, which gives i = 0,
    // s = 2 and q[0] = 1.
    int i = 0;
    if (m[1][1] > m[0][0]) i = 1;
    if (m[2][2] > m[i][i]) i = 2;
    const int j = (i + 1) % 3, k = (j + 1) % 3;
    // Clamped because rounding could make the sum slightly negative.
    float s = std::sqrt(std::max(0.0f, m[i][i] - (m[k][k] + m[j][j]) + 1.0f));
    float q[3];
    q[i] = 0.5f * s;
    if (s != 0.0f) s = 0.5f / s;
    q[j] = (m[j][i] + m[i][j]) * s;
    q[k] = (m[k][i] + m[i][k]) * s;
    const float w = (m[j][k] - m[k][j]) * s;
    return float4{q[0], q[1], q[2], w};
}

void RotateVectorByInverseRotation(float *v, const float R[3][3]) {
    // Copied first, because v is overwritten in place while later rows still need the old
    // components.
    const float x = v[0], y = v[1], z = v[2];
    for (int i = 0; i < 3; ++i) v[i] = R[i][0] * x + R[i][1] * y + R[i][2] * z;
}
