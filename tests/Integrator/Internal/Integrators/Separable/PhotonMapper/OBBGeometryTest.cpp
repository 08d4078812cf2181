// The box and triangle helpers of the box-guided emission, as one table per
// helper: slab hits and misses (ahead, behind, from inside, parallel
// outside), a projection, areas, containment on vertices, edges and
// outside, and the corners the triangle sampler maps the square's corners
// to, plus the uniformity of its points.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/OBBGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;

void ExpectNear3(const float3 &a, const float3 &b, float tolerance) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tolerance) << "component " << k;
}

TEST(OBBGeometry, SlabTest) {
    const float3 lo{-1.0f}, hi{1.0f};
    const struct {
        const char *name;
        float3 o, d;
        bool hit;
        float t; // NaN: only the sign is checked (negative)
    } cases[] = {
        {"ahead", float3{0.0f, 0.0f, -5.0f}, float3{0.0f, 0.0f, 1.0f}, true, 4.0f},
        {"behind", float3{0.0f, 0.0f, 5.0f}, float3{0.0f, 0.0f, 1.0f}, false, -6.0f},
        {"from inside", float3{0.2f, -0.3f, 0.1f}, float3{0.0f, 0.6f, 0.8f}, true, NAN},
        {"parallel outside", float3{2.0f, 0.0f, -5.0f}, float3{0.0f, 0.0f, 1.0f}, false, 4.0f},
        {"oblique", float3{-3.0f, -3.0f, 0.0f}, compute::normalize(float3{1.0f, 1.0f, 0.0f}), true,
         2.0f * std::sqrt(2.0f)},
        {"oblique miss", float3{-3.0f, 0.0f, 0.0f}, compute::normalize(float3{1.0f, 2.0f, 0.0f}), false, NAN},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        float t = 123.0f;
        EXPECT_EQ(rbIntersection(lo, hi, c.o, c.d, t), c.hit);
        if (std::isnan(c.t)) {
            if (c.hit) {
                EXPECT_LT(t, 0.0f);
            }
        } else {
            EXPECT_NEAR(t, c.t, 1e-5f);
        }
    }
}

TEST(OBBGeometry, ProjectionAndArea) {
    ExpectNear3(ProjectPointOntoPlane(float3{1.0f, 2.0f, 3.0f}, float3{0.0f}, float3{0.0f, 0.0f, 1.0f}),
                float3{1.0f, 2.0f, 0.0f}, 1e-6f);
    const float3 n = compute::normalize(float3{1.0f, 1.0f, 1.0f});
    const float3 q = ProjectPointOntoPlane(float3{3.0f, -1.0f, 2.0f}, float3{1.0f, 0.0f, 0.0f}, n);
    EXPECT_NEAR(compute::dot(q - float3{1.0f, 0.0f, 0.0f}, n), 0.0f, 1e-5f) << "on the plane";
    EXPECT_NEAR(compute::length(compute::cross(float3{3.0f, -1.0f, 2.0f} - q, n)), 0.0f, 1e-5f) << "along n";

    const struct {
        float3 a, b, c;
        float area;
    } areas[] = {
        {float3{0.0f}, float3{1.0f, 0.0f, 0.0f}, float3{0.0f, 1.0f, 0.0f}, 0.5f},
        {float3{1.0f, 1.0f, 1.0f}, float3{3.0f, 1.0f, 1.0f}, float3{1.0f, 1.0f, 4.0f}, 3.0f},
        {float3{0.0f}, float3{1.0f}, float3{2.0f}, 0.0f},
    };
    for (const auto &c : areas) EXPECT_NEAR(TriangleArea(c.a, c.b, c.c), c.area, 1e-6f);
}

TEST(OBBGeometry, PointInTriangle) {
    const float3 a{0.0f}, b{1.0f, 0.0f, 0.0f}, c{0.0f, 1.0f, 0.0f};
    const struct {
        const char *name;
        float3 p;
        bool inside;
    } cases[] = {
        {"vertex", a, true},           {"other vertex", c, true},
        {"edge", float3{0.5f, 0.0f, 0.0f}, true}, {"hypotenuse", float3{0.5f, 0.5f, 0.0f}, true},
        {"interior", float3{0.2f, 0.3f, 0.0f}, true}, {"outside", float3{1.0f, 1.0f, 0.0f}, false},
        {"beyond an edge", float3{-0.1f, 0.5f, 0.0f}, false},
        {"above the plane", float3{0.2f, 0.3f, 5.0f}, true},
    };
    for (const auto &t : cases) EXPECT_EQ(IsPointInTriangle(t.p, a, b, c), t.inside) << t.name;
    EXPECT_FALSE(IsPointInTriangle(float3{0.0f}, float3{0.0f}, float3{1.0f}, float3{2.0f})) << "degenerate";
}

TEST(OBBGeometry, TriangleSamplesAreUniform) {
    const float3 a{0.0f, 0.0f, 1.0f}, b{2.0f, 0.0f, 1.0f}, c{0.0f, 1.0f, 1.0f};
    for (float y : {0.0f, 0.4f, 0.99f}) ExpectNear3(SamplePointInTriangle(a, b, c, float2{0.0f, y}), a, 1e-6f);
    ExpectNear3(SamplePointInTriangle(a, b, c, float2{1.0f, 0.0f}), c, 1e-6f);
    ExpectNear3(SamplePointInTriangle(a, b, c, float2{1.0f, 1.0f}), b, 1e-6f);
    // Uniform: the mean is the centroid, every point is inside, and the
    // share in the sub-triangle toward a (a quarter of the area) is 1/4.
    std::mt19937 rng{3u};
    std::uniform_real_distribution<float> u{0.0f, 1.0f};
    constexpr int n = 100000;
    float3 mean{0.0f};
    int corner = 0;
    for (int i = 0; i < n; ++i) {
        const float3 p = SamplePointInTriangle(a, b, c, float2{u(rng), u(rng)});
        ASSERT_TRUE(IsPointInTriangle(p, a, b, c));
        mean = mean + p / static_cast<float>(n);
        corner += IsPointInTriangle(p, a, (a + b) * 0.5f, (a + c) * 0.5f) ? 1 : 0;
    }
    ExpectNear3(mean, (a + b + c) / 3.0f, 0.01f);
    // Binomial standard error of the share: sqrt(3/16 / n) = 0.0014.
    EXPECT_NEAR(static_cast<double>(corner) / n, 0.25, 0.007);
}

} // namespace
} // namespace orvane
