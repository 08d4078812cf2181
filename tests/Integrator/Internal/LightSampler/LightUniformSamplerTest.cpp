// The uniform light sampler end to end on small light sets: the light table
// and choice, and irradiance at a diffuse point estimated by next-event
// estimation, by scattered rays and by both with MIS, against closed forms.

#include "Integrator/Internal/LightSampler/LightUniformSampler.h"
#include "Integrator/Internal/LightSampler/LightIrradianceEstimates.h"
#include "Integrator/Internal/LightSampler/LightSamplerTestSupport.h"

#include "Integrator/Internal/Sampler/Sampler.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/Warp.h"
#include "Scene/Light.h"

#include "Internal/Support/LogCapture.h"
#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"
#include "Support/PathBudget.h"
#include "Support/StatisticReport.h"
#include "Support/TestSeeds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;

constexpr double kPi = 3.14159265358979;

std::shared_ptr<Light> MakeLight(const std::string &name, int type, float3 position, float3 dir, float3 size,
                                 float3 color = {1, 1, 1}, float intensity = 1.0f) {
    auto l = Light::CreateLight(name);
    l->type = type;
    l->position = position;
    l->dir = dir;
    l->up = float3{0, 1, 0};
    l->size = size;
    l->color = compute::float4{color.x, color.y, color.z, 0.0f};
    l->intensity = intensity;
    return l;
}

// Irradiance at a point on the normal through a corner of a parallel
// rectangle of sides a, b at distance d, times 4: the centred case.
double CentredRectIrradiance(double a, double b, double d, double radiance) {
    const double X = a / (2 * d), Y = b / (2 * d);
    return 2 * radiance *
           (X / std::sqrt(1 + X * X) * std::atan(Y / std::sqrt(1 + X * X)) +
            Y / std::sqrt(1 + Y * Y) * std::atan(X / std::sqrt(1 + Y * Y)));
}

std::unique_ptr<LightUniformSampler> Build(const std::vector<std::shared_ptr<Light>> &lights,
                                           const DeviceResource *resource = nullptr) {
    auto s = std::make_unique<LightUniformSampler>();
    s->BuildFromLights(lights, resource);
    return s;
}

TEST(LightUniformSampler, IrradianceConvergesToClosedForms) {
    struct Case {
        const char *name;
        std::vector<std::shared_ptr<Light>> lights;
        double expected;
        bool bsdfReaches; // a scattered ray can reach every light
    };
    const float3 down{0, 0, -1};
    const double L = 2.0;
    const double square = CentredRectIrradiance(1, 1, 1, L);
    const double sphere = kPi * L * 0.5 * 0.5 / (2.0 * 2.0); // pi L (r/d)^2
    const double point = 3.0 * (1.5 / std::sqrt(1.5 * 1.5 + 0.8 * 0.8)) / (1.5 * 1.5 + 0.8 * 0.8);
    const std::vector<Case> cases = {
        {"square rect", {MakeLight("r", Light::RECT, {0, 0, 1}, down, {1, 1, 1}, {1, 1, 1}, 2.0f)}, square, true},
        {"wide rect", {MakeLight("r", Light::RECT, {0, 0, 0.5f}, down, {3, 1, 1}, {2, 2, 2})},
         CentredRectIrradiance(3, 1, 0.5, L), true},
        {"sphere", {MakeLight("s", Light::POINT, {0, 0, 2}, down, {0.5f, 0, 0}, {2, 2, 2})}, sphere, true},
        {"point", {MakeLight("p", Light::POINT, {0.8f, 0, 1.5f}, down, {0, 0, 0}, {1, 1, 1}, 3.0f)}, point, false},
        {"rect + point",
         {MakeLight("a", Light::RECT, {0, 0, 1}, down, {1, 1, 1}, {2, 2, 2}),
          MakeLight("b", Light::POINT, {0.8f, 0, 1.5f}, down, {0, 0, 0}, {1, 1, 1}, 3.0f)},
         square + point, false},
    };
    for (const Case &c : cases) {
        const auto sampler = Build(c.lights);
        // Each mean within Student's t at 1e-6 of its standard error. The
        // bounds were 1.5 % (light samples, MIS) and 3 % (scattered rays) of
        // the closed form at 60,000 pairs: the sphere's scattered rays'
        // standard error was 1.6 %, and the seed sweep failed 9 of 100
        // seeds. 900,000 pairs make it 0.4 %, so a 3 % loss still fails.
        const int full = 900000, n = test::DividedSamples(full);
        const test::Estimates e = test::Irradiance(*sampler, float3{0, 0, 0}, float3{0, 0, 1}, n, 3u);
        const double neeBound = test::EstimateBound(e.neeError, n, c.expected),
                     misBound = test::EstimateBound(e.misError, n, c.expected);
        const double tol = c.expected * test::NoiseWidening(full);
        EXPECT_LT(neeBound, 0.015 * tol) << c.name << ": too few pairs to see a loss of 1.5 %";
        EXPECT_LT(misBound, 0.015 * tol) << c.name;
        EXPECT_NEAR(e.nee, c.expected, neeBound) << c.name;
        EXPECT_NEAR(e.mis, c.expected, misBound) << c.name;
        test::ReportStatistic(std::string{"nee "} + c.name, std::abs(e.nee - c.expected), neeBound);
        test::ReportStatistic(std::string{"mis "} + c.name, std::abs(e.mis - c.expected), misBound);
        if (c.bsdfReaches) {
            const double bsdfBound = test::EstimateBound(e.bsdfError, n, c.expected);
            EXPECT_LT(bsdfBound, 0.03 * tol) << c.name << ": too few pairs to see a loss of 3 %";
            EXPECT_NEAR(e.bsdf, c.expected, bsdfBound) << c.name;
            test::ReportStatistic(std::string{"bsdf "} + c.name, std::abs(e.bsdf - c.expected), bsdfBound);
        }
    }
}

