// The dome, disk, cylinder, torus, SDF and Gaussian-splat shapes: for every
// shape the density a sample reports equals the density its evaluation gives
// the same direction, over a grid of shading points; the ray-torus roots
// agree with a brute-force root search; and the worked values and edge
// cases of the shapes hold.

#include "Integrator/Internal/LightSampler/Lights/LightShapes.h"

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
using compute::float4;

struct RandomSampler {
    std::mt19937 rng{99u};
    std::uniform_real_distribution<float> uni{0.0f, 1.0f};
    float get1D() { return uni(rng); }
    float2 get2D() {
        const float a = get1D();
        return float2{a, get1D()};
    }
};

LightShapeClosure Shape(float3 position, float3 direction, float3 up, float3 size) {
    LightShapeClosure c;
    c.position = position;
    c.direction = direction;
    c.up = up;
    c.size = size;
    return c;
}

// A dome importance image: a bright band and a dim rest, with one empty row.
std::shared_ptr<const Distribution2D> DomeImage() {
    const uint32_t w = 16, h = 8;
    std::vector<float> img(w * h);
    for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i) img[j * w + i] = j == 0 ? 0.0f : (i >= 3 && i < 6 ? 20.0f : 1.0f + j);
    return Distribution2D::Create(img, w, h, "test_dist");
}

// 32 lobes around two clusters.
std::vector<float> LobeTable() {
    std::vector<float> t(kGSLightLobes * kGSLightLobeFloats);
    for (uint32_t i = 0; i < kGSLightLobes; ++i) {
        float *f = &t[i * kGSLightLobeFloats];
        const float a = 0.4f * static_cast<float>(i);
        const float3 mu = i % 2 ? float3{2.0f + 0.1f * i, 0.5f, 1.0f} : float3{-1.0f, 2.0f, 0.3f * i};
        const float3 u = compute::normalize(float3{std::cos(a), std::sin(a), 0.0f});
        const float3 v{0.0f, 0.0f, 1.0f};
        const float vals[12] = {mu.x, mu.y, mu.z, u.x, u.y, u.z, v.x, v.y, v.z, 0.2f + 0.05f * (i % 3), 0.3f, 0.5f};
        std::copy(vals, vals + 12, f);
    }
    return t;
}

struct ShapeCase {
    std::string name;
    std::function<void(LightSample &, const float3 &, const float2 &, float, RandomSampler &)> sample;
    std::function<float(const float3 &, const float3 &, float &distance)> evaluate;
    bool distanceMatches = true; // sample and evaluation report the same distance
    int samples = 1500;
};

