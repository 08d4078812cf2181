#pragma once
// Orthonormal frame of kernel code: three axes, with `normal` as the frame's
// z axis. A kernel record: the field order is fixed and a default frame has
// all three axes zero.
//
// Two constructions are in use and they give different frames:
// - Construct(n) builds a right-handed frame (cross(tangent, binormal) =
//   normal) around a unit direction, with a binormal perpendicular to n taken
//   from whichever of the x or z components dominates; ear clipping relies on
//   the handedness.
// - Construct(n, t) takes a tangent hint: binormal = normalize(cross(n, t)),
//   tangent = cross(n, binormal), the unit vector along -t made orthogonal to
//   a unit n. Here cross(tangent, binormal) = -normal. A hint with no part
//   across n (zero, parallel to n, or not finite) carries no direction, so
//   the frame falls back to Construct(n) rather than normalizing a zero
//   vector into NaN axes.

#include <orvane/compute/Math.h>

#include <cmath>
#include <limits>

namespace orvane::kernel_math {

using namespace orvane::compute;

struct Onb {
    float3 tangent;
    float3 binormal;
    float3 normal;

    // n must be a unit direction (nothing guards n = 0).
    void Construct(const float3 &n) noexcept {
        normal = n;
        if (std::abs(n.x) > std::abs(n.z)) binormal = float3{-n.y, n.x, 0.0f};
        else binormal = float3{0.0f, -n.z, n.y};
        binormal = normalize(binormal);
        tangent = cross(binormal, normal);
    }

    // n is kept as given (not normalized).
    void Construct(const float3 &n, const float3 &t) noexcept {
        const float3 b = cross(n, t);
        const float b2 = dot(b, b);
        if (!(b2 > 0.0f && b2 < std::numeric_limits<float>::infinity())) {
            Construct(n);
            return;
        }
        normal = n;
        binormal = b * (1.0f / std::sqrt(b2)); // normalize(b), its length known
        tangent = cross(normal, binormal);
    }

    // World vector to frame coordinates.
    float3 GetTransform(const float3 &v) const noexcept {
        return float3{dot(v, tangent), dot(v, binormal), dot(v, normal)};
    }

    // Frame coordinates to world vector; not normalized.
    float3 GetInverseTransform(const float3 &v) const noexcept {
        return v.x * tangent + v.y * binormal + v.z * normal;
    }
};
static_assert(sizeof(Onb) == 48 && alignof(Onb) == 16);

} // namespace orvane::kernel_math

using orvane::kernel_math::Onb;