TEST(LightUniformSampler, SpotRectEstimatesAgree) {
    // A spot rectangle uses the spread-aware pair and a spot falloff: no
    // closed form, but NEE, scattered rays and MIS must agree.
    auto rect = MakeLight("r", Light::RECT, {0.3f, 0, 1}, {0, 0, -1}, {2, 1.5f, 1}, {1, 1, 1});
    rect->spot = true;
    rect->spotAngle = 40.0f;
    rect->softness = 0.5f;
    const auto sampler = Build({rect});
    ASSERT_TRUE(sampler->AnySpotLight());
    const test::Estimates e = test::Irradiance(*sampler, float3{0, 0, 0}, float3{0, 0, 1}, 80000, 5u);
    EXPECT_GT(e.nee, 0.1);
    EXPECT_NEAR(e.bsdf, e.nee, 0.03 * e.nee);
    EXPECT_NEAR(e.mis, e.nee, 0.02 * e.nee);
    test::ReportStatistic("bsdf_against_nee", std::abs(e.bsdf - e.nee), 0.03 * e.nee);
    test::ReportStatistic("mis_against_nee", std::abs(e.mis - e.nee), 0.02 * e.nee);
}

// The Cornell box's lamp: x from 213 to 343, z from 227 to 332 at y = 548.7,
// facing down, radiance (17, 12, 4).
std::shared_ptr<Light> CornellLight() {
    auto l = MakeLight("cornell", Light::RECT, {278.0f, 548.7f, 279.5f}, {0, -1, 0}, {130, 105, 1}, {17, 12, 4});
    l->up = float3{0, 0, 1};
    return l;
}

TEST(LightUniformSampler, CornellBoxLightEmitsItsRadianceOneSided) {
    const auto l = CornellLight();
    const auto sampler = Build({l});
    ShaderGlobals g;
    std::vector<float3> seen;
    auto collect = [&](const float3 &d, const float3 &, compute::uint) { seen.push_back(d); };
    sampler->EvaluateScatterLight(g, nullptr, float3{278, 0, 279.5f}, float3{0, 1, 0}, 1e9f, 2e7f, collect, 0u,
                                  0u, false, false);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FLOAT_EQ(seen[0].x, 17.0f);
    EXPECT_FLOAT_EQ(seen[0].y, 12.0f);
    EXPECT_FLOAT_EQ(seen[0].z, 4.0f);
    seen.clear();
    sampler->EvaluateScatterLight(g, nullptr, float3{278, 600, 279.5f}, float3{0, -1, 0}, 1e9f, 2e7f, collect, 0u,
                                  0u, false, false);
    EXPECT_TRUE(seen.empty()); // the back side emits nothing
    // A surface before the light hides it.
    sampler->EvaluateScatterLight(g, nullptr, float3{278, 0, 279.5f}, float3{0, 1, 0}, 300.0f, 2e7f, collect, 0u,
                                  0u, false, false);
    EXPECT_TRUE(seen.empty());
    // Irradiance on the floor under the centre.
    const test::Estimates e = test::Irradiance(*sampler, float3{278, 0, 279.5f}, float3{0, 1, 0}, 20000, 9u);
    EXPECT_NEAR(e.nee, CentredRectIrradiance(130, 105, 548.7, 17.0), 0.01 * e.nee);
    test::ReportStatistic("nee", std::abs(e.nee - CentredRectIrradiance(130, 105, 548.7, 17.0)), 0.01 * e.nee);
}