std::vector<ShapeCase> Cases() {
    static const std::shared_ptr<const Distribution2D> image = DomeImage();
    static const std::vector<float> lobes = LobeTable();
    std::vector<ShapeCase> cases;
    const auto eval = [](auto f) {
        return [f](const float3 &p, const float3 &w, float &d) {
            LightEvaluation e;
            f(e, p, w);
            d = e.distance;
            return e.pdf;
        };
    };
    const float3 y{0, 1, 0};
    for (const float spread : {-1.0f, 45.0f, 180.0f}) {
        const LightShapeClosure disk = Shape({0.3f, 0.2f, 2.15f}, compute::normalize(float3{0.2f, 0, -1}), y,
                                             {0.8f, 0.0f, spread});
        const bool mis = spread >= 0.0f;
        ShapeCase c;
        c.name = mis ? "disk, spread " + std::to_string(spread) : "disk";
        c.sample = [disk, mis](LightSample &s, const float3 &p, const float2 &u, float xi, RandomSampler &) {
            if (mis) SampleDiskLightMIS(s, disk, p, u, xi);
            else SampleDiskLight(s, disk, p, u);
        };
        c.evaluate = eval([disk, mis](LightEvaluation &e, const float3 &p, const float3 &w) {
            if (mis) EvaluateDiskLightMIS(e, disk, p, w);
            else EvaluateDiskLight(e, disk, p, w);
        });
        cases.push_back(c);
    }
    {
        const LightShapeClosure cyl = Shape({0.5f, 1.0f, 1.5f}, {0, 0, 1}, compute::normalize(float3{1, 0.3f, 0}),
                                            {2.0f, 0.4f, 180.0f});
        ShapeCase c;
        c.name = "cylinder";
        c.sample = [cyl](LightSample &s, const float3 &p, const float2 &u, float, RandomSampler &) {
            SampleCylinderLight(s, cyl, p, u);
        };
        c.evaluate = eval([cyl](LightEvaluation &e, const float3 &p, const float3 &w) {
            EvaluateCylinderLight(e, cyl, p, w);
        });
        cases.push_back(c);
    }
    {
        const LightShapeClosure torus =
            Shape({0.2f, 0.4f, 1.8f}, {1, 0, 0}, compute::normalize(float3{0.2f, 0.3f, 1.0f}), {1.0f, 0.35f, 0.0f});
        ShapeCase c;
        c.name = "torus";
        c.sample = [torus](LightSample &s, const float3 &p, const float2 &u, float xi, RandomSampler &) {
            SampleTorusLight(s, torus, p, u, xi);
        };
        c.evaluate = eval([torus](LightEvaluation &e, const float3 &p, const float3 &w) {
            EvaluateTorusLight(e, torus, p, w);
        });
        c.distanceMatches = false; // the sample's distance is to its interior point
        cases.push_back(c);
    }
    {
        LightShapeClosure sdf = Shape({0.1f, 0.2f, 0.6f}, {1, 0, 0}, compute::normalize(float3{0, 0.3f, 1}),
                                      {3.0f, 2.5f, 4.0f});
        sdf.multipliers.z = 0.001334f * 30.0f;
        ShapeCase c;
        c.name = "sdf";
        c.sample = [sdf](LightSample &s, const float3 &p, const float2 &, float, RandomSampler &r) {
            SampleSDFLight(s, sdf, p, r);
        };
        c.evaluate = eval([sdf](LightEvaluation &e, const float3 &p, const float3 &w) {
            EvaluateSDFLight(e, sdf, p, w);
        });
        c.distanceMatches = false;
        c.samples = 150;
        cases.push_back(c);
    }
    for (const bool withImage : {false, true}) {
        const LightShapeClosure dome = Shape({}, compute::normalize(float3{1, 0.2f, 0.1f}), {0, 0, 1}, {});
        const Distribution2D *img = withImage ? image.get() : nullptr;
        ShapeCase c;
        c.name = withImage ? "dome, image" : "dome";
        c.sample = [dome, img](LightSample &s, const float3 &p, const float2 &u, float, RandomSampler &) {
            SampleDomeLight(s, img, dome, p, u);
        };
        c.evaluate = eval([dome, img](LightEvaluation &e, const float3 &p, const float3 &w) {
            EvaluateDomeLight(e, img, dome, p, w);
        });
        cases.push_back(c);
    }
    {
        ShapeCase c;
        c.name = "gaussian splat";
        c.sample = [](LightSample &s, const float3 &p, const float2 &, float, RandomSampler &r) {
            SampleGSLight(s, lobes.data(), GaussianSplatObjects{}, p, r);
        };
        c.evaluate = [](const float3 &p, const float3 &w, float &d) {
            LightEvaluation e;
            EvaluateGSLight(e, lobes.data(), GaussianSplatObjects{}, p, w, 1e9f);
            d = 0.0f;
            return e.pdf;
        };
        c.distanceMatches = false;
        c.samples = 300;
        cases.push_back(c);
    }
    return cases;
}

// A grid of shading points around the lights (some inside the torus, the
// cylinder and the SDF box, some behind the disk).
std::vector<float3> Points() {
    std::vector<float3> pts;
    for (float x : {-1.2f, 0.3f, 1.1f})
        for (float yy : {-0.8f, 0.4f, 1.0f})
            for (float z : {-0.5f, 0.6f, 1.7f, 2.6f}) pts.push_back(float3{x, yy, z});
    return pts;
}

