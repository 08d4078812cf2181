// Sampling and evaluation of the light shapes: for every shape the density a
// sample reports equals the density its evaluation gives the same direction,
// the evaluated density integrates to 1 over the directions that reach the
// light, and the worked values of the shapes hold.

#include "Integrator/Internal/LightSampler/Lights/LightShapes.h"
#include "Internal/Utility/SamplingStats.h"
#include "Support/PathBudget.h"
#include "Support/StatisticReport.h"
#include "Support/TestSeeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;

constexpr float kPi = 3.14159265f;

LightShapeClosure Rect(float3 c, float3 n, float3 up, float w, float h, float spread = 180.0f) {
    LightShapeClosure l;
    l.position = c;
    l.direction = n;
    l.up = up;
    l.size = float3{w, h, spread};
    return l;
}

LightShapeClosure Sphere(float3 c, float r) {
    LightShapeClosure l;
    l.position = c;
    l.size = float3{r, 0.0f, 180.0f};
    return l;
}

LightShapeClosure Directional(float3 d, float angle) {
    LightShapeClosure l;
    l.direction = d;
    l.size = float3{angle, 0.0f, 180.0f};
    return l;
}

// Ray-triangle intersection (Moller-Trumbore): distance and the weights of
// corners 1 and 2.
bool HitTriangle(const MeshLightTriangle &t, float3 o, float3 w, float &dist, float2 &bary) {
    const float3 e1 = t.p1 - t.p0, e2 = t.p2 - t.p0;
    const float3 pv = compute::cross(w, e2);
    const float det = compute::dot(e1, pv);
    if (std::abs(det) < 1e-12f) return false;
    const float3 tv = o - t.p0;
    const float u = compute::dot(tv, pv) / det;
    const float3 qv = compute::cross(tv, e1);
    const float v = compute::dot(w, qv) / det;
    if (u < 0.0f || v < 0.0f || u + v > 1.0f) return false;
    dist = compute::dot(e2, qv) / det;
    bary = float2{u, v};
    return dist > 0.0f;
}

// A unit square at height 1 above the origin as a fan of three triangles of
// areas 1/8, 3/8 and 1/2 (so the index choice is not area-proportional). The
// winding's normal faces up; the lights' hint turns it down.
std::vector<MeshLightTriangle> SplitSquare() {
    const float3 a{-0.5f, -0.5f, 1.0f}, b{0.5f, -0.5f, 1.0f}, c{0.5f, 0.5f, 1.0f}, d{-0.5f, 0.5f, 1.0f};
    const float3 p{0.5f, -0.25f, 1.0f}; // on edge b-c
    MeshLightTriangle t0, t1, t2;
    t0.p0 = a, t0.p1 = b, t0.p2 = p;
    t1.p0 = a, t1.p1 = p, t1.p2 = c;
    t2.p0 = a, t2.p1 = c, t2.p2 = d;
    return {t0, t1, t2};
}

struct ShapeCase {
    std::string name;
    // Samples into `s` (returns false when the shape needs nothing more),
    // and evaluates the density of direction w from p.
    std::function<void(LightSample &, const float3 &, const float2 &, float)> sample;
    std::function<float(const float3 &, const float3 &, float &distance)> evaluate;
    // The evaluated density integrates to this over all directions (1 when
    // every direction that reaches the light can be sampled).
    float integral = 1.0f;
};