// The part [tMin, tMax] of a ray finds only the lights within it, weighted
// against the BSDF density as seen from the ray's origin: past a surface
// that a path passed through, the light keeps the weight that the vertex
// which sampled the direction gives it, not the weight seen from the start
// of the segment.
TEST(LightUniformSampler, ScatterSegmentsWeighLightsAtTheRayOrigin) {
    const auto l = CornellLight();
    const auto sampler = Build({l});
    ShaderGlobals g;
    const float3 origin{278, 0, 279.5f}, up{0, 1, 0};
    // A BSDF density comparable with the light's, so that the weight depends
    // on where the light's density is taken.
    constexpr float kBsdfPdf = 20.0f;
    const auto seen = [&](float tMin, float tMax) {
        float3 sum{0.0f};
        int count = 0;
        auto add = [&](const float3 &d, const float3 &, compute::uint) {
            sum = sum + d;
            ++count;
        };
        sampler->EvaluateScatterSegment(g, nullptr, origin, up, tMin, tMax, kBsdfPdf, add, 0u, 0u, false, false);
        return std::pair{count, sum.x};
    };
    float whole = 0.0f;
    {
        int count = 0;
        auto add = [&](const float3 &d, const float3 &, compute::uint) {
            whole += d.x;
            ++count;
        };
        sampler->EvaluateScatterLight(g, nullptr, origin, up, 1e9f, kBsdfPdf, add, 0u, 0u, false, false);
        ASSERT_EQ(count, 1);
    }
    ASSERT_GT(whole, 0.0f);
    ASSERT_LT(whole, 17.0f * 0.9f) << "the weight must depend on the light's density";
    struct Case {
        float tMin, tMax;
        int count;
    };
    for (const Case &c : {Case{0.0f, 1e9f, 1}, Case{300.0f, 1e9f, 1}, Case{300.0f, 600.0f, 1}, Case{0.0f, 300.0f, 0},
                          Case{550.0f, 1e9f, 0}}) {
        const auto [count, red] = seen(c.tMin, c.tMax);
        EXPECT_EQ(count, c.count) << "[" << c.tMin << ", " << c.tMax << "]";
        if (count == 1) {
            EXPECT_FLOAT_EQ(red, whole) << "[" << c.tMin << ", " << c.tMax << "]";
        }
    }
    // Seen from the segment's start instead, the closer light would weigh more.
    float fromStart = 0.0f;
    auto add = [&](const float3 &d, const float3 &, compute::uint) { fromStart += d.x; };
    sampler->EvaluateScatterLight(g, nullptr, origin + up * 300.0f, up, 1e9f, kBsdfPdf, add, 0u, 0u, false, false);
    EXPECT_GT(fromStart, 1.2f * whole);
}

