// Next-event irradiance in a scene of a thousand small lights (point and
// sphere lights above a floor, plus a sun), at a few points of the floor:
// the uniform, RIS and tree samplers all converge to the closed form.

#include "Integrator/Internal/LightSampler/LightRISSampler.h"
#include "Integrator/Internal/LightSampler/LightTreeSampler.h"
#include "Integrator/Internal/LightSampler/LightUniformSampler.h"

#include "Integrator/Internal/LightSampler/LightSamplerTestSupport.h"
#include "Integrator/Internal/LightSampler/LightIrradianceEstimates.h"
#include "Support/Concat.h"
#include "Support/PathBudget.h"
#include "Support/StatisticReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace orvane {
namespace {

using compute::float3;
using test::MakeTestLight;

constexpr double kPi = 3.14159265358979;

// The tree sampler's choice, with the chosen light sampled through a
// uniform sampler's table built from the same lights.
class TreeNee : public LightTreeSampler {
public:
    explicit TreeNee(const std::vector<std::shared_ptr<Light>> &lights) {
        BuildFromLights(lights);
        table.BuildFromLights(lights, nullptr);
        for (const auto &l : lights)
            for (uint32_t i = 0; i < table.LightCount(); ++i)
                if (table.TableLight(i) == l.get()) tableIndex.push_back(i);
    }
    uint32_t LightCount() const override { return sceneLightCount; }
    void SampleLightEmission(const DeviceResource *r, compute::uint i, LightSample &s, const ShaderGlobals &g,
                             SamplerState &s1, SamplerState &s2) const override {
        table.SampleLightEmission(r, tableIndex[i], s, g, s1, s2);
    }
    void SampleLightEmission(const DeviceResource *r, LightSample &s, const ShaderGlobals &g, SamplerState &s1,
                             SamplerState &s2) const override {
        s.pdf = 0.0f;
        s.lightIndex = SampleLightIndex(g, s1, s2, s.selectionPdf);
        if (s.selectionPdf > 0.0f) SampleLightEmission(r, s.lightIndex, s, g, s1, s2);
    }
    compute::uint FillLightShape(compute::uint i, const DeviceResource *r, LightShapeClosure &c) const override {
        return table.FillLightShape(tableIndex[i], r, c);
    }
    compute::float3 EvaluateLightEmission(const DeviceResource *r, compute::uint i, compute::float2 uv,
                                          const compute::float3 &towardLight) const override {
        return table.EvaluateLightEmission(r, tableIndex[i], uv, towardLight);
    }
    void EvaluateScatterLight(const ShaderGlobals &, const DeviceResource *, const compute::float3 &,
                              const compute::float3 &, float, float, ScatterLightCallback, compute::uint,
                              compute::uint, bool, bool) const override {}

private:
    LightUniformSampler table;
    std::vector<uint32_t> tableIndex;
};

TEST(LightSamplers, ThousandSmallLightsConvergeToTheClosedForm) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    std::vector<std::shared_ptr<Light>> lights;
    const float3 floorNormal{0, 0, 1};
    const std::vector<float3> points = {{0, 0, 0}, {3.5f, -2, 0}, {-6, 5, 0}};
    std::vector<double> expected(points.size(), 0.0);
    for (int i = 0; i < 1000; ++i) {
        const float3 c{-8.0f + 16.0f * uni(rng), -8.0f + 16.0f * uni(rng), 1.0f + 5.0f * uni(rng)};
        const float intensity = 0.2f + 2.0f * uni(rng);
        const bool sphere = i % 2 == 1;
        const float r = sphere ? 0.03f : 0.0f;
        lights.push_back(MakeTestLight(test::Numbered("l", i), Light::POINT, c, {0, 0, -1}, {r, 0, 0}, intensity));
        for (size_t k = 0; k < points.size(); ++k) {
            const float3 d = c - points[k];
            const double d2 = compute::dot(d, d), cosTheta = compute::dot(d, floorNormal) / std::sqrt(d2);
            // A point light gives I cos / d^2; a sphere wholly above the
            // horizon gives pi L (r / d)^2 cos.
            expected[k] += (sphere ? kPi * intensity * r * r : intensity) * cosTheta / d2;
        }
    }
    // A sun shining straight down (a delta direction).
    lights.push_back(MakeTestLight("sun", Light::DIRECTIONAL, {}, {0, 0, -1}, {0, 0, 0}, 0.5f));
    for (double &e : expected) e += 0.5;

