#pragma once
// Geometry of the box-guided photon emission: the slab test of a ray
// against an axis-aligned box, the projection of a point onto a plane, and
// the area, containment test and uniform sampling of a triangle (the
// projected box outline is sampled and measured as triangles). Plain kernel
// functions of any thread.

#include "Internal/Utility/Warp.h"

#include <orvane/compute/Math.h>

#include <cmath>

namespace orvane {

// Whether the line o + t d meets the box [lo, hi] ahead of o (or around it:
// from inside, t is negative). t receives the entry distance, also on a
// miss. A zero direction component gives infinite slab distances by IEEE
// division, which the test needs; a box with lo > hi on an axis is ordered
// by the min and max below.
inline bool rbIntersection(const compute::float3 &lo, const compute::float3 &hi, const compute::float3 &o,
                           const compute::float3 &d, float &t) noexcept {
    const compute::float3 t0 = (lo - o) / d, t1 = (hi - o) / d;
    const compute::float3 n = compute::min(t0, t1), f = compute::max(t0, t1);
    const float tNear = std::max(std::max(n.x, n.y), n.z);
    const float tFar = std::min(std::min(f.x, f.y), f.z);
    t = tNear;
    return tFar > 0.0f && tFar >= tNear;
}

// p moved along the unit normal n onto the plane through q.
inline compute::float3 ProjectPointOntoPlane(const compute::float3 &p, const compute::float3 &q,
                                             const compute::float3 &n) noexcept {
    return p - n * compute::dot(p - q, n);
}

inline float TriangleArea(const compute::float3 &a, const compute::float3 &b, const compute::float3 &c) noexcept {
    return 0.5f * compute::length(compute::cross(b - a, c - a));
}

// Barycentric test, boundary included, of p's projection onto the
// triangle's plane. A degenerate triangle gives NaN weights, which fail.
inline bool IsPointInTriangle(const compute::float3 &p, const compute::float3 &a, const compute::float3 &b,
                              const compute::float3 &c) noexcept {
    const compute::float3 s = b - a, r = c - a, q = p - a;
    const float ss = compute::dot(s, s), sr = compute::dot(s, r), rr = compute::dot(r, r);
    const float qs = compute::dot(q, s), qr = compute::dot(q, r);
    const float den = ss * rr - sr * sr;
    const float u = (rr * qs - sr * qr) / den;
    const float v = (ss * qr - sr * qs) / den;
    const float w = 1.0f - u - v;
    return u >= 0.0f && v >= 0.0f && w >= 0.0f;
}

// A point uniform over the triangle for u uniform over the unit square.
inline compute::float3 SamplePointInTriangle(const compute::float3 &a, const compute::float3 &b,
                                             const compute::float3 &c, const compute::float2 &u) noexcept {
    const compute::float2 w = kernel_math::UniformSampleTriangle(u);
    return a * w.x + b * w.y + c * (1.0f - w.x - w.y);
}

} // namespace orvane