TEST(LightUniformSampler, TableOrderAndSelection) {
    const float3 down{0, 0, -1};
    const auto sampler = Build({MakeLight("a", Light::DIRECTIONAL, {}, down, {0, 0, 0}),
                                MakeLight("b", Light::RECT, {0, 0, 1}, down, {1, 1, 1}),
                                MakeLight("c", Light::POINT, {0, 0, 1}, down, {0, 0, 0}),
                                MakeLight("d", Light::RECT, {0, 0, 2}, down, {1, 1, 1})});
    ASSERT_EQ(sampler->LightCount(), 4u);
    EXPECT_EQ(sampler->FiniteLightCount(), 3u);
    EXPECT_EQ(sampler->TypeMask(), (1u << 0) | (1u << 1) | (1u << 2));
    EXPECT_EQ(sampler->TableLight(0)->name, "b");
    EXPECT_EQ(sampler->TableLight(3)->name, "a");
    float total = 0.0f;
    for (uint32_t i = 0; i < 4; ++i) total += sampler->SelectionPdf(i);
    EXPECT_FLOAT_EQ(total, 1.0f);
    EXPECT_FLOAT_EQ(sampler->SelectionPdf(3), 0.5f);
    EXPECT_FLOAT_EQ(sampler->SelectionPdf(1), 0.5f / 3.0f);

    // The choice's histogram follows the probabilities it reports.
    auto gen = Sampler::GetSampler(SAMPLER_TYPE_PCG32, 0, &test::TestDevice(), nullptr);
    SamplerState a = gen->init(compute::uint2{test::ShiftedSeed(1u), 1u}, 0u, 1u),
                 b = gen->init(compute::uint2{test::ShiftedSeed(2u), 2u}, 0u, 1u);
    ShaderGlobals g;
    std::vector<int> counts(4, 0);
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        float pdf = 0.0f;
        const uint32_t k = sampler->SampleLightIndex(g, a, b, pdf);
        ASSERT_LT(k, 4u);
        ASSERT_FLOAT_EQ(pdf, sampler->SelectionPdf(k));
        ++counts[k];
    }
    double chi2 = 0;
    for (uint32_t k = 0; k < 4; ++k) {
        const double expected = n * sampler->SelectionPdf(k);
        chi2 += (counts[k] - expected) * (counts[k] - expected) / expected;
    }
    EXPECT_LT(chi2, test::ChiSquareLimit(3));
    test::ReportStatistic("chi_square", chi2, test::ChiSquareLimit(3));

    // One light only: always that light, with probability 1.
    const auto one = Build({MakeLight("x", Light::RECT, {0, 0, 1}, down, {1, 1, 1})});
    float pdf = 0.0f;
    EXPECT_EQ(one->SampleLightIndex(g, a, b, pdf), 0u);
    EXPECT_EQ(pdf, 1.0f);
}

TEST(LightUniformSampler, SceneWithoutSampleableLights) {
    ShaderGlobals g;
    auto gen = Sampler::GetSampler(SAMPLER_TYPE_PCG32, 0, &test::TestDevice(), nullptr);
    SamplerState s1 = gen->init(compute::uint2{1u, 1u}, 0u, 1u), s2 = gen->init(compute::uint2{2u, 2u}, 0u, 1u);
    // No lights at all.
    {
        const auto sampler = Build({});
        EXPECT_FALSE(sampler->LightingAvailable());
        EXPECT_EQ(sampler->LightCount(), 0u);
        LightSample s;
        s.pdf = 5.0f;
        sampler->SampleLightEmission(nullptr, s, g, s1, s2);
        EXPECT_EQ(s.pdf, 0.0f);
        EXPECT_EQ(s.selectionPdf, 0.0f);
        int calls = 0;
        auto count = [&](const float3 &, const float3 &, compute::uint) { ++calls; };
        sampler->EvaluateScatterLight(g, nullptr, float3{}, float3{0, 0, 1}, 1e9f, 1.0f, count, 0u, 0u, false,
                                      false);
        EXPECT_EQ(calls, 0);
    }
    const auto factory = LightSampler::GetSampler(nullptr, nullptr, 7);
    ASSERT_TRUE(factory);
    EXPECT_FALSE(factory->LightingAvailable());
}

