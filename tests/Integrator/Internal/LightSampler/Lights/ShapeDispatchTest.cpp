// The dome, disk, cylinder, torus and SDF lights through the uniform light
// sampler: irradiance at a diffuse point by next-event estimation, by
// scattered rays and by both with MIS converges to the closed form or to an
// independent numerical integral; a light seen directly shows its radiance;
// portals pass the dome; lights without data are left out; every light type
// dispatches to its own shape.

#include "Integrator/Internal/LightSampler/Lights/LightShapes.h"
#include "Integrator/Internal/LightSampler/LightUniformSampler.h"
#include "Integrator/Internal/LightSampler/LightIrradianceEstimates.h"

#include "Integrator/Internal/Sampler/Sampler.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/Warp.h"
#include "Scene/Light.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"
#include "Support/PathBudget.h"
#include "Support/StatisticReport.h"
#include "Support/TestSeeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;

constexpr double kPi = 3.14159265358979;

std::shared_ptr<Light> MakeLight(const std::string &name, int type, float3 position, float3 dir, float3 up,
                                 float3 size, float intensity) {
    auto l = Light::CreateLight(name);
    l->type = type;
    l->position = position;
    l->dir = dir;
    l->up = up;
    l->size = size;
    l->intensity = intensity;
    return l;
}

std::unique_ptr<LightUniformSampler> Build(const std::vector<std::shared_ptr<Light>> &lights) {
    auto s = std::make_unique<LightUniformSampler>();
    s->BuildFromLights(lights, nullptr);
    return s;
}

// Irradiance at the origin with normal +z.
test::Estimates Irradiance(const LightSampler &sampler, int count, uint32_t seed) {
    return test::Irradiance(sampler, float3{0, 0, 0}, float3{0, 0, 1}, count, seed);
}

// Irradiance at the origin (normal +z) from a tube of radiance L: the
// lateral surface integrated on a fine grid (only its outer side emits,
// and from outside no part of it hides another outer point).
double CylinderIrradiance(float3 c, float3 axis, float3 e, double length, double radius, double L) {
    const float3 X = compute::cross(e, axis);
    const int nh = 400, nphi = 800;
    double sum = 0;
    for (int i = 0; i < nh; ++i)
        for (int j = 0; j < nphi; ++j) {
            const double h = -0.5 * length + (i + 0.5) * length / nh, phi = (j + 0.5) * 2 * kPi / nphi;
            const float3 nrm = X * static_cast<float>(std::cos(phi)) + e * static_cast<float>(std::sin(phi));
            const float3 x = c + nrm * static_cast<float>(radius) + axis * static_cast<float>(h);
            const float3 v = float3{0, 0, 0} - x;
            const double d2 = compute::dot(v, v), d = std::sqrt(d2);
            const double cosL = compute::dot(nrm, v) / d, cosP = -v.z / d;
            if (cosL > 0 && cosP > 0) sum += L * cosL * cosP / d2;
        }
    return sum * (length / nh) * (radius * 2 * kPi / nphi);
}

// Irradiance at the origin from a uniformly emitting solid (radiance per
// unit path length `density`): the integral of cos / t^2 over the solid, by
// uniform points of its bounding box, and its standard error.
template <typename Inside>
double SolidIrradiance(float3 lower, float3 upper, Inside inside, double density, int n, uint32_t seed,
                       double &error) {
    std::mt19937 rng(test::ShiftedSeed(seed));
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    const float3 ext = upper - lower;
    double sum = 0, square = 0;
    for (int i = 0; i < n; ++i) {
        const float3 x = lower + float3{uni(rng) * ext.x, uni(rng) * ext.y, uni(rng) * ext.z};
        if (!inside(x)) continue;
        const double t2 = compute::dot(x, x);
        if (x.z > 0) {
            const double f = x.z / std::sqrt(t2) / t2;
            sum += f;
            square += f * f;
        }
    }
    const double scale = density * ext.x * ext.y * ext.z, mean = sum / n;
    error = scale * std::sqrt(std::max(0.0, square / n - mean * mean) / n);
    return scale * mean;
}