std::vector<ShapeCase> Cases() {
    static const std::vector<MeshLightTriangle> square = SplitSquare();
    std::vector<ShapeCase> cases;
    const auto rectCase = [](const std::string &name, LightShapeClosure l, bool mis, float integral) {
        ShapeCase c;
        c.name = name;
        c.sample = [l, mis](LightSample &s, const float3 &p, const float2 &u, float xi) {
            if (mis) SampleRectLightMIS(s, l, p, u, xi);
            else SampleRectLight(s, l, p, u);
        };
        c.evaluate = [l, mis](const float3 &p, const float3 &w, float &d) {
            LightEvaluation e;
            if (mis) EvaluateRectLightMIS(e, l, p, w);
            else EvaluateRectLight(e, l, p, w);
            d = e.distance;
            return e.pdf;
        };
        c.integral = integral;
        return c;
    };
    const LightShapeClosure rect = Rect({0.2f, 0.1f, 2.0f}, {0, 0, -1}, {0, 1, 0}, 1.5f, 0.8f);
    cases.push_back(rectCase("rect", rect, false, 1.0f));
    cases.push_back(rectCase("rect, spread 90", Rect({0.2f, 0.1f, 2.0f}, {0, 0, -1}, {0, 1, 0}, 1.5f, 0.8f, 90.0f),
                             true, 1.0f));
    // A 30-degree cone around the axis: part of its samples miss the light,
    // so the density integrates to t + (1 - t) x (the cone's share inside).
    cases.push_back(rectCase("rect, spread 30", Rect({0.0f, 0.0f, 1.0f}, {0, 0, -1}, {0, 1, 0}, 4.0f, 4.0f, 30.0f),
                             true, -1.0f));
    for (const float r : {0.5f, 2.0f}) {
        const LightShapeClosure l = Sphere({0.3f, -0.2f, 3.0f}, r);
        ShapeCase c;
        c.name = "sphere r=" + std::to_string(r);
        c.sample = [l](LightSample &s, const float3 &p, const float2 &u, float) { SampleSphereLight(s, l, p, u); };
        c.evaluate = [l](const float3 &p, const float3 &w, float &d) {
            LightEvaluation e;
            EvaluateSphereLight(e, l, p, w);
            d = e.distance;
            return e.pdf;
        };
        cases.push_back(c);
    }
    for (const float angle : {40.0f, 180.0f, 360.0f}) {
        const LightShapeClosure l = Directional(compute::normalize(float3{0.3f, -0.2f, -1.0f}), angle);
        ShapeCase c;
        c.name = "directional " + std::to_string(angle);
        c.sample = [l](LightSample &s, const float3 &p, const float2 &u, float) {
            SampleDirectionalLight(s, l, p, u);
        };
        c.evaluate = [l](const float3 &p, const float3 &w, float &d) {
            LightEvaluation e;
            EvaluateDirectionalLight(e, l, p, w);
            d = e.distance;
            return e.pdf;
        };
        cases.push_back(c);
    }
    {
        MeshLightGeometry mesh;
        mesh.triangles = square.data();
        mesh.count = static_cast<uint32_t>(square.size());
        LightShapeClosure l;
        l.direction = float3{0.0f, 0.0f, -1.0f};
        l.size = float3{static_cast<float>(mesh.count), 0.0f, 180.0f};
        ShapeCase c;
        c.name = "mesh";
        c.sample = [mesh, l](LightSample &s, const float3 &p, const float2 &u, float) {
            float3 x{}, n{};
            SampleMeshLight(mesh, s, l, p, u, x, n);
        };
        c.evaluate = [mesh, l](const float3 &p, const float3 &w, float &d) {
            for (uint32_t i = 0; i < mesh.count; ++i) {
                float t = 0.0f;
                float2 b{};
                if (!HitTriangle(mesh.triangles[i], p, w, t, b)) continue;
                LightEvaluation e;
                float3 n{};
                EvaluateMeshLight(e, mesh, l, i, b, t, w, n);
                d = e.distance;
                return e.pdf;
            }
            d = 0.0f;
            return 0.0f;
        };
        cases.push_back(c);
    }
    return cases;
}

const float3 kPoints[] = {{0.0f, 0.0f, 0.0f}, {0.7f, -0.4f, 0.1f}, {-1.5f, 0.8f, -0.6f}};

