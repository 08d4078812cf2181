#include "Integrator/Internal/Kernels/Hit/CurveEvaluator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

using compute::float3;
using compute::float4;

void ExpectNear(const float3 &a, const float3 &b, float tolerance, const char *what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// The uniform B-spline starts at (p0 + 4 p1 + p2) / 6 with derivative
// (p2 - p0) / 2 and ends at (p1 + 4 p2 + p3) / 6 with (p3 - p1) / 2; its
// derivative matches a central difference of its positions everywhere.
TEST(CurveEvaluator, CubicBSplineEndsAndDerivative) {
    const CubicBSplineCurve c{{0, 0, 0, 0.1f}, {1, 2, 0, 0.2f}, {3, 1, 1, 0.3f}, {4, 4, 2, 0.6f}};
    const CurveEvaluator e = CurveEvaluator::create(c);
    const float4 start = e.position(0.0f), end = e.position(1.0f);
    const float4 expectedStart = (c.p0 + c.p1 * 4.0f + c.p2) / 6.0f;
    const float4 expectedEnd = (c.p1 + c.p2 * 4.0f + c.p3) / 6.0f;
    ExpectNear(start.xyz(), expectedStart.xyz(), 1e-6f, "start");
    EXPECT_NEAR(start.w, expectedStart.w, 1e-6f);
    ExpectNear(end.xyz(), expectedEnd.xyz(), 1e-6f, "end");
    ExpectNear(e.derivative(0.0f).xyz(), ((c.p2 - c.p0) * 0.5f).xyz(), 1e-6f, "start derivative");
    ExpectNear(e.derivative(1.0f).xyz(), ((c.p3 - c.p1) * 0.5f).xyz(), 1e-6f, "end derivative");
    for (const float u : {0.2f, 0.5f, 0.8f}) {
        const float d = 1e-3f;
        const float4 central = (e.position(u + d) - e.position(u - d)) / (2.0f * d);
        ExpectNear(e.derivative(u).xyz(), central.xyz(), 2e-3f, "central difference");
        EXPECT_NEAR(e.derivative(u).w, central.w, 2e-3f);
    }
}

// A Bezier segment is the cubic of Bernstein weights (1-u)^3, 3u(1-u)^2,
// 3u^2(1-u), u^3 of its points, radius included, and its derivative that
// cubic's.
TEST(CurveEvaluator, CubicBezierIsTheBernsteinCubic) {
    const CubicBezierCurve b{{0, 0, 0, 0.1f}, {1, 2, 0, 0.4f}, {3, 1, 1, 0.2f}, {4, 4, 2, 0.3f}};
    const CurveEvaluator e = CurveEvaluator::create(b);
    for (const float u : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
        const float s = 1.0f - u;
        const float4 expected = b.p0 * (s * s * s) + b.p1 * (3 * u * s * s) + b.p2 * (3 * u * u * s) + b.p3 * (u * u * u);
        const float4 slope = (b.p1 - b.p0) * (3 * s * s) + (b.p2 - b.p1) * (6 * u * s) + (b.p3 - b.p2) * (3 * u * u);
        ExpectNear(e.position(u).xyz(), expected.xyz(), 1e-5f, "position");
        EXPECT_NEAR(e.position(u).w, expected.w, 1e-5f);
        ExpectNear(e.derivative(u).xyz(), slope.xyz(), 1e-4f, "derivative");
    }
}

TEST(CurveEvaluator, EvaluationLiesOnTheTube) {
    // A linear segment along +y whose radius grows from 0.1 to 0.3.
    const CurveEvaluator e = CurveEvaluator::create(PiecewiseLinearCurve{{0, 0, 0, 0.1f}, {0, 2, 0, 0.3f}});
    const CurveEvaluation r = e.evaluate(0.5f, float3{0.3f, 1.05f, 0.4f});
    ExpectNear(r.tangent, float3{0, 1, 0}, 1e-6f, "tangent");
    ExpectNear(r.normal, float3{0.6f, 0, 0.8f}, 1e-6f, "normal across the fibre");
    ExpectNear(r.position, float3{0.12f, 1.0f, 0.16f}, 1e-6f, "centre + radius x normal");

    // A hit on the centre line still gets a unit normal across the fibre.
    const CurveEvaluation axis = e.evaluate(0.5f, float3{0, 1, 0});
    EXPECT_NEAR(compute::length(axis.normal), 1.0f, 1e-6f);
    EXPECT_NEAR(compute::dot(axis.normal, axis.tangent), 0.0f, 1e-6f);

    // A segment of coincident points has the +z tangent, not NaN.
    const CurveEvaluator point = CurveEvaluator::create(PiecewiseLinearCurve{{1, 1, 1, 0.1f}, {1, 1, 1, 0.1f}});
    const CurveEvaluation p = point.evaluate(0.3f, float3{2, 1, 1});
    ExpectNear(p.tangent, float3{0, 0, 1}, 0.0f, "fallback tangent");
    ExpectNear(p.normal, float3{1, 0, 0}, 1e-6f, "normal");
}

} // namespace
} // namespace orvane