TEST(LightShapeDispatch, IrradianceConvergesToIntegrals) {
    struct Case {
        std::string name;
        std::shared_ptr<Light> light;
        double expected;
        double tolerance;
        double expectedError = 0.0; // of a reference by Monte Carlo
    };
    std::vector<Case> cases;
    const float3 down{0, 0, -1}, y{0, 1, 0};
    cases.push_back({"disk", MakeLight("d", Light::DISK, {0, 0, 1}, down, y, {0.5f, 0, 0}, 2.0f),
                     kPi * 2.0 * 0.25 / 1.25, 0.015});
    {
        const float3 c{0.2f, 0.0f, 1.2f}, axis{1, 0, 0}, e{0, 0, 1};
        cases.push_back({"cylinder", MakeLight("c", Light::CYLINDER, c, e, axis, {2.0f, 0.3f, 0}, 1.5f),
                         CylinderIrradiance(c, axis, e, 2.0, 0.3, 1.5), 0.02});
    }
    {
        const float3 c{0.3f, -0.2f, 1.0f};
        const float R = 0.8f, r = 0.3f;
        const auto inside = [&](const float3 &x) {
            const float3 q = x - c;
            const float ring = std::sqrt(q.x * q.x + q.y * q.y) - R;
            return ring * ring + q.z * q.z < r * r;
        };
        double error = 0.0;
        const double expected = SolidIrradiance(c - float3{1.1f, 1.1f, 0.3f}, c + float3{1.1f, 1.1f, 0.3f}, inside,
                                                2.0, 4000000, 7u, error);
        cases.push_back({"torus", MakeLight("t", Light::TORUS, c, {1, 0, 0}, {0, 0, 1}, {R, r, 0}, 2.0f), expected,
                         0.02, error});
    }
    {
        // The SDF light's radiance is path length / V, so its irradiance is
        // the mean of cos / t^2 over the solid's points (times intensity).
        const float3 c{0.1f, 0.0f, 0.9f}, s{4.0f, 4.0f, 4.0f};
        kernel_math::Onb frame;
        frame.Construct(float3{0, 0, 1}, float3{1, 0, 0});
        const auto inside = [&](const float3 &x) { return SDF(frame.GetTransform(x - c), s) <= 0.0f; };
        std::mt19937 rng(test::ShiftedSeed(3u));
        std::uniform_real_distribution<float> uni(-0.26f, 0.26f);
        double sum = 0, square = 0;
        int count = 0;
        while (count < 200000) {
            const float3 x = c + float3{uni(rng), uni(rng), uni(rng)};
            if (!inside(x)) continue;
            ++count;
            const double t2 = compute::dot(x, x);
            if (x.z > 0) {
                const double f = x.z / std::sqrt(t2) / t2;
                sum += f;
                square += f * f;
            }
        }
        const double mean = sum / count, error = 0.5 * std::sqrt(std::max(0.0, square / count - mean * mean) / count);
        cases.push_back({"sdf", MakeLight("s", Light::SDF, c, {1, 0, 0}, {0, 0, 1}, s, 0.5f), 0.5 * mean, 0.03, error});
    }
    cases.push_back({"dome", MakeLight("dome", Light::DOME, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 1, 1}, 1.5f),
                     kPi * 1.5, 0.015});
    for (const Case &c : cases) {
        const auto sampler = Build({c.light});
        ASSERT_EQ(sampler->LightCount(), 1u) << c.name;
        ASSERT_GT(c.expected, 0.01) << c.name;
        // Each mean within Student's t at 1e-6 of the standard error of its
        // difference from the integral. The bounds were the tolerances
        // (twice them for scattered rays) at a tenth of the pairs, 2.4 to
        // 5 standard errors: the seed sweep failed 2 of 100 seeds (the
        // dome's light samples, at 1.04 of 1.5 %). Ten times the pairs
        // put every tolerance past the bound, so a loss of it fails.
        const int full = c.name == "sdf" ? 60000 : 600000, n = test::DividedSamples(full);
        const test::Estimates e = Irradiance(*sampler, n, 11u);
        const auto bound = [&](double error) {
            return test::EstimateBound(std::hypot(error, c.expectedError), n, c.expected);
        };
        const double tol = (c.name == "sdf" ? 0.05 : c.tolerance) * c.expected * test::NoiseWidening(full);
        EXPECT_LT(bound(e.neeError), tol) << c.name << ": too few pairs to see a loss of the tolerance";
        EXPECT_LT(bound(e.misError), tol) << c.name;
        EXPECT_LT(bound(e.bsdfError), 2.0 * tol) << c.name;
        EXPECT_NEAR(e.nee, c.expected, bound(e.neeError)) << c.name;
        EXPECT_NEAR(e.mis, c.expected, bound(e.misError)) << c.name;
        EXPECT_NEAR(e.bsdf, c.expected, bound(e.bsdfError)) << c.name;
        test::ReportStatistic("nee " + c.name, std::abs(e.nee - c.expected), bound(e.neeError));
        test::ReportStatistic("mis " + c.name, std::abs(e.mis - c.expected), bound(e.misError));
        test::ReportStatistic("bsdf " + c.name, std::abs(e.bsdf - c.expected), bound(e.bsdfError));
    }
}