TEST(LightShapes, SampledDensityEqualsEvaluatedDensityOfRectSphereDirectionalAndMesh) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    for (const ShapeCase &c : Cases()) {
        for (const float3 &p : kPoints) {
            int usable = 0;
            for (int i = 0; i < 2000; ++i) {
                LightSample s;
                c.sample(s, p, float2{uni(rng), uni(rng)}, uni(rng));
                if (!(s.pdf > 0.0f)) continue;
                ++usable;
                ASSERT_NEAR(compute::length(s.direction), 1.0f, 1e-4f) << c.name;
                float d = 0.0f;
                const float pdf = c.evaluate(p, s.direction, d);
                ASSERT_NEAR(pdf, s.pdf, 2e-3f * s.pdf) << c.name << " sample " << i;
                ASSERT_NEAR(d, s.distance, 1e-3f * s.distance) << c.name;
            }
            EXPECT_GT(usable, 100) << c.name;
        }
    }
}

TEST(LightShapes, EvaluatedDensityIntegratesOverDirections) {
    std::mt19937 rng(test::ShiftedSeed(11u));
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    for (const ShapeCase &c : Cases()) {
        if (c.integral < 0.0f) continue;
        const float3 p = kPoints[1];
        // The mean within Student's t at 1e-6 of its standard error. The
        // bound was 0.03 at 400,000 directions, 1.7 standard errors for the
        // sphere of radius 0.5 (whose density is a small cap): the seed
        // sweep failed 9 of 100 seeds. Sixteen times the directions make
        // 0.03 past the bound for every shape.
        const int full = 6400000, n = test::DividedSamples(full);
        double sum = 0.0, square = 0.0;
        for (int i = 0; i < n; ++i) {
            const float z = 1.0f - 2.0f * uni(rng), phi = 2.0f * kPi * uni(rng);
            const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            const float3 w{r * std::cos(phi), r * std::sin(phi), z};
            float d = 0.0f;
            const double f = c.evaluate(p, w, d) * 4.0 * kPi;
            sum += f;
            square += f * f;
        }
        const double mean = sum / n, error = std::sqrt(std::max(0.0, square / n - mean * mean) / n);
        const double bound = test::EstimateBound(error, n, c.integral);
        EXPECT_NEAR(mean, c.integral, bound) << c.name;
        EXPECT_LT(bound, 0.03 * test::NoiseWidening(full)) << c.name << ": too few directions to see 0.03";
        test::ReportStatistic(c.name, std::abs(mean - c.integral), bound);
    }
}

TEST(LightShapes, UnitSquareOnItsAxis) {
    // A unit square seen from distance 1 on its axis: S = 4 asin(1/5).
    const LightShapeClosure l = Rect({0, 0, 1}, {0, 0, -1}, {0, 1, 0}, 1.0f, 1.0f);
    const float expected = 1.0f / (4.0f * std::asin(0.2f));
    LightSample s;
    SampleRectLight(s, l, float3{0, 0, 0}, float2{0.5f, 0.5f});
    EXPECT_NEAR(s.pdf, expected, 1e-4f);
    EXPECT_NEAR(s.pdf, 1.2416f, 1e-3f);
    EXPECT_NEAR(s.direction.z, 1.0f, 1e-5f);
    EXPECT_NEAR(s.distance, 1.0f, 1e-5f);
    EXPECT_NEAR(s.uv.x, 0.5f, 1e-5f);
    EXPECT_NEAR(s.uv.y, 0.5f, 1e-5f);
    EXPECT_EQ(s.radiance.x, 1.0f);
}

TEST(LightShapes, RectIsOneSided) {
    const LightShapeClosure l = Rect({0, 0, 1}, {0, 0, -1}, {0, 1, 0}, 1.0f, 1.0f);
    LightSample s;
    SampleRectLight(s, l, float3{0, 0, 2}, float2{0.3f, 0.6f}); // behind the plane
    EXPECT_EQ(s.pdf, 0.0f);
    LightEvaluation e;
    EvaluateRectLight(e, l, float3{0, 0, 2}, float3{0, 0, -1});
    EXPECT_EQ(e.pdf, 0.0f);
    LightEvaluation parallel;
    EvaluateRectLight(parallel, l, float3{0, 0, 0}, float3{1, 0, 0});
    EXPECT_EQ(parallel.pdf, 0.0f);
    EXPECT_EQ(parallel.distance, 0.0f);
}