TEST(LightShapes, SampledDensityEqualsEvaluatedDensity) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    RandomSampler sampler;
    for (const ShapeCase &c : Cases()) {
        // Near grazing incidence the hit point (hence the density) is
        // ill-conditioned in the direction's last bits: directions whose
        // density changes by more than 0.1 % when turned by 1e-6 radians
        // are not compared. The closed-form torus roots fail on about one
        // ray in 500 (see TorusIntersection below).
        int usable = 0, mismatched = 0, illConditioned = 0;
        std::string first;
        for (const float3 &p : Points()) {
            const int n = c.samples / 12 + 1;
            for (int i = 0; i < n; ++i) {
                LightSample s;
                c.sample(s, p, float2{uni(rng), uni(rng)}, uni(rng), sampler);
                ASSERT_FALSE(std::isnan(s.pdf)) << c.name;
                if (!(s.pdf > 0.0f)) continue;
                ++usable;
                ASSERT_NEAR(compute::length(s.direction), 1.0f, 1e-4f) << c.name;
                float d = 0.0f;
                const float pdf = c.evaluate(p, s.direction, d);
                kernel_math::Onb frame;
                frame.Construct(s.direction);
                float d2 = 0.0f;
                const float turned = c.evaluate(p, compute::normalize(s.direction + 1e-6f * frame.tangent), d2);
                if (!(std::abs(turned - pdf) <= 1e-3f * pdf)) {
                    ++illConditioned;
                    continue;
                }
                bool same = std::abs(pdf - s.pdf) <= 3e-3f * s.pdf;
                if (c.distanceMatches) same &= std::abs(d - s.distance) <= 1e-3f * s.distance + 1e-4f;
                if (!same && ++mismatched == 1)
                    first = "sampled " + std::to_string(s.pdf) + ", evaluated " + std::to_string(pdf);
            }
        }
        EXPECT_LE(mismatched, usable / 500) << c.name << " of " << usable << ", first: " << first;
        EXPECT_LT(illConditioned, usable / 20) << c.name;
        EXPECT_GT(usable, c.samples / 4) << c.name;
    }
}

// Brute-force roots of the torus equation along the ray: sign changes of
// f(t) = (|p|^2 + R^2 - r^2)^2 - 4 R^2 (px^2 + py^2) on a fine grid,
// refined by bisection.
std::vector<double> BruteForceTorusRoots(float3 o, float3 d, double R, double r) {
    const auto f = [&](double t) {
        const double x = o.x + t * d.x, y = o.y + t * d.y, z = o.z + t * d.z;
        const double k = x * x + y * y + z * z + R * R - r * r;
        return k * k - 4 * R * R * (x * x + y * y);
    };
    std::vector<double> roots;
    const double step = 1e-3;
    for (double t = 1e-6; t < 40.0; t += step) {
        double a = t, b = t + step;
        if ((f(a) > 0) == (f(b) > 0)) continue;
        for (int i = 0; i < 60; ++i) {
            const double m = 0.5 * (a + b);
            ((f(a) > 0) == (f(m) > 0) ? a : b) = m;
        }
        roots.push_back(0.5 * (a + b));
    }
    return roots;
}

TEST(TorusIntersection, WorkedRays) {
    const struct {
        float3 o, d;
        float4 expected;
    } cases[] = {
        {{-6, -1, 3}, {1, 0.2f, -0.5f}, {4.543f, 5.453f, 8.043f, 9.079f}},
        {{-6, -1, 0.5f}, {1, 0.2f, -0.1f}, {3.120f, 5.124f, 7.114f, 9.040f}},
        {{-5, 2, 0.1f}, {1, 0, 0.01f}, {2.775f, 7.216f, -1, -1}},
        {{2.1f, 0.1f, 0.05f}, {1, 0.2f, 0.1f}, {0.899f, -1, -1, -1}},
        {{-6, -1, 3}, {-1, -0.2f, 0.5f}, {-1, -1, -1, -1}},
    };
    for (const auto &c : cases) {
        const float4 r = torIntersect(c.o, compute::normalize(c.d), float2{2.0f, 1.0f});
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(r[i], c.expected[i], 2e-3f) << i;
    }
}

