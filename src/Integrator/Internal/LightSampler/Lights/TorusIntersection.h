#pragma once
// Ray against a torus in its own frame (centred on the origin, axis z, tube
// centre line of radius tor.x, tube radius tor.y): every intersection
// distance t > 0, ascending, up to four; missing ones are -1 and follow the
// valid ones. rd must be unit length.
//
// The quartic t^4 + 4 k3 t^3 + 4 k2 t^2 + 8 k1 t + 4 k0 = 0 is solved in
// closed form through its resolvent cubic (after Inigo Quilez's analytic
// torus intersection). The two-root path (h >= 0) and the four-root path
// (h < 0) are both computed and one is selected; a candidate that comes out
// NaN fails the test t > 0 and ends as -1. Each candidate is then refined
// on the surface equation and dropped unless it is a root.

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

// Refines an approximate root t0 of the surface equation
// f(t) = (|p|^2 + R^2 - r^2)^2 - 4 R^2 (p.x^2 + p.y^2), p = ro + t rd, by
// Newton steps (each at most the tube's radius). Keeps t0 when the steps do
// not settle on a root, and gives -1 for a value whose point lies outside
// the torus's bounding sphere, which no root can.
inline double TorusPolishRoot(const orvane::compute::float3 &ro, const orvane::compute::float3 &rd,
                              const orvane::compute::float2 &tor, float t0) noexcept {
    const double R2 = double(tor.x) * tor.x, r2 = double(tor.y) * tor.y;
    const auto equation = [&](double t, double &df, double &scale) {
        const double x = ro.x + t * rd.x, y = ro.y + t * rd.y, z = ro.z + t * rd.z;
        const double q = x * x + y * y + z * z, k = q + R2 - r2;
        df = 2.0 * k * 2.0 * (x * rd.x + y * rd.y + z * rd.z) - 4.0 * R2 * 2.0 * (x * rd.x + y * rd.y);
        scale = (q + R2 + r2) * (q + R2 + r2);
        return k * k - 4.0 * R2 * (x * x + y * y);
    };
    const double bound = double(tor.x) + tor.y;
    const auto inSphere = [&](double t) {
        const double x = ro.x + t * rd.x, y = ro.y + t * rd.y, z = ro.z + t * rd.z;
        return x * x + y * y + z * z <= bound * bound * (1.0 + 1e-3) + 1e-6;
    };
    if (!inSphere(t0)) return -1.0;
    double t = t0, df = 0.0, scale = 1.0;
    for (int iteration = 0; iteration < 8; ++iteration) {
        const double f = equation(t, df, scale);
        if (df == 0.0 || !std::isfinite(df)) break;
        t -= std::clamp(f / df, -double(tor.y), double(tor.y));
    }
    const double f = equation(t, df, scale);
    return std::abs(f) <= 1e-9 * scale && inSphere(t) && std::abs(t - t0) <= 2.0 * tor.y ? t : t0;
}

inline orvane::compute::float4 torIntersect(const orvane::compute::float3 &ro, const orvane::compute::float3 &rd,
                                            const orvane::compute::float2 &tor) noexcept {
    using orvane::compute::float4;
    constexpr float kNone = 1e20f;
    const float Ra2 = tor.x * tor.x, ra2 = tor.y * tor.y;
    const float m = ro.x * ro.x + ro.y * ro.y + ro.z * ro.z;
    const float n = ro.x * rd.x + ro.y * rd.y + ro.z * rd.z;
    const float k = ((m + Ra2) - ra2) / 2.0f;
    const float k3 = n;
    const float k2 = (n * n - Ra2 * (rd.x * rd.x + rd.y * rd.y)) + k;
    const float k1 = n * k - Ra2 * (rd.x * ro.x + rd.y * ro.y);
    const float k0 = k * k - Ra2 * (ro.x * ro.x + ro.y * ro.y);
    float c2 = k2 * 2.0f - (3.0f * k3) * k3;
    float c1 = k3 * (k3 * k3 - k2) + k1;
    float c0 = k3 * (k3 * (c2 + 2.0f * k2) - 8.0f * k1) + 4.0f * k0;
    c2 = c2 / 3.0f;
    c1 = c1 * 2.0f;
    c0 = c0 / 3.0f;
    const float Q = c2 * c2 + c0;
    const float R = ((c2 * c2) * c2 - (3.0f * c2) * c0) + c1 * c1;
    const float h = R * R - (Q * Q) * Q;
    const auto positive = [](float t) { return t > 0.0f ? t : kNone; };

    // Two real roots.
    float4 a;
    {
        const float sh = std::sqrt(h);
        const float v = std::copysign(1.0f, R + sh) * std::pow(std::abs(R + sh), 0.33333334f);
        const float u = std::copysign(1.0f, R - sh) * std::pow(std::abs(R - sh), 0.33333334f);
        const float sx = (v + u) + 4.0f * c2, sy = (v - u) * 1.7320508f;
        const float y = std::sqrt(0.5f * (std::sqrt(sx * sx + sy * sy) + sx));
        const float x = 0.5f * sy / y;
        const float rho = 2.0f * c1 / (x * x + y * y);
        a = float4{positive((x - rho) - k3), positive((-x - rho) - k3), kNone, kNone};
    }
    // Four real roots.
    float4 b;
    {
        const float sQ = std::sqrt(Q);
        const float w = sQ * std::cos(std::acos(-R / (sQ * Q)) / 3.0f);
        const float d2 = -(w + c2);
        const float d1 = std::sqrt(std::max(d2, 0.0f));
        const float d1s = d1 == 0.0f ? d1 + 1e-10f : d1;
        const float h1 = std::sqrt((w - 2.0f * c2) + c1 / d1s);
        const float h2 = std::sqrt((w - 2.0f * c2) - c1 / d1s);
        b = float4{positive((-d1 - h1) - k3), positive((-d1 + h1) - k3), positive((d1 - h2) - k3),
                   positive((d1 + h2) - k3)};
    }
    float4 r = h >= 0.0f ? a : b;
    // The closed form loses its accuracy for rays nearly perpendicular to
    // the axis (small c1) and, for rays that miss, can produce a large
    // positive value that is no root at all. Each candidate is refined by
    // Newton steps on the surface equation (in double precision) and kept
    // only when it then is a root.
    for (int i = 0; i < 4; ++i) {
        if (!(r[i] < 1e15f)) continue;
        const double t = TorusPolishRoot(ro, rd, tor, r[i]);
        r[i] = t > 0.0 ? static_cast<float>(t) : kNone;
    }
    // A fixed sorting network (no NaN reaches it: NaN candidates are 1e20).
    const float lo1 = std::min(r.x, r.y), hi1 = std::max(r.x, r.y);
    const float lo2 = std::min(r.z, r.w), hi2 = std::max(r.z, r.w);
    const float lo = std::min(lo1, lo2), m1 = std::max(lo1, lo2), m2 = std::min(hi1, hi2), hi = std::max(hi1, hi2);
    float4 s{lo, std::min(m1, m2), std::max(m1, m2), hi};
    for (int i = 0; i < 4; ++i)
        if (!(s[i] < 1e15f)) s[i] = -1.0f;
    return s;
}