// A light type number without a shape (11 and above, or negative) is a
// finite light: it takes its place among the finite lights, its bit
// (type & 31) in the type mask and a box of half-size sqrt(3) times its
// larger size around its position, and its share of the light choice. It
// emits nothing: beside it a rectangle's irradiance keeps its closed form by
// light samples, scattered rays and both, and the build says so.
TEST(LightUniformSampler, ALightTypeWithoutAShapeIsAFiniteLightThatEmitsNothing) {
    const float3 down{0, 0, -1};
    const double square = CentredRectIrradiance(1, 1, 1, 2.0);
    const float h = 1.7320508f * 2.0f;
    for (const int32_t odd : {11, 42, -1}) {
        SCOPED_TRACE(testing::Message() << "type " << odd);
        test::LogCapture log;
        const auto unknown = [&] { return MakeLight("odd", odd, {0.2f, 0, 0.5f}, down, {2, 1, 1}); };
        const auto rect = [&] { return MakeLight("r", Light::RECT, {0, 0, 1}, down, {1, 1, 1}, {1, 1, 1}, 2.0f); };
        const auto table = Build({MakeLight("dome", Light::DOME, {}, down, {0, 0, 0}), unknown(), rect()});
        ASSERT_EQ(table->LightCount(), 3u);
        EXPECT_TRUE(table->LightingAvailable());
        EXPECT_EQ(table->FiniteLightCount(), 2u);
        EXPECT_EQ(table->TableLight(0)->name, "odd");
        EXPECT_EQ(table->TableLight(1)->name, "r");
        EXPECT_EQ(table->TableLight(2)->name, "dome");
        EXPECT_EQ(table->TypeMask(),
                  (1u << (static_cast<uint32_t>(odd) & 31u)) | (1u << LIGHT_RECT) | (1u << LIGHT_DOME));
        const auto [lower, upper] = table->TableBox(0);
        EXPECT_FLOAT_EQ(lower.x, 0.2f - h);
        EXPECT_FLOAT_EQ(upper.x, 0.2f + h);
        EXPECT_FLOAT_EQ(lower.y, -h);
        EXPECT_FLOAT_EQ(upper.z, 0.5f + h);
        EXPECT_THAT(log.Text(), testing::HasSubstr("light 'odd': light type " + std::to_string(odd) +
                                                   " has no shape; it stays in the light table as a finite light"));
        EXPECT_FLOAT_EQ(table->SelectionPdf(0) + table->SelectionPdf(1) + table->SelectionPdf(2), 1.0f);

        // The origin lies inside the odd light's box.
        const auto sampler = Build({unknown(), rect()});
        ASSERT_EQ(sampler->LightCount(), 2u);
        EXPECT_FLOAT_EQ(sampler->SelectionPdf(0), 0.5f);
        const test::Estimates e = test::Irradiance(*sampler, float3{0, 0, 0}, float3{0, 0, 1}, 120000, 3u);
        EXPECT_NEAR(e.nee, square, 0.015 * square);
        EXPECT_NEAR(e.mis, square, 0.015 * square);
        EXPECT_NEAR(e.bsdf, square, 0.03 * square);
        test::ReportStatistic("nee", std::abs(e.nee - square), 0.015 * square);
        test::ReportStatistic("mis", std::abs(e.mis - square), 0.015 * square);
        test::ReportStatistic("bsdf", std::abs(e.bsdf - square), 0.03 * square);
    }
}

TEST(LightUniformSampler, ShadowFlagsLinkingAndGroups) {
    DeviceResource resource;
    resource.geometry.lightLinkSets["shelf"] = 3u;
    resource.lighting.lightGroups["key"] = 2u;
    auto noShadow = MakeLight("n", Light::RECT, {0, 0, 1}, {0, 0, -1}, {1, 1, 1});
    noShadow->castShadow = false;
    noShadow->group = "key";
    noShadow->excludeSets = {"shelf"};
    noShadow->multipliers = compute::float4{0.5f, 0.25f, 1.0f, 0.0f};
    const auto sampler = Build({noShadow}, &resource);
    auto gen = Sampler::GetSampler(SAMPLER_TYPE_PCG32, 0, &test::TestDevice(), nullptr);
    SamplerState s1 = gen->init(compute::uint2{1u, 1u}, 0u, 1u), s2 = gen->init(compute::uint2{2u, 2u}, 0u, 1u);
    ShaderGlobals g;
    LightSample s;
    sampler->SampleLightEmission(&resource, s, g, s1, s2);
    ASSERT_GT(s.pdf, 0.0f);
    EXPECT_FALSE(s.useMis);
    EXPECT_FALSE(s.castShadow);
    EXPECT_EQ(s.lightGroup, 2u);
    EXPECT_EQ(s.lobeWeights.y, 0.25f);
    // An excluded set is not lit.
    g.lightingSet = 3u;
    LightSample excluded;
    sampler->SampleLightEmission(&resource, excluded, g, s1, s2);
    EXPECT_EQ(excluded.pdf, 0.0f);
    // A light without shadows is never met by scattered rays.
    g.lightingSet = 0u;
    int calls = 0;
    auto count = [&](const float3 &, const float3 &, compute::uint) { ++calls; };
    sampler->EvaluateScatterLight(g, &resource, float3{}, float3{0, 0, 1}, 1e9f, 1.0f, count, 0u, 0u, false, false);
    EXPECT_EQ(calls, 0);
}

