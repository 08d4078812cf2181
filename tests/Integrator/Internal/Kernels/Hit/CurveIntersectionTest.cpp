// The software round Catmull-Rom intersector against the kernel layer's own
// (Embree) curve primitives on random curves and rays, worked cases on a
// straight tube, and the Newton refinement on its own.

#include "Integrator/Internal/Kernels/Hit/CurveIntersection.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/Compute.h>
#include <orvane/compute/Curve.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace orvane {
namespace {

using namespace compute;

// A straight tube along x: equally spaced collinear control points make the
// Catmull-Rom segment the line from x = -1 (u = 0) to x = 1 (u = 1) with
// uniform speed.
constexpr float kRadius = 0.1f;
const CurveControlPoints kStraight = {float4{-3, 0, 0, kRadius}, float4{-1, 0, 0, kRadius}, float4{1, 0, 0, kRadius},
                                      float4{3, 0, 0, kRadius}};

TEST(CurveIntersectionTest, BasisInterpolatesTheMiddlePointsWithTheirDerivatives) {
    const CurveControlPoints c = {float4{0, 0, 0, 1}, float4{1, 2, 0, 2}, float4{3, 1, 1, 3}, float4{4, 5, 2, 4}};
    const float4 at0 = catmull_rom_basis_eval(c, 0.0f), at1 = catmull_rom_basis_eval(c, 1.0f);
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ((&at0.x)[k], (&c[1].x)[k]);
        EXPECT_FLOAT_EQ((&at1.x)[k], (&c[2].x)[k]);
    }
    // Catmull-Rom tangents: (c2 - c0) / 2 at u = 0, (c3 - c1) / 2 at u = 1;
    // the derivatives against central differences in between.
    const float4 d0 = catmull_rom_basis_derivative(c, 0.0f), d1 = catmull_rom_basis_derivative(c, 1.0f);
    EXPECT_NEAR(d0.x, 1.5f, 1e-6f);
    EXPECT_NEAR(d0.y, 0.5f, 1e-6f);
    EXPECT_NEAR(d1.y, 1.5f, 1e-6f);
    constexpr float h = 1e-3f;
    for (float u : {0.2f, 0.5f, 0.8f}) {
        const float4 fd = (catmull_rom_basis_eval(c, u + h) - catmull_rom_basis_eval(c, u - h)) * (0.5f / h);
        const float4 sd = (catmull_rom_basis_derivative(c, u + h) - catmull_rom_basis_derivative(c, u - h)) *
                          (0.5f / h);
        const float4 d = catmull_rom_basis_derivative(c, u), d2 = catmull_rom_basis_derivative2(c, u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR((&d.x)[k], (&fd.x)[k], 2e-3f) << u;
            EXPECT_NEAR((&d2.x)[k], (&sd.x)[k], 2e-3f) << u;
        }
    }
}

// Newton refinement from a start near the hit, in the frame of a ray through
// the origin (dt shifts the reported distance).
TEST(CurveIntersectionTest, NewtonStepConvergesToTheFrontCrossingOnly) {
    const float3 down{0.0f, 0.0f, -1.0f};
    // Control points relative to a ray origin at (0.5, 0, 5): the tube's top
    // surface is at distance 5 - r, its bottom at 5 + r; x = 0.5 is u = 0.75.
    CurveControlPoints cp = kStraight;
    for (float4 &c : cp) c = c - float4{0.5f, 0.0f, 5.0f, 0.0f};
    struct Case {
        const char *name;
        float u, t, dt, t_min, t_max;
        bool back;
        bool hit;
        float expect_t;
    };
    const Case cases[] = {
        {"front from near", 0.7f, 4.8f, 0.0f, 0.0f, 100.0f, false, true, 5.0f - kRadius},
        {"front shifted by dt", 0.72f, 4.85f, 2.0f, 0.0f, 100.0f, false, true, 7.0f - kRadius},
        {"back face rejected", 0.78f, 5.2f, 0.0f, 0.0f, 100.0f, false, false, 0.0f},
        {"back face accepted", 0.78f, 5.2f, 0.0f, 0.0f, 100.0f, true, true, 5.0f + kRadius},
        {"beyond t_max", 0.7f, 4.8f, 0.0f, 0.0f, 4.0f, false, false, 0.0f},
        {"before t_min", 0.7f, 4.8f, 0.0f, 4.95f, 100.0f, false, false, 0.0f},
    };
    for (const Case &c : cases) {
        float t_max = c.t_max, t_hit = -1.0f;
        float2 uv{-1.0f, -1.0f};
        const bool hit = curve_intersect_iterative(down, c.t_min, t_max, c.dt, cp, c.u, c.t, c.back, t_hit, uv);
        ASSERT_EQ(hit, c.hit) << c.name;
        if (c.hit) {
            EXPECT_NEAR(t_hit, c.expect_t, 1e-4f) << c.name;
            EXPECT_EQ(t_max, t_hit) << c.name;
            EXPECT_NEAR(uv.x, 0.75f, 1e-4f) << c.name;
            EXPECT_EQ(uv.x, uv.y) << c.name;
        } else {
            EXPECT_EQ(t_max, c.t_max) << c.name;
            EXPECT_EQ(t_hit, -1.0f) << c.name;
            EXPECT_EQ(uv.x, -1.0f) << c.name;
        }
    }
    // A crossing past the segment's end (u > 1) is not a hit of this segment.
    CurveControlPoints past = kStraight;
    for (float4 &c : past) c = c - float4{1.5f, 0.0f, 5.0f, 0.0f};
    float t_max = 100.0f, t_hit = -1.0f;
    float2 uv{-1.0f};
    EXPECT_FALSE(curve_intersect_iterative(down, 0.0f, t_max, 0.0f, past, 0.98f, 4.8f, false, t_hit, uv));
    EXPECT_EQ(t_hit, -1.0f);
}

