#pragma once
// Local geometry of a hit on a round curve segment: the centre line and
// radius of the segment at a parameter u, and from them the tube's surface
// point, normal and unit tangent at a hit point.
//
// Control points are float4 (xyz position, w radius), as the curve
// primitives take them. Three segment kinds:
// - PiecewiseLinearCurve: c(u) = (1 - u) p0 + u p1;
// - CubicBSplineCurve: the uniform cubic B-spline of four points,
//   c(u) = ((1-u)^3 p0 + (3u^3 - 6u^2 + 4) p1 + (-3u^3 + 3u^2 + 3u + 1) p2 + u^3 p3) / 6;
// - CubicBezierCurve: the cubic Bezier segment of four points, evaluated as
//   the B-spline segment of the same cubic (q0 = 6 b0 - 7 b1 + 2 b2,
//   q1 = 2 b1 - b2, q2 = 2 b2 - b1, q3 = 2 b1 - 7 b2 + 6 b3).
//
// evaluate(u, hit): tangent = the unit derivative of the centre line at u;
// normal = the unit part of (hit - centre) perpendicular to the tangent (the
// tube's outward normal at that cross-section; the slope of the radius along
// the fibre is neglected, as hair radii change slowly); position = centre +
// radius x normal, the hit projected onto the tube at that cross-section.
// Degenerate input is repaired rather than passed on as NaN: a zero
// derivative takes the chord of the segment (then +z), a hit on the centre
// line takes a direction perpendicular to the tangent.

#include <orvane/compute/Math.h>

namespace orvane {

struct PiecewiseLinearCurve {
    compute::float4 p0, p1;
};

struct CubicBSplineCurve {
    compute::float4 p0, p1, p2, p3;
};

struct CubicBezierCurve {
    compute::float4 p0, p1, p2, p3;
};

// The segments of a curve set: how many control points one reads and how.
enum class CurveSegmentKind : uint8_t { Linear, BSpline, Bezier };
inline constexpr unsigned SegmentPointCount(CurveSegmentKind kind) noexcept {
    return kind == CurveSegmentKind::Linear ? 2u : 4u;
}

struct CurveEvaluation {
    compute::float3 position;
    compute::float3 normal;
    compute::float3 tangent;
};

class CurveEvaluator {
public:
    static CurveEvaluator create(const PiecewiseLinearCurve &c) noexcept {
        CurveEvaluator e;
        e.points[0] = c.p0;
        e.points[1] = c.p1;
        e.cubic = false;
        return e;
    }
    static CurveEvaluator create(const CubicBezierCurve &b) noexcept {
        return create(CubicBSplineCurve{b.p0 * 6.0f - b.p1 * 7.0f + b.p2 * 2.0f, b.p1 * 2.0f - b.p2,
                                        b.p2 * 2.0f - b.p1, b.p1 * 2.0f - b.p2 * 7.0f + b.p3 * 6.0f});
    }
    // The segment of that kind through c[0] to c[SegmentPointCount - 1].
    static CurveEvaluator create(CurveSegmentKind kind, const compute::float4 *c) noexcept {
        switch (kind) {
        case CurveSegmentKind::Linear: return create(PiecewiseLinearCurve{c[0], c[1]});
        case CurveSegmentKind::Bezier: return create(CubicBezierCurve{c[0], c[1], c[2], c[3]});
        case CurveSegmentKind::BSpline: break;
        }
        return create(CubicBSplineCurve{c[0], c[1], c[2], c[3]});
    }
    static CurveEvaluator create(const CubicBSplineCurve &c) noexcept {
        CurveEvaluator e;
        e.points[0] = c.p0;
        e.points[1] = c.p1;
        e.points[2] = c.p2;
        e.points[3] = c.p3;
        e.cubic = true;
        return e;
    }

    // Centre (xyz) and radius (w) at u.
    compute::float4 position(float u) const noexcept {
        if (!cubic) return points[0] * (1.0f - u) + points[1] * u;
        const float s = 1.0f - u, u2 = u * u, u3 = u2 * u;
        return (points[0] * (s * s * s) + points[1] * (3.0f * u3 - 6.0f * u2 + 4.0f) +
                points[2] * (-3.0f * u3 + 3.0f * u2 + 3.0f * u + 1.0f) + points[3] * u3) *
               (1.0f / 6.0f);
    }

    // Derivative of centre and radius with respect to u.
    compute::float4 derivative(float u) const noexcept {
        if (!cubic) return points[1] - points[0];
        const float s = 1.0f - u, u2 = u * u;
        return (points[0] * (-s * s) + points[1] * (3.0f * u2 - 4.0f * u) +
                points[2] * (-3.0f * u2 + 2.0f * u + 1.0f) + points[3] * u2) *
               0.5f;
    }

    CurveEvaluation evaluate(float u, const compute::float3 &hit) const noexcept {
        using namespace compute;
        const float4 c = position(u);
        const float3 centre = c.xyz();
        float3 t = derivative(u).xyz();
        if (!(dot(t, t) > 1e-30f)) t = points[cubic ? 3 : 1].xyz() - points[0].xyz();
        if (!(dot(t, t) > 1e-30f)) t = float3{0.0f, 0.0f, 1.0f};
        t = normalize(t);
        const float3 v = hit - centre;
        float3 n = v - t * dot(v, t);
        if (!(dot(n, n) > 1e-30f)) {
            // Any direction across the fibre.
            n = std::abs(t.x) > std::abs(t.z) ? float3{-t.y, t.x, 0.0f} : float3{0.0f, -t.z, t.y};
        }
        n = normalize(n);
        return CurveEvaluation{centre + n * c.w, n, t};
    }

private:
    compute::float4 points[4]{};
    bool cubic = false;
};

} // namespace orvane