// A mesh light through the device scene: a unit square mesh one unit above
// the origin, facing down.
struct MeshLightScene : test::GeometryFixture {
    MeshLightScene() {
        auto mesh = test::MakeMesh("panel", {{-0.5f, -0.5f, 1}, {0.5f, -0.5f, 1}, {0.5f, 0.5f, 1}, {-0.5f, 0.5f, 1}},
                                   {4}, {0, 1, 2, 3});
        scene.AddMesh(mesh);
        std::vector<const Mesh *> volumeMeshes;
        GeometryBuildTarget target{scene, resource, resource.geometry.meshData, test::TestDevice(), stream, budget,
                                   Target().options};
        RebuildMeshes(target, volumeMeshes);
    }
};

TEST(LightUniformSampler, MeshLightIrradiance) {
    MeshLightScene scene;
    ASSERT_FALSE(scene.resource.geometry.accels.empty());
    auto light = MakeLight("m", Light::MESH, {}, {0, 0, -1}, {1, 1, 1}, {2, 2, 2});
    light->sourceId = "panel";
    auto sampler = std::make_unique<LightUniformSampler>();
    sampler->BuildFromLights({light}, &scene.resource);
    ASSERT_TRUE(sampler->LightingAvailable());
    LightShapeClosure c;
    EXPECT_EQ(sampler->FillLightShape(0u, &scene.resource, c), LIGHT_MESH);
    EXPECT_EQ(c.size.x, 2.0f);
    EXPECT_GE(c.dataIndex, 0);

    const double expected = CentredRectIrradiance(1, 1, 1, 2.0);
    auto gen = Sampler::GetSampler(SAMPLER_TYPE_PCG32, 0, &test::TestDevice(), nullptr);
    SamplerState s1 = gen->init(compute::uint2{test::ShiftedSeed(4u), 1u}, 0u, 1u),
                 s2 = gen->init(compute::uint2{test::ShiftedSeed(4u), 2u}, 0u, 1u);
    std::mt19937 rng(test::ShiftedSeed(4u));
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    ShaderGlobals g;
    g.normal = float3{0, 0, 1};
    double nee = 0, bsdf = 0;
    const int n = 40000;
    for (int i = 0; i < n; ++i) {
        LightSample s;
        sampler->SampleLightEmission(&scene.resource, s, g, s1, s2);
        if (s.pdf > 0.0f && s.direction.z > 0.0f) nee += s.radiance.x * s.direction.z / (s.pdf * s.selectionPdf);
        const float r = std::sqrt(uni(rng)), phi = 6.2831853f * uni(rng);
        const float3 w{r * std::cos(phi), r * std::sin(phi), std::sqrt(std::max(0.0f, 1.0f - r * r))};
        double got = 0;
        auto add = [&](const float3 &d, const float3 &, compute::uint) { got += d.x; };
        sampler->EvaluateScatterLight(g, &scene.resource, float3{}, w, 1e9f, 2e7f, add, 0u, 0u, false, false);
        bsdf += got * kPi;
    }
    EXPECT_NEAR(nee / n, expected, 0.015 * expected);
    EXPECT_NEAR(bsdf / n, expected, 0.03 * expected);
    test::ReportStatistic("nee", std::abs(nee / n - expected), 0.015 * expected);
    test::ReportStatistic("bsdf", std::abs(bsdf / n - expected), 0.03 * expected);
    // From above, the back side: nothing.
    int calls = 0;
    auto count = [&](const float3 &, const float3 &, compute::uint) { ++calls; };
    sampler->EvaluateScatterLight(g, &scene.resource, float3{0, 0, 2}, float3{0, 0, -1}, 1e9f, 1.0f, count, 0u, 0u,
                                  false, false);
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace orvane