TEST(TorusIntersection, AgreesWithBruteForceRootSearch) {
    // Rays aimed near random tori; the closed form (refined on the surface
    // equation) must find every root and no other on all but a few of them.
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> uni(-1.0f, 1.0f);
    int compared = 0, mismatched = 0, hits = 0;
    for (int k = 0; k < 1500; ++k) {
        const float R = 1.0f + 0.5f * (uni(rng) + 1.0f), r = 0.2f + 0.3f * (uni(rng) + 1.0f);
        const float3 o{4.0f * uni(rng), 4.0f * uni(rng), 2.0f * uni(rng)};
        const float a = 3.14159265f * uni(rng);
        const float3 target{R * std::cos(a) + r * uni(rng), R * std::sin(a) + r * uni(rng), r * uni(rng)};
        const float3 d = compute::normalize(target - o + float3{0.3f * uni(rng), 0.3f * uni(rng), 0.3f * uni(rng)});
        const std::vector<double> expected = BruteForceTorusRoots(o, d, R, r);
        // Grazing rays (two roots closer than the search grid) are ambiguous.
        bool grazing = false;
        for (size_t i = 1; i < expected.size(); ++i) grazing |= expected[i] - expected[i - 1] < 0.01;
        if (grazing) continue;
        ++compared;
        hits += expected.empty() ? 0 : 1;
        const float4 got = torIntersect(o, d, float2{R, r});
        bool same = true;
        for (int i = 0; i < 4; ++i) {
            if (i < static_cast<int>(expected.size())) same &= std::abs(got[i] - expected[i]) < 1e-3 * std::max(1.0, expected[i]);
            else same &= got[i] == -1.0f;
        }
        mismatched += same ? 0 : 1;
    }
    EXPECT_GT(compared, 1200);
    EXPECT_GT(hits, compared / 2);
    EXPECT_LE(mismatched, compared / 200) << mismatched << " of " << compared;
}