TEST(CurveIntersectionTest, StraightTubeWorkedCases) {
    struct Case {
        const char *name;
        float3 origin, direction;
        float t_min, t_max;
        bool hit;
        float t, u;
    };
    const Case cases[] = {
        {"from above at the middle", {0, 0, 5}, {0, 0, -1}, 0, 1e30f, true, 5 - kRadius, 0.5f},
        {"unnormalised direction", {-0.5f, 0, 5}, {0, 0, -2}, 0, 1e30f, true, (5 - kRadius) / 2, 0.25f},
        {"slanted", {-4, 0, 4.5f}, {1, 0, -1}, 0, 1e30f, true, 4.5f - kRadius, 0.7f},
        {"beside the tube", {0, 0.2f, 5}, {0, 0, -1}, 0, 1e30f, false, 0, 0},
        {"past the end", {1.2f, 0, 5}, {0, 0, -1}, 0, 1e30f, false, 0, 0},
        {"hit beyond t_max", {0, 0, 5}, {0, 0, -1}, 0, 4.5f, false, 0, 0},
        {"front face before t_min", {0, 0, 5}, {0, 0, -1}, 4.95f, 1e30f, false, 0, 0},
        {"starting inside", {0, 0, 0.05f}, {0, 0, -1}, 0, 1e30f, false, 0, 0},
        {"along the axis through an open end", {-5, 0, 0}, {1, 0, 0}, 0, 1e30f, false, 0, 0},
        {"zero direction", {0, 0, 5}, {0, 0, 0}, 0, 1e30f, false, 0, 0},
    };
    for (const Case &c : cases) {
        const float t_max = c.t_max;
        float t = -7.0f;
        float2 uv{-7.0f};
        const bool hit = curve_intersect(kStraight, c.origin, c.direction, c.t_min, t_max, t, uv);
        ASSERT_EQ(hit, c.hit) << c.name;
        EXPECT_EQ(t_max, c.t_max) << c.name;
        if (c.hit) {
            EXPECT_NEAR(t, c.t, 1e-4f) << c.name;
            EXPECT_NEAR(uv.x, c.u, 1e-4f) << c.name;
            EXPECT_EQ(uv.x, uv.y) << c.name;
        } else {
            EXPECT_EQ(t, -7.0f) << c.name;
            EXPECT_EQ(uv.x, -7.0f) << c.name;
        }
    }
}

TEST(CurveIntersectionTest, NearerOfTwoCrossingsOfABentCurve) {
    // A U-shaped segment in the x-z plane: a ray along x at z = 0.5 crosses
    // both arms; the first arm it meets wins.
    const CurveControlPoints u = {float4{-1, 0, 3, 0.1f}, float4{-1, 0, 0, 0.1f}, float4{1, 0, 0, 0.1f},
                                  float4{1, 0, 3, 0.1f}};
    const float3 at = catmull_rom_basis_eval(u, 0.1f).xyz();
    for (float sign : {1.0f, -1.0f}) {
        const float3 origin{-5.0f * sign, 0.0f, at.z};
        float t = 0.0f;
        float2 uv{0.0f};
        ASSERT_TRUE(curve_intersect(u, origin, float3{sign, 0, 0}, 0.0f, 100.0f, t, uv)) << sign;
        const float3 p = origin + float3{sign, 0, 0} * t;
        EXPECT_LT(p.x * sign, 0.0f) << "the nearer arm, " << sign;
        EXPECT_NEAR(sign > 0 ? uv.x : 1.0f - uv.x, 0.1f, 0.06f) << sign;
    }
}

