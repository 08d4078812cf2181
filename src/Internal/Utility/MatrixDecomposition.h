#pragma once
// Host helpers for transforms given as column-major matrices (a matrix is its
// columns): scale-rotation-translation decomposition, rotation matrices to
// quaternions, quaternions to Euler angles, and the inverse rotation of a
// vector. Quaternions are (x, y, z, w), the scalar last.

#include <orvane/compute/Math.h>

namespace orvane {

// Splits an affine transform by polar decomposition (Shoemake and Duff): the
// upper 3x3 part A = R S with R orthogonal. scale receives the diagonal of S
// (shear is dropped), rotation the quaternion of R and translation column 3;
// row 3 is not read. A mirroring transform gives a non-unit quaternion and a
// singular one non-finite values; nothing is reported.
void ExtractSRT(compute::float4x4 transform, float *scale, float *rotation, float *translation);

// Roll, pitch and yaw in degrees (rotations about x, y and z) of a quaternion,
// which is normalized first.
void QuaternionToEulerAngles(const float *quaternion, float *angles);

} // namespace orvane

// The quaternion of a rotation matrix (Shoemake's method); m[c][r] is the
// element in column c, row r.
orvane::compute::float4 Matrix2Quat(const orvane::compute::float3x3 &m);

// v = R v with R given by rows (R[i] is row i): undoes the rotation of a
// vector that was rotated as the row vector v R.
void RotateVectorByInverseRotation(float *v, const float R[3][3]);