TEST(LightShapes, PointAndDirectionalDeltaValues) {
    LightShapeClosure point;
    point.position = float3{0, 0, 2};
    LightSample s;
    SamplePointLight(s, point, float3{0, 0, 0}, float2{0.9f, 0.1f});
    EXPECT_FALSE(s.useMis);
    EXPECT_EQ(s.pdf, 1.0f);
    EXPECT_FLOAT_EQ(s.radiance.x, 0.25f);
    EXPECT_FLOAT_EQ(s.distance, 2.0f);

    const LightShapeClosure delta = Directional({0, 0, -1}, 0.0f);
    LightSample d;
    SampleDirectionalLight(d, delta, float3{}, float2{0.3f, 0.3f});
    EXPECT_FALSE(d.useMis);
    EXPECT_EQ(d.pdf, 1.0f);
    EXPECT_EQ(d.direction.z, 1.0f);
    EXPECT_EQ(d.distance, 1e8f);
    LightEvaluation e;
    EvaluateDirectionalLight(e, delta, float3{}, float3{0, 0, 1});
    EXPECT_EQ(e.pdf, 0.0f);

    // The sun's 0.53 degrees: factor and density both 1/Omega, about 1.49e4.
    const LightShapeClosure sun = Directional({0, 0, -1}, 0.53f);
    LightSample ss;
    SampleDirectionalLight(ss, sun, float3{}, float2{0.5f, 0.5f});
    EXPECT_NEAR(ss.pdf, 1.49e4f, 0.01e4f);
    EXPECT_EQ(ss.radiance.x, ss.pdf);
}

TEST(LightShapes, MeshTriangleChoiceAndDegenerateTriangles) {
    // Triangles are chosen by index: the area density of a point is
    // 1 / (N A) of its own triangle.
    const std::vector<MeshLightTriangle> square = SplitSquare();
    MeshLightGeometry mesh{square.data(), static_cast<uint32_t>(square.size()), 0u, false};
    LightShapeClosure l;
    l.direction = float3{0, 0, -1};
    LightSample s;
    float3 x{}, n{};
    // u.x just below 1 must not step past the last triangle.
    ASSERT_TRUE(SampleMeshLight(mesh, s, l, float3{0, 0, 0}, float2{0.99999994f, 0.5f}, x, n));
    EXPECT_EQ(n.z, -1.0f); // turned by the hint
    EXPECT_EQ(s.uv.x, 0.5f);
    const float cosLight = -compute::dot(s.direction, n);
    EXPECT_NEAR(s.pdf, s.distance * s.distance / cosLight / (3.0f * 0.5f), 1e-3f * s.pdf);

    // From the back side: density 0, direction still written.
    LightSample back;
    ASSERT_TRUE(SampleMeshLight(mesh, back, l, float3{0, 0, 2}, float2{0.1f, 0.4f}, x, n));
    EXPECT_EQ(back.pdf, 0.0f);
    EXPECT_GT(compute::length(back.direction), 0.5f);
    LightEvaluation e;
    EvaluateMeshLight(e, mesh, l, 2u, float2{0.2f, 0.2f}, 1.0f, float3{0, 0, -1}, n);
    EXPECT_EQ(e.pdf, 0.0f);

    // A degenerate triangle gives no NaN: nothing is sampled or evaluated.
    MeshLightTriangle flat;
    flat.p0 = flat.p1 = flat.p2 = float3{0, 0, 1};
    MeshLightGeometry degenerate{&flat, 1u, 0u, false};
    LightSample ds;
    EXPECT_FALSE(SampleMeshLight(degenerate, ds, l, float3{}, float2{0.5f, 0.5f}, x, n));
    EXPECT_EQ(ds.pdf, 0.0f);
    LightEvaluation de;
    EvaluateMeshLight(de, degenerate, l, 0u, float2{0.3f, 0.3f}, 1.0f, float3{0, 0, 1}, n);
    EXPECT_EQ(de.pdf, 0.0f);
    EXPECT_FALSE(std::isnan(de.pdf));
}

} // namespace
} // namespace orvane