TEST(LightShapeDispatch, LightsSeenDirectlyShowTheirRadiance) {
    struct Case {
        std::shared_ptr<Light> light;
        float3 origin, direction;
        float factor; // the shape's radiance factor along the ray
    };
    const float3 down{0, 0, -1}, y{0, 1, 0};
    const LightShapeClosure torus = [] {
        LightShapeClosure c;
        c.position = float3{0, 0, 3};
        c.up = float3{0, 0, 1};
        c.direction = float3{1, 0, 0};
        c.size = float3{1.0f, 0.25f, 0};
        return c;
    }();
    LightEvaluation te;
    const float3 toRing = compute::normalize(float3{1.0f, 0, 3.0f});
    EvaluateTorusLight(te, torus, float3{0, 0, 0}, toRing);
    const Case cases[] = {
        {MakeLight("d", Light::DISK, {0, 0, 2}, down, y, {0.5f, 0, 0}, 3.0f), {0.1f, 0, 0}, {0, 0, 1}, 1.0f},
        {MakeLight("c", Light::CYLINDER, {0, 0, 2}, {0, 0, 1}, {1, 0, 0}, {2, 0.3f, 0}, 3.0f),
         {0, 0, 0},
         {0, 0, 1},
         1.0f},
        {MakeLight("t", Light::TORUS, {0, 0, 3}, {1, 0, 0}, {0, 0, 1}, {1.0f, 0.25f, 0}, 3.0f),
         {0, 0, 0},
         toRing,
         te.radiance.x},
        {MakeLight("dome", Light::DOME, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 1, 1}, 3.0f), {0, 0, 0}, {0, 1, 0},
         1.0f},
    };
    ShaderGlobals g;
    for (const Case &c : cases) {
        const auto sampler = Build({c.light});
        double seen = 0;
        int calls = 0;
        auto add = [&](const float3 &d, const float3 &, compute::uint) { seen += d.x, ++calls; };
        sampler->EvaluateScatterLight(g, nullptr, c.origin, c.direction, 1e9f, 2e7f, add, 0u, 0u, false, false);
        EXPECT_EQ(calls, 1) << c.light->name;
        EXPECT_NEAR(seen, 3.0 * c.factor, 1e-4) << c.light->name;
        // A surface in front of a finite light hides it.
        if (c.light->type == Light::DOME) continue;
        seen = 0;
        sampler->EvaluateScatterLight(g, nullptr, c.origin, c.direction, 0.05f, 2e7f, add, 0u, 0u, false, false);
        EXPECT_EQ(seen, 0.0) << c.light->name;
    }
    EXPECT_GT(te.radiance.x, 0.3f);
}

