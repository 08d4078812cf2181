#pragma once
// Software intersection of a ray with one round Catmull-Rom curve segment: a
// tube of varying radius swept along the uniform Catmull-Rom segment given by
// four control points (xyz position, w radius; the segment runs from c1 at
// u = 0 to c2 at u = 1). The method is the sweep intersector for round
// curves of Embree:
//
// - the parameter range is halved recursively; each half is converted to a
//   Bezier sub-segment and bounded by an outer and an inner cylinder around
//   its chord and by two cap half-spaces at its ends;
// - ray intervals that survive at depth 3 (sub-segments of 1/16 of the
//   curve) are refined by Newton iteration on two conditions: the ray point
//   lies in the plane normal to the curve at u (f = 0), and its distance
//   from the axis equals the radius at u (g = 0).
//
// All work is bounded and in locals of the calling thread: a stack of three
// pending ranges, at most 30 sub-segment tests and 32 refinements of five
// iterations each. Every range and convergence test is written so that a NaN
// fails it, so degenerate input (a zero direction, a chord of zero length, a
// negative K under the square root) records no hit.

#include <orvane/compute/Math.h>

#include <array>
#include <cfloat>

namespace orvane {

// Four control points of one segment: xyz position, w radius.
using CurveControlPoints = std::array<compute::float4, 4>;

// One pending parameter range of the subdivision: [u0, u1] and the half of it
// (0 or 1) at which to resume.
struct CurveIntersectionStack {
    float u0 = 0.0f;
    float u1 = 0.0f;
    int i = 0;
};

namespace curve_constants {
inline constexpr float kErrorScale = 16.0f * FLT_EPSILON;
inline constexpr float kOuterGrowth = 1.0f + 2.0f * FLT_EPSILON;
inline constexpr float kInnerShrink = 1.0f - 2.0f * FLT_EPSILON;
inline constexpr float kCapParallel = 1e-18f;
inline constexpr int kStepsPerRange = 2;
inline constexpr float kStepSize = 0.5f;
inline constexpr int kDepthLimit = 3;
inline constexpr unsigned kNewtonIterations = 5u;
inline constexpr float kOneThird = 1.0f / 3.0f;
} // namespace curve_constants

// ---- Catmull-Rom basis (position and radius alike), s = 1 - u ----------------

template <typename T>
inline T catmull_rom_basis_eval(const std::array<T, 4> &c, float u) noexcept {
    const float s = 1.0f - u;
    const float b0 = -u * s * s;
    const float b1 = 2.0f + u * u * (3.0f * u - 5.0f);
    const float b2 = 2.0f + s * s * (3.0f * s - 5.0f);
    const float b3 = -s * u * u;
    return 0.5f * (c[0] * b0 + c[1] * b1 + c[2] * b2 + c[3] * b3);
}

template <typename T>
inline T catmull_rom_basis_derivative(const std::array<T, 4> &c, float u) noexcept {
    const float s = 1.0f - u;
    const float b0 = -s * s + 2.0f * s * u;
    const float b1 = 2.0f * u * (3.0f * u - 5.0f) + 3.0f * u * u;
    const float b2 = 2.0f * s * (3.0f * u + 2.0f) - 3.0f * s * s;
    const float b3 = -2.0f * s * u + u * u;
    return 0.5f * (c[0] * b0 + c[1] * b1 + c[2] * b2 + c[3] * b3);
}

template <typename T>
inline T catmull_rom_basis_derivative2(const std::array<T, 4> &c, float u) noexcept {
    return c[0] * (2.0f - 3.0f * u) + c[1] * (9.0f * u - 5.0f) + c[2] * (4.0f - 9.0f * u) + c[3] * (3.0f * u - 1.0f);
}

// ---- helpers -----------------------------------------------------------------

// Squared distance of a from the line through the origin along b.
inline float sqr_point_to_line_distance(compute::float3 a, compute::float3 b) noexcept {
    const compute::float3 c = compute::cross(a, b);
    return compute::dot(c, c) / compute::dot(b, b);
}

// Derivative of normalize(p) along dp.
inline compute::float3 dnormalize(compute::float3 p, compute::float3 dp) noexcept {
    const float pp = compute::dot(p, p);
    const float pdp = compute::dot(p, dp);
    return (pp * dp - pdp * p) * (1.0f / (pp * compute::sqrt(pp)));
}

// The infinite cylinder of the given radius around the line through start
// and end, against a ray from the origin along d. On a crossing, interval is
// the entry and exit distance, u0/u1 their parameters along the chord (0 at
// start, 1 at end, unclamped) and Ng0/Ng1 the unnormalized outward normals.
// A ray parallel to the axis gets the whole line as its interval and counts as
// a hit when it runs inside; u and Ng are then left untouched.
inline bool cylinder_intersect(compute::float3 start, compute::float3 end, float radius, compute::float3 d,
                               compute::float2 &interval, float &u0, compute::float3 &Ng0, float &u1,
                               compute::float3 &Ng1) noexcept {
    using namespace compute;
    const float3 chord = end - start;
    const float rl = 1.0f / length(chord);
    const float3 a = chord * rl;
    const float3 o = -start;
    const float dd = dot(d, d), od = dot(d, o), oo = dot(o, o);
    const float az = dot(a, d), oz = dot(a, o);
    const float A = dd - az * az;
    const float B = 2.0f * (od - az * oz);
    const float C = oo - oz * oz - radius * radius;
    const float D = B * B - 4.0f * A * C;
    if (!(D >= 0.0f)) {
        interval = float2{FLT_MAX, -FLT_MAX};
        return false;
    }
    if (abs(A) < curve_constants::kErrorScale * max(abs(dd), abs(az * az))) {
        interval = float2{-FLT_MAX, FLT_MAX};
        return C <= 0.0f;
    }
    const float q = sqrt(D);
    const float t0 = (-B - q) / (2.0f * A);
    const float t1 = (-B + q) / (2.0f * A);
    u0 = (t0 * az + oz) * rl;
    u1 = (t1 * az + oz) * rl;
    Ng0 = t0 * d - (u0 * chord + start);
    Ng1 = t1 * d - (u1 * chord + start);
    interval = float2{t0, t1};
    return true;
}

// The interval of the ray from the origin along d inside the half-space
// dot(x - P, N) >= 0. A ray parallel to the plane is never limited by it.
inline compute::float2 half_plane_intersect(compute::float3 P, compute::float3 N, compute::float3 d) noexcept {
    const float on = compute::dot(-P, N);
    const float dn = compute::dot(d, N);
    const bool parallel = compute::abs(dn) < curve_constants::kCapParallel;
    const float t = -on / dn;
    const float lower = (parallel || dn < 0.0f) ? -FLT_MAX : t;
    const float upper = (parallel || dn > 0.0f) ? FLT_MAX : t;
    return {lower, upper};
}

// ---- Newton refinement ---------------------------------------------------------

// Refines a candidate from curve parameter u and local ray distance t (in the
// frame of curve_intersect_recursive, whose ray runs through the origin; dt
// converts back to the ray's own parameter). A converged step whose distance
// lies in [t_min, t_max], whose u lies in [0, 1] and which is front-facing
// (unless back faces are accepted) lowers t_max and writes the hit. Later
// iterations go on refining from the same local frame and may record again
// against the lowered t_max.
inline bool curve_intersect_iterative(compute::float3 d, float t_min, float &t_max, float dt,
                                      const CurveControlPoints &cp, float u, float t, bool accept_back_faces,
                                      float &t_hit, compute::float2 &uv_hit) noexcept {
    using namespace compute;
    constexpr float eps = curve_constants::kErrorScale;
    const float length_d = length(d);
    float4 box_min = cp[0], box_max = cp[0];
    for (int k = 1; k < 4; ++k) {
        box_min = min(box_min, cp[k]);
        box_max = max(box_max, cp[k]);
    }
    const float4 box_abs = max(abs(box_min), abs(box_max));
    const float P_err = eps * max(max(box_abs.x, box_abs.y), max(box_abs.z, box_abs.w));
    const float radius_max = box_max.w;
    bool found = false;
    for (unsigned iteration = 0u; iteration < curve_constants::kNewtonIterations; ++iteration) {
        const float3 Q = d * t;
        const float Q_err = eps * length_d * t;
        const float4 value = catmull_rom_basis_eval(cp, u);
        const float4 deriv = catmull_rom_basis_derivative(cp, u);
        const float4 deriv2 = catmull_rom_basis_derivative2(cp, u);
        const float3 P = value.xyz();
        const float radius = value.w;
        const float3 dPdu = deriv.xyz();
        const float dradiusdu = deriv.w;
        const float3 ddPdu = deriv2.xyz();

        const float3 R = Q - P;
        const float lenR = length(R);
        const float R_err = max(Q_err, P_err);
        const float3 dRdu = -dPdu;
        const float3 dRdt = d;

        const float3 T = normalize(dPdu);
        const float3 dTdu = dnormalize(dPdu, ddPdu);
        const float cos_err = P_err / length(dPdu);

        const float f = dot(R, T);
        const float f_err = lenR * P_err + R_err + cos_err * (1.0f + lenR);
        const float dfdu = dot(dRdu, T) + dot(R, dTdu);
        const float dfdt = dot(dRdt, T);

        const float K = dot(R, R) - f * f;
        const float dKdu = dot(R, dRdu) - f * dfdu;
        const float dKdt = dot(R, dRdt) - f * dfdt;
        const float rsqrtK = 1.0f / sqrt(K);

        const float g = sqrt(K) - radius;
        const float g_err = R_err + f_err + eps * radius_max;
        const float dgdu = dKdu * rsqrtK - dradiusdu;
        const float dgdt = dKdt * rsqrtK;

        const float invdet = 1.0f / (dfdu * dgdt - dgdu * dfdt);
        u -= (dgdt * f - dfdt * g) * invdet;
        t -= (-dgdu * f + dfdu * g) * invdet;

        if (abs(f) < f_err && abs(g) < g_err) {
            const float t_ray = t + dt;
            if (!(t_min <= t_ray && t_ray <= t_max)) break;
            if (!(u >= 0.0f && u <= 1.0f)) break;
            const float3 Rn = normalize(Q - P);
            const float3 U = dradiusdu * Rn + dPdu;
            const float3 V = cross(dPdu, Rn);
            const float3 Ng = cross(V, U);
            if (!accept_back_faces && dot(d, Ng) > 0.0f) break;
            t_max = t_ray;
            t_hit = t_ray;
            uv_hit = float2{u, u};
            found = true;
        }
    }
    return found;
}

// ---- subdivision -----------------------------------------------------------------

namespace curve_detail {
// The leaf step of one candidate interval: below the depth limit it asks the
// search to descend; at the limit it refines from copies of the start values,
// so the search's own u, interval, t_min and dt keep theirs.
inline void curve_leaf_step(int depth, bool &found, bool &recurse, compute::float3 d, float t_min, float &t_max,
                            float dt, const CurveControlPoints &cp, float u, float t0, float &t_hit,
                            compute::float2 &uv_hit) noexcept {
    if (depth >= curve_constants::kDepthLimit) {
        const bool hit = curve_intersect_iterative(d, t_min, t_max, dt, cp, u, t0, false, t_hit, uv_hit);
        found = found | hit;
    } else {
        recurse = true;
    }
}
} // namespace curve_detail

// The subdivision driver. Every recorded hit lowers t_max, so the nearest
// front-facing crossing wins; on false t_hit and uv_hit are left untouched.
inline bool curve_intersect_recursive(compute::float3 p, compute::float3 d, float t_min, float &t_max,
                                      CurveControlPoints cp, float &t_hit, compute::float2 &uv_hit) noexcept {
    using namespace compute;
    using namespace curve_constants;
    // Recentre on the point of the ray nearest the curve's centre, so that the
    // bounds are computed with small coordinates; local t' = t - dt.
    const float3 centre = 0.25f * (cp[0].xyz() + cp[1].xyz() + cp[2].xyz() + cp[3].xyz());
    const float dt = dot(centre - p, d) / dot(d, d);
    const float3 ref = p + d * dt;
    for (float4 &c : cp) c = c - float4{ref, 0.0f};

    float u0 = 0.0f, u1 = 1.0f;
    int i = 0;
    int depth = 0;
    bool found = false;
    CurveIntersectionStack stack[kDepthLimit]{};
    for (;;) {
        while (i < kStepsPerRange) {
            const float step = static_cast<float>(i) * kStepSize;
            const float dscale = (u1 - u0) * kOneThird * kStepSize;
            const float vu0 = lerp(u0, u1, step);
            const float vu1 = lerp(u0, u1, step + kStepSize);

            const float4 P0 = catmull_rom_basis_eval(cp, vu0);
            const float4 dP0 = dscale * catmull_rom_basis_derivative(cp, vu0);
            const float4 P3 = catmull_rom_basis_eval(cp, vu1);
            const float4 dP3 = dscale * catmull_rom_basis_derivative(cp, vu1);
            const float4 P1 = P0 + dP0;
            const float4 P2 = P3 - dP3;

            const float rr1 = sqr_point_to_line_distance(dP0.xyz(), (P3 - P0).xyz());
            const float rr2 = sqr_point_to_line_distance(dP3.xyz(), (P3 - P0).xyz());
            const float m = sqrt(max(rr1, rr2));
            const float r_outer = kOuterGrowth * (max(max(P0.w, P1.w), max(P2.w, P3.w)) + m);
            const float r_inner = max(0.0f, kInnerShrink * (min(min(P0.w, P1.w), min(P2.w, P3.w)) - m));

            float2 outer;
            float outer_u0 = 0.0f, outer_u1 = 0.0f;
            float3 Ng0{0.0f}, Ng1{0.0f};
            if (!cylinder_intersect(P0.xyz(), P3.xyz(), r_outer, d, outer, outer_u0, Ng0, outer_u1, Ng1)) {
                i += 1;
                continue;
            }
            float2 tp{t_min - dt, t_max - dt};
            tp = float2{max(tp.x, outer.x), min(tp.y, outer.y)};
            const float2 h0 = half_plane_intersect(P0.xyz(), dP0.xyz(), d);
            tp = float2{max(tp.x, h0.x), min(tp.y, h0.y)};
            const float2 h1 = half_plane_intersect(P3.xyz(), -dP3.xyz(), d);
            tp = float2{max(tp.x, h1.x), min(tp.y, h1.y)};
            if (!(tp.x <= tp.y)) {
                i += 1;
                continue;
            }

            // Start parameters of the refinement: the outer cylinder's chord
            // parameters mapped into the half [vu0, vu1] being tested (a
            // mapping by a third of the range instead would start Newton
            // outside that half and lose some hits).
            const float start_u0 = lerp(vu0, vu1, clamp(outer_u0, 0.0f, 1.0f));
            const float start_u1 = lerp(vu0, vu1, clamp(outer_u1, 0.0f, 1.0f));

            float2 inner;
            float inner_u0 = 0.0f, inner_u1 = 0.0f;
            float3 iNg0{0.0f}, iNg1{0.0f};
            (void)cylinder_intersect(P0.xyz(), P3.xyz(), r_inner, d, inner, inner_u0, iNg0, inner_u1, iNg1);
            const float2 tp0{tp.x, min(tp.y, inner.x)};
            const float2 tp1{max(tp.x, inner.y), tp.y};
            const bool valid0 = tp0.x <= tp0.y;
            const bool valid1 = tp1.x <= tp1.y;
            if (!valid0 && !valid1) {
                i += 1;
                continue;
            }

            bool recurse = false;
            if (valid0)
                curve_detail::curve_leaf_step(depth, found, recurse, d, t_min, t_max, dt, cp, start_u0, tp0.x,
                                              t_hit, uv_hit);
            if (valid1 && t_min <= tp1.x + dt && tp1.x + dt <= t_max)
                curve_detail::curve_leaf_step(depth, found, recurse, d, t_min, t_max, dt, cp, start_u1, tp1.y,
                                              t_hit, uv_hit);
            if (recurse) {
                stack[depth] = CurveIntersectionStack{u0, u1, i + 1};
                depth += 1;
                u0 = vu0;
                u1 = vu1;
                i = -1;
            }
            i += 1;
        }
        if (depth > 0) {
            depth -= 1;
            u0 = stack[depth].u0;
            u1 = stack[depth].u1;
            i = stack[depth].i;
        } else {
            return found;
        }
    }
}

// Nearest hit of the ray origin + t * direction, t in [t_min, t_max], on the
// segment. On true, t_hit is the distance and both components of uv_hit hold
// the curve parameter u of the hit; on false they are left untouched. The
// caller's t_max and control points are never changed.
inline bool curve_intersect(const CurveControlPoints &cp, compute::float3 origin, compute::float3 direction,
                            float t_min, float t_max, float &t_hit, compute::float2 &uv_hit) noexcept {
    float t_max_local = t_max;
    return curve_intersect_recursive(origin, direction, t_min, t_max_local, cp, t_hit, uv_hit);
}

} // namespace orvane