    LightUniformSampler uniform;
    uniform.BuildFromLights(lights, nullptr);
    LightRISSampler ris;
    ris.BuildFromLights(lights, nullptr, float3{-8, -8, 0}, float3{8, 8, 6});
    const TreeNee tree(lights);
    ASSERT_EQ(uniform.LightCount(), 1001u);
    // Each estimate within Student's t at 1e-6 of its standard error (of
    // the difference's, for RIS against uniform). The bounds were 2 % of
    // the closed form (3 % between the two) at a quarter of the draws (an
    // eighth for RIS and the tree), 1.8 to 5 standard errors: the seed
    // sweep failed 17 of 100 seeds. These counts let a 3 % loss fail at
    // every point.
    const int uniformDraws = test::DividedSamples(1600000), risDraws = test::DividedSamples(240000),
              treeDraws = test::DividedSamples(3200000);
    const auto seen = [&](double error, int draws, int full, double expected) {
        return test::EstimateBound(error, draws, expected) < 0.03 * expected * test::NoiseWidening(full);
    };
    for (size_t k = 0; k < points.size(); ++k) {
        double ue = 0, re = 0, te = 0;
        const double u = test::NeeIrradiance(uniform, points[k], floorNormal, uniformDraws, 21u, &ue);
        const double r = test::NeeIrradiance(ris, points[k], floorNormal, risDraws, 22u, &re);
        const double t = test::NeeIrradiance(tree, points[k], floorNormal, treeDraws, 23u, &te);
        const double ub = test::EstimateBound(ue, uniformDraws, u), rb = test::EstimateBound(re, risDraws, r),
                     tb = test::EstimateBound(te, treeDraws, t),
                     db = test::EstimateBound(std::hypot(re, ue), risDraws, u);
        EXPECT_NEAR(u, expected[k], ub) << "uniform at point " << k;
        EXPECT_NEAR(r, expected[k], rb) << "RIS at point " << k;
        EXPECT_NEAR(t, expected[k], tb) << "tree at point " << k;
        EXPECT_NEAR(r, u, db) << "RIS against uniform at point " << k;
        EXPECT_TRUE(seen(ue, uniformDraws, 1600000, expected[k])) << "too few uniform draws at point " << k;
        EXPECT_TRUE(seen(re, risDraws, 240000, expected[k])) << "too few RIS draws at point " << k;
        EXPECT_TRUE(seen(te, treeDraws, 3200000, expected[k])) << "too few tree draws at point " << k;
        const std::string at = test::Concat(" ", std::to_string(k));
        test::ReportStatistic("uniform" + at, std::abs(u - expected[k]), ub);
        test::ReportStatistic("RIS" + at, std::abs(r - expected[k]), rb);
        test::ReportStatistic("tree" + at, std::abs(t - expected[k]), tb);
        test::ReportStatistic("RIS_against_uniform" + at, std::abs(r - u), db);
    }

    // Learned visibility changes only the resampling target, never the
    // expectation: report every sample toward x > 0 as occluded, then the
    // (unoccluded) irradiance estimate must not move.
    SamplerState s1 = test::MakeSamplerState(9u, 1u), s2 = test::MakeSamplerState(9u, 2u);
    ShaderGlobals g;
    g.position = points[0];
    g.normal = g.geometricNormal = floorNormal;
    for (int i = 0; i < 20000; ++i) {
        LightSample s;
        ris.SampleLightEmission(nullptr, s, g, s1, s2);
        s.radiance = float3{1, 1, 1};
        if (s.direction.x > 0.0f) s.pdf = 0.0f;
        for (int repeat = 0; repeat < 500; ++repeat) ris.RecordSampleResult(g, s, 1.0f, s2);
    }
    ris.PostSampling(0u, nullptr);
    // The table learned that toward x > 0 nothing gets through.
    uint64_t unoccluded = 0, recorded = 0;
    for (const auto &l : lights)
        if (l->type == Light::POINT && l->position.x > points[0].x + 0.5f) {
            const compute::uint2 c = ris.VisibilityCounts(points[0], l->position);
            unoccluded += c.x;
            recorded += c.y;
        }
    EXPECT_GT(recorded, 20000u);
    // Buckets are hashed: a few pairs share theirs with unoccluded ones.
    EXPECT_LT(unoccluded, recorded / 4u);
    double learnedError = 0;
    const double learned = test::NeeIrradiance(ris, points[0], floorNormal, risDraws, 24u, &learnedError);
    EXPECT_NEAR(learned, expected[0], test::EstimateBound(learnedError, risDraws, learned)) << "RIS after learning";
    EXPECT_TRUE(seen(learnedError, risDraws, 240000, expected[0])) << "too few RIS draws after learning";
    test::ReportStatistic("RIS_after_learning", std::abs(learned - expected[0]),
                          test::EstimateBound(learnedError, risDraws, learned));
}

} // namespace
} // namespace orvane