TEST(LightShapeDispatch, PortalsPassTheDomeAndEmptyLightsAreLeftOut) {
    auto portal = MakeLight("p", Light::RECT, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {1, 1, 1}, 5.0f);
    portal->portal = true;
    const auto dome = MakeLight("dome", Light::DOME, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 1, 1}, 0.7f);
    const auto sampler = Build({portal, dome});
    auto gen = Sampler::GetSampler(SAMPLER_TYPE_PCG32, 0, &test::TestDevice(), nullptr);
    SamplerState s1 = gen->init(compute::uint2{1u, 1u}, 0u, 1u);
    SamplerState s2 = gen->init(compute::uint2{1u, 2u}, 1u, 1u);
    ShaderGlobals g;
    LightSample s;
    sampler->SampleLightEmission(nullptr, 0u, s, g, s1, s2);
    ASSERT_GT(s.pdf, 0.0f);
    EXPECT_NEAR(s.radiance.x, 0.7f, 1e-6f); // the dome's emission, not the portal's

    // No volume (a flat SDF light) and no volume record: left out.
    const auto flat = MakeLight("f", Light::SDF, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, 1.0f);
    const auto volume = MakeLight("v", Light::VOLUME, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {1, 1, 1}, 1.0f);
    EXPECT_EQ(Build({flat, volume, dome})->LightCount(), 1u);
}

TEST(LightShapeDispatch, EveryLightTypeHasItsShape) {
    const struct {
        int32_t sceneType;
        uint32_t type;
        bool infinite;
    } table[] = {
        {Light::POINT, LIGHT_POINT, false},
        {Light::DIRECTIONAL, LIGHT_DIRECTIONAL, true},
        {Light::RECT, LIGHT_RECT, false},
        {Light::DOME, LIGHT_DOME, true},
        {Light::DISK, LIGHT_DISK, false},
        {Light::CYLINDER, LIGHT_CYLINDER, false},
        {Light::MESH, LIGHT_MESH, false},
        {Light::VOLUME, LIGHT_VOLUME, false},
        {Light::TORUS, LIGHT_TORUS, false},
        {Light::SDF, LIGHT_SDF, false},
        {Light::GAUSSIAN_SPLAT, LIGHT_GAUSSIAN_SPLAT, true},
    };
    ASSERT_EQ(std::size(table), kLightShapeCount);
    const auto traits = [](auto shape) {
        using Shape = decltype(shape);
        return std::tuple{static_cast<uint32_t>(Shape::type), Shape::infinite, Shape::reach};
    };
    for (const auto &row : table) {
        const auto [type, infinite, reach] = VisitLightShape(row.type, traits);
        EXPECT_EQ(static_cast<uint32_t>(row.sceneType), row.type);
        EXPECT_TRUE(HasLightShape(row.type)) << row.type;
        EXPECT_EQ(type, row.type);
        EXPECT_EQ(infinite, row.infinite) << row.type;
        EXPECT_EQ(IsInfiniteLightType(row.type), row.infinite) << row.type;
        // Scattered rays find lights at infinity only past the scene or along
        // the whole ray.
        EXPECT_EQ(reach == LightReach::escape || reach == LightReach::alongRay, row.infinite) << row.type;
    }
    // Other numbers have no shape and get the defaults.
    for (const uint32_t type : {kLightShapeCount, 31u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(HasLightShape(type)) << type;
        EXPECT_FALSE(IsInfiniteLightType(type)) << type;
        EXPECT_TRUE(std::get<2>(VisitLightShape(type, traits)) == LightReach::none) << type;
    }
}

} // namespace
} // namespace orvane
