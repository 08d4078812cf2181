/*
 * Maps points and axis-aligned boxes through a transform's matrix, taken as affine.
 */
#include "Scene/TransformMatrix.h"

using orvane::compute::float3;

float3 TransformMatrix::TransformPoint(const float3 &p) const noexcept {
    const auto &m = matrix;
    return float3{m[0].x * p.x + m[1].x * p.y + m[2].x * p.z + m[3].x,
                  m[0].y * p.x + m[1].y * p.y + m[2].y * p.z + m[3].y,
                  m[0].z * p.x + m[1].z * p.y + m[2].z * p.z + m[3].z};
}

namespace orvane {

Bounds TransformBounds(const TransformMatrix &transform, const float3 &lo, const float3 &hi) noexcept {
    // Inverted start values, which the first corner replaces as long as its coordinates lie within
    // 1e9 of zero.
    float3 outLo{1e9f}, outHi{-1e9f};
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 pick hi for x, y and z: corner 5 is (hi.x, lo.y, hi.z).
        const float3 p{(corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z};
        const float3 q = transform.TransformPoint(p);
        outLo = compute::min(outLo, q);
        outHi = compute::max(outHi, q);
    }
    return {outLo, outHi};
}

} // namespace orvane