TEST(LightShapes, TorusWorkedValues) {
    const LightShapeClosure torus = Shape({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {2.0f, 1.0f, 0.0f});
    LightEvaluation e;
    EvaluateTorusLight(e, torus, float3{-6, -1, 3}, compute::normalize(float3{1, 0.2f, -0.5f}));
    EXPECT_NEAR(e.radiance.x, 1.946f, 3e-3f);
    EXPECT_NEAR(e.pdf, 2.50f, 0.01f);
    EXPECT_NEAR(e.distance, 4.543f, 2e-3f);
    LightEvaluation miss;
    EvaluateTorusLight(miss, torus, float3{-6, -1, 3}, compute::normalize(float3{-1, -0.2f, 0.5f}));
    EXPECT_EQ(miss.pdf, 0.0f);
    EXPECT_EQ(miss.radiance.x, 0.0f);
    EXPECT_EQ(miss.distance, -1.0f);
}

TEST(LightShapes, CylinderMeetsTheNearestWallInFront) {
    // Axis z through the origin, length 4, radius 0.5.
    const LightShapeClosure cyl = Shape({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {4.0f, 0.5f, 180.0f});
    const double area = 2.0 * 3.14159265 * 0.5 * 4.0;
    struct Case {
        float3 o, w;
        float pdf, distance;
    } cases[] = {
        {{3, 0, 0}, {-1, 0, 0}, static_cast<float>(2.5 * 2.5 / area), 2.5f}, // head-on from outside
        {{0, 0, 0}, {1, 0, 0}, 0.0f, 0.5f},   // from the axis: the inner wall in front, no emission
        {{3, 0, 0}, {1, 0, 0}, 0.0f, 0.0f},   // pointing away: nothing behind the origin counts
        {{0, 0, 5}, {0, 0, -1}, 0.0f, 0.0f},  // parallel to the axis
        {{3, 0, 2.5f}, {-1, 0, 0}, 0.0f, 0.0f} // past the end
    };
    for (const Case &c : cases) {
        LightEvaluation e;
        EvaluateCylinderLight(e, cyl, c.o, c.w);
        EXPECT_NEAR(e.pdf, c.pdf, 1e-5f) << c.o.x << " " << c.w.x;
        EXPECT_NEAR(e.distance, c.distance, 1e-5f) << c.o.x << " " << c.w.x;
    }
}

TEST(LightShapes, DiskAndDomeEdgeCases) {
    const LightShapeClosure disk = Shape({0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0.5f, 0.0f, 180.0f});
    LightSample s;
    SampleDiskLight(s, disk, float3{0, 0, 0}, float2{0.5f, 0.5f});
    EXPECT_NEAR(s.pdf, 1.0f / (0.25f * 3.1415927f), 1e-5f); // head-on at distance 1
    EXPECT_EQ(s.uv.x, 0.0f);
    LightSample behind;
    SampleDiskLight(behind, disk, float3{0, 0, 2}, float2{0.3f, 0.6f});
    EXPECT_EQ(behind.pdf, 0.0f);
    LightEvaluation parallel;
    EvaluateDiskLightMIS(parallel, disk, float3{0, 0, 0}, float3{1, 0, 0});
    EXPECT_EQ(parallel.pdf, 0.0f);
    EXPECT_TRUE(std::isfinite(parallel.distance));

    // Without an image the dome is uniform; with one, the poles have no
    // density.
    const LightShapeClosure dome = Shape({}, {1, 0, 0}, {0, 0, 1}, {});
    LightEvaluation u;
    EvaluateDomeLight(u, nullptr, dome, float3{}, float3{0, 1, 0});
    EXPECT_FLOAT_EQ(u.pdf, 0.07957747f);
    EXPECT_EQ(u.distance, 1e8f);
    const auto image = DomeImage();
    LightEvaluation pole;
    EvaluateDomeLight(pole, image.get(), dome, float3{}, float3{0, 0, 1});
    EXPECT_EQ(pole.pdf, 0.0f);
    // Anchors: v = 1 is +up, u = 0 on the horizon is +T = direction.
    LightEvaluation t;
    EvaluateDomeLight(t, image.get(), dome, float3{}, float3{1, 0, 0});
    EXPECT_NEAR(t.uv.x, 0.0f, 1e-6f);
    EXPECT_NEAR(t.uv.y, 0.5f, 1e-6f);
    LightEvaluation b;
    EvaluateDomeLight(b, image.get(), dome, float3{}, float3{0, -1, 0}); // +B = (0, -1, 0)
    EXPECT_NEAR(b.uv.x, 0.25f, 1e-6f);
}

// A dome of one radiance skips its (u, v) and nothing else: the same
// directions, densities and radiance factors as with them, over random
// numbers and directions; a dome with an image keeps them whatever it is told.
TEST(LightShapes, AConstantDomeSkipsOnlyItsUv) {
    const LightShapeClosure dome = Shape({}, compute::normalize(float3{1, 0.2f, 0.1f}), {0, 0, 1}, {});
    const auto image = DomeImage();
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    const auto same3 = [](const float3 &a, const float3 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    const auto same2 = [](const float2 &a, const float2 &b) { return a.x == b.x && a.y == b.y; };
    for (int i = 0; i < 2000; ++i) {
        const float2 u{uni(rng), uni(rng)};
        LightSample with, without;
        SampleDomeLight(with, nullptr, dome, float3{}, u);
        SampleDomeLight(without, nullptr, dome, float3{}, u, false);
        ASSERT_TRUE(same3(without.direction, with.direction)) << i;
        ASSERT_EQ(without.pdf, with.pdf) << i;
        ASSERT_TRUE(same3(without.radiance, with.radiance)) << i;
        ASSERT_EQ(without.distance, with.distance) << i;
        ASSERT_EQ(without.useMis, with.useMis) << i;
        LightEvaluation evalWith, evalWithout;
        EvaluateDomeLight(evalWith, nullptr, dome, float3{}, with.direction);
        EvaluateDomeLight(evalWithout, nullptr, dome, float3{}, with.direction, false);
        ASSERT_EQ(evalWithout.pdf, evalWith.pdf) << i;
        ASSERT_TRUE(same3(evalWithout.radiance, evalWith.radiance)) << i;
        ASSERT_EQ(evalWithout.distance, evalWith.distance) << i;

        LightSample imaged, imagedToo;
        SampleDomeLight(imaged, image.get(), dome, float3{}, u);
        SampleDomeLight(imagedToo, image.get(), dome, float3{}, u, false);
        ASSERT_TRUE(same2(imagedToo.uv, imaged.uv)) << i;
        LightEvaluation imagedEval, imagedEvalToo;
        EvaluateDomeLight(imagedEval, image.get(), dome, float3{}, with.direction);
        EvaluateDomeLight(imagedEvalToo, image.get(), dome, float3{}, with.direction, false);
        ASSERT_TRUE(same2(imagedEvalToo.uv, imagedEval.uv)) << i;
        ASSERT_EQ(imagedEvalToo.pdf, imagedEval.pdf) << i;
    }
}

// A sampler whose every number is 0: the Box-Muller logarithm must stay
// finite.
struct ZeroSampler {
    float get1D() { return 0.0f; }
    float2 get2D() { return float2{0.0f, 0.0f}; }
};

TEST(LightShapes, GaussianSplatSamplesStayFinite) {
    const std::vector<float> lobes = LobeTable();
    ZeroSampler zero;
    LightSample s;
    SampleGSLight(s, lobes.data(), GaussianSplatObjects{}, float3{0, 0, 0}, zero);
    EXPECT_TRUE(std::isfinite(s.direction.x) && std::isfinite(s.pdf));
    EXPECT_GT(s.pdf, 0.0f);
    // Without a lobe table nothing is sampled.
    LightSample none;
    SampleGSLight(none, nullptr, GaussianSplatObjects{}, float3{0, 0, 0}, zero);
    EXPECT_EQ(none.pdf, 0.0f);
}

TEST(LightShapes, SDFLightWithoutVolumeGivesNoDensity) {
    RandomSampler r;
    // A flat solid: no interior point exists, the sampling gives up.
    LightShapeClosure flat = Shape({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1.0f, 0.0f, 1.0f});
    flat.multipliers.z = 1.0f;
    LightSample s;
    SampleSDFLight(s, flat, float3{0, 0, 3}, r);
    EXPECT_EQ(s.pdf, 0.0f);
    LightShapeClosure noVolume = Shape({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1.0f, 1.0f, 1.0f});
    LightEvaluation e;
    EvaluateSDFLight(e, noVolume, float3{0, 0, 3}, float3{0, 0, -1});
    EXPECT_EQ(e.pdf, 0.0f);
    EXPECT_FALSE(std::isnan(e.radiance.x));
    // The unit solid: a ray through the centre crosses it over 0.12 minus the
    // cut, with the plane 0.6 y + 0.8 z = 0.064 at z = 0.08 on the axis x = y = 0:
    // along z the path runs from -0.06 to 0.06.
    noVolume.multipliers.z = 0.001334f;
    EvaluateSDFLight(e, noVolume, float3{0, 0, 3}, float3{0, 0, -1});
    EXPECT_NEAR(e.radiance.x * 0.001334f, 0.12f, 2e-3f);
}

TEST(LightShapes, VolumeLightDensityPerWorldVolume) {
    // One lobe at the box centre; the map scales by (2, 3, 4), or mirrors x.
    std::vector<float> mixture(kVolumeLightFloats, 0.0f);
    for (uint32_t i = 0; i < kVolumeLightLobes; ++i) {
        mixture[4 * i] = mixture[4 * i + 1] = mixture[4 * i + 2] = 0.5f;
        mixture[4 * i + 3] = 0.1f;
    }
    mixture[256] = 1.0f;
    for (const float sx : {2.0f, -2.0f}) {
        VolumeInstance v{};
        v.transform[0] = compute::float4{sx, 0, 0, 1.0f};
        v.transform[1] = compute::float4{0, 3, 0, 0.0f};
        v.transform[2] = compute::float4{0, 0, 4, 0.0f};
        int accepted = 0;
        for (int k = 0; k < 200; ++k) {
            LightSample s;
            float3 point{};
            const float2 u{0.3f, (k + 0.5f) / 200.0f};
            if (!SampleVolumeLight(v, mixture.data(), s, float3{0, 0, 10}, u, point)) {
                EXPECT_EQ(s.pdf, 0.0f);
                continue;
            }
            ++accepted;
            Gaussian3D g;
            g.mu = float3{0.5f, 0.5f, 0.5f};
            g.sigma = 0.1f;
            EXPECT_NEAR(s.pdf, g.pdf(point) / 24.0f, 1e-4f * s.pdf) << sx;
            EXPECT_FALSE(s.useMis);
            // The world point is the mapped normalized coordinate.
            const float3 P = float3{10.0f, 0.0f, 10.0f} + s.direction * s.distance - float3{10.0f, 0.0f, 0.0f};
            EXPECT_NEAR(P.x, sx * (point.x - 0.5f) + 1.0f, 1e-4f);
            EXPECT_NEAR(P.z, 4.0f * (point.z - 0.5f), 1e-4f);
        }
        EXPECT_GT(accepted, 190);
    }
}

} // namespace
} // namespace orvane