// Against the kernel layer's curve primitives: random round Catmull-Rom
// segments, rays from afar aimed near the tube. The kernel layer also reports
// a ray's first crossing when the ray leaves the open tube there (it entered
// through an end); this intersector accepts only front faces. So: every
// front-facing first hit is found at the same distance and u, no hit is
// invented where the kernel layer sees none, and a back-facing first crossing
// is never reported (at most a later front-facing one).
TEST(CurveIntersectionTest, AgreesWithTheKernelLayerOnRandomCurves) {
    Device device = Context{"."}.create_device("cpu");
    Stream stream = device.create_stream();
    std::mt19937 rng{1234u};
    std::uniform_real_distribution<float> unit{0.0f, 1.0f};
    auto sym = [&] { return 2.0f * unit(rng) - 1.0f; };
    constexpr int kCurves = 24, kRays = 400;
    int front = 0, back = 0, misses = 0;
    for (int k = 0; k < kCurves; ++k) {
        CurveControlPoints cp;
        for (int j = 0; j < 4; ++j)
            cp[j] = float4{1.5f * (j - 1.5f) + 0.6f * sym(), 1.2f * sym(), 1.2f * sym(), 0.06f + 0.08f * unit(rng)};
        Buffer<float4> points = device.create_buffer<float4>(4);
        Buffer<uint> segments = device.create_buffer<uint>(1);
        const uint first[1] = {0u};
        stream << points.copy_from(cp.data()) << segments.copy_from(first);
        Curve curve = device.create_curve(CurveBasis::CATMULL_ROM, points.view(), segments.view());
        Accel accel = device.create_accel();
        stream << curve.build();
        accel.emplace_back(curve);
        stream << accel.build() << synchronize();
        AccelTraceOptions options;
        options.curve_bases.mark(CurveBasis::CATMULL_ROM);
        for (int r = 0; r < kRays; ++r) {
            const float4 target = catmull_rom_basis_eval(cp, unit(rng));
            const float3 aim = target.xyz() + float3{sym(), sym(), sym()} * (2.0f * target.w);
            float3 dir = normalize(float3{sym(), sym(), sym()});
            const float3 origin = aim - dir * (8.0f + 4.0f * unit(rng));
            const float scale = 0.5f + 2.0f * unit(rng); // direction need not be of unit length
            dir = dir * scale;
            const CommittedHit ref = accel.trace_closest(make_ray(origin, dir), options);
            float t = -1.0f;
            float2 uv{-1.0f};
            const bool hit = curve_intersect(cp, origin, dir, 0.0f, std::numeric_limits<float>::max(), t, uv);
            if (ref.miss()) {
                ++misses;
                EXPECT_FALSE(hit) << "curve " << k << " ray " << r;
                continue;
            }
            // Outward normal of the swept surface at the reference hit.
            const float3 p = origin + dir * ref.committed_ray_t;
            const float4 P = catmull_rom_basis_eval(cp, ref.bary.x);
            const float4 dP = catmull_rom_basis_derivative(cp, ref.bary.x);
            const float3 Ng = dot(dP.xyz(), dP.xyz()) * normalize(p - P.xyz()) - dP.w * dP.xyz();
            if (dot(Ng, dir) > 0.0f) {
                ++back;
                if (hit) {
                    EXPECT_GT(t, ref.committed_ray_t) << "curve " << k << " ray " << r;
                }
                continue;
            }
            ++front;
            ASSERT_TRUE(hit) << "curve " << k << " ray " << r;
            EXPECT_NEAR(t * scale, ref.committed_ray_t * scale, 1e-3f) << "curve " << k << " ray " << r;
            EXPECT_NEAR(uv.x, ref.bary.x, 1e-3f) << "curve " << k << " ray " << r;
        }
    }
    // The batch exercises all three kinds.
    EXPECT_GT(front, kCurves * kRays / 4);
    EXPECT_GT(back, 50);
    EXPECT_GT(misses, kCurves * kRays / 4);
}

} // namespace
} // namespace orvane
