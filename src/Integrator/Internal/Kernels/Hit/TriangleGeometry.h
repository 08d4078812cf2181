#pragma once
// The arithmetic of a triangle hit's shading record: the hit point in object
// and world space, the unit geometric normal and the transformed normals.
// Each 3-vector is one four-lane register (the fourth lane zero and never
// read), so that no value is taken apart into components and put together
// again between operations; the operations and their order per component are
// those of the compute:: vector expressions written beside each function, so
// the results are the same bit for bit. A 3-vector that was just written
// component by component is gathered lane by lane: one 16-byte load of it
// would wait for the narrower stores to reach memory first.

#include <orvane/compute/Math.h>
#include <orvane/compute/Vector.h>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane {

// What FillTriangle needs of the three corners and the barycentrics.
struct TriangleGeometry {
    compute::float3 local;    // hit.interpolate(p0, p1, p2)
    compute::float3 position; // m3 * local + t
    // normalize(ng / max |ng_i|), ng = cross(p1 - p0, p2 - p0), or
    // cross(p0 - p1, p2 - p1) when the first is below 1e-8 in every component.
    compute::float3 ng;
};

#if defined(__SSE2__)

namespace triangle_lanes {

inline __m128 Lanes(const compute::float3 &v) noexcept { return _mm_set_ps(0.0f, v.z, v.y, v.x); }
// A column stored whole (a 4 x 4 transform's, or a prepared matrix's): one
// load, the fourth lane cleared.
inline __m128 Column(const float *v) noexcept {
    const __m128 mask = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    return _mm_and_ps(_mm_load_ps(v), mask);
}
inline compute::float3 Vector3(__m128 v) noexcept {
    compute::float3 r;
    _mm_store_ps(&r.x, v); // the padding takes the zero lane
    return r;
}
inline __m128 Splat(float s) noexcept { return _mm_set1_ps(s); }
template <int i>
inline __m128 Broadcast(__m128 v) noexcept {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(i, i, i, i));
}
// m * v as compute's operator*: ((0 + m0 v.x) + m1 v.y) + m2 v.z, for the
// columns m0, m1, m2.
inline __m128 Transform(__m128 m0, __m128 m1, __m128 m2, __m128 v) noexcept {
    __m128 r = _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(m0, Broadcast<0>(v)));
    r = _mm_add_ps(r, _mm_mul_ps(m1, Broadcast<1>(v)));
    return _mm_add_ps(r, _mm_mul_ps(m2, Broadcast<2>(v)));
}
// cross(a, b) = (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x).
inline __m128 Cross(__m128 a, __m128 b) noexcept {
    const __m128 aYZX = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 bZXY = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 aZXY = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 bYZX = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    return _mm_sub_ps(_mm_mul_ps(aYZX, bZXY), _mm_mul_ps(aZXY, bYZX));
}
// normalize(v) = v * (1 / sqrt((x x + y y) + z z)).
inline __m128 Normalize(__m128 v) noexcept {
    alignas(16) float s[4];
    _mm_store_ps(s, _mm_mul_ps(v, v));
    const float length = std::sqrt(s[0] + s[1] + s[2]);
    return _mm_mul_ps(v, Splat(1.0f / length));
}
// (a w + b u) + c v with w = (1 - u) - v: the barycentric interpolation.
inline __m128 Interpolate(compute::float2 bary, __m128 a, __m128 b, __m128 c) noexcept {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a, Splat(1.0f - bary.x - bary.y)), _mm_mul_ps(b, Splat(bary.x))),
                      _mm_mul_ps(c, Splat(bary.y)));
}
inline float MaxAbs(__m128 v) noexcept {
    alignas(16) float s[4];
    _mm_store_ps(s, v);
    return std::max(std::abs(s[0]), std::max(std::abs(s[1]), std::abs(s[2])));
}

} // namespace triangle_lanes

// `m` is the instance's transform: m3 = make_float3x3(m), t = m[3].xyz().
inline TriangleGeometry EvaluateTriangleGeometry(const compute::float3 &p0, const compute::float3 &p1,
                                                 const compute::float3 &p2, compute::float2 bary,
                                                 const compute::float4x4 &m) noexcept {
    using namespace triangle_lanes;
    const __m128 a = Lanes(p0), b = Lanes(p1), c = Lanes(p2);
    const __m128 local = Interpolate(bary, a, b, c);
    const __m128 position =
        _mm_add_ps(Transform(Column(&m[0].x), Column(&m[1].x), Column(&m[2].x), local), Column(&m[3].x));
    __m128 ng = Cross(_mm_sub_ps(b, a), _mm_sub_ps(c, a));
    if (MaxAbs(ng) < 1e-8f) ng = Cross(_mm_sub_ps(a, b), _mm_sub_ps(c, b));
    // Dividing by the largest component first keeps tiny triangles from
    // underflowing in the normalization.
    ng = Normalize(_mm_div_ps(ng, Splat(MaxAbs(ng))));
    return {Vector3(local), Vector3(position), Vector3(ng)};
}

// normalize(m * v).
inline compute::float3 TransformNormalized(const compute::float3x3 &m, const compute::float3 &v) noexcept {
    using namespace triangle_lanes;
    return Vector3(Normalize(Transform(Column(&m[0].x), Column(&m[1].x), Column(&m[2].x), Lanes(v))));
}

// hit.interpolate(a, b, c) of a hit with these barycentrics.
inline compute::float3 InterpolateVertices(compute::float2 bary, const compute::float3 &a, const compute::float3 &b,
                                           const compute::float3 &c) noexcept {
    using namespace triangle_lanes;
    return Vector3(Interpolate(bary, Lanes(a), Lanes(b), Lanes(c)));
}

#else

inline TriangleGeometry EvaluateTriangleGeometry(const compute::float3 &p0, const compute::float3 &p1,
                                                 const compute::float3 &p2, compute::float2 bary,
                                                 const compute::float4x4 &m) noexcept {
    const compute::float3x3 m3 = compute::make_float3x3(m);
    const compute::float3 t = m[3].xyz();
    const auto maxAbs = [](const compute::float3 &v) {
        return std::max(std::abs(v.x), std::max(std::abs(v.y), std::abs(v.z)));
    };
    TriangleGeometry g;
    g.local = p0 * (1.0f - bary.x - bary.y) + p1 * bary.x + p2 * bary.y;
    g.position = m3 * g.local + t;
    compute::float3 ng = compute::cross(p1 - p0, p2 - p0);
    if (maxAbs(ng) < 1e-8f) ng = compute::cross(p0 - p1, p2 - p1);
    g.ng = compute::normalize(ng / maxAbs(ng));
    return g;
}

inline compute::float3 TransformNormalized(const compute::float3x3 &m, const compute::float3 &v) noexcept {
    return compute::normalize(m * v);
}

inline compute::float3 InterpolateVertices(compute::float2 bary, const compute::float3 &a, const compute::float3 &b,
                                           const compute::float3 &c) noexcept {
    return a * (1.0f - bary.x - bary.y) + b * bary.x + c * bary.y;
}

#endif

} // namespace orvane
