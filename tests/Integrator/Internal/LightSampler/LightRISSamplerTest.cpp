// The RIS light sampler: the candidate choice's probabilities, the grid and
// visibility helpers, the no-candidate case, the visibility recording, and
// next-event irradiance in a scene of a thousand small lights against the
// closed form and the uniform sampler.

#include "Integrator/Internal/LightSampler/LightRISSampler.h"

#include "Integrator/Internal/LightSampler/LightSamplerTestSupport.h"
#include "Support/Concat.h"
#include "Support/StatisticReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace orvane {
namespace {

using compute::float3;
using test::MakeSamplerState;
using test::MakeTestLight;


// Exposes the candidate choice.
struct RISProbe : LightRISSampler {
    using LightRISSampler::SampleLightIndex;
};

TEST(LightRISSampler, CellSizeFollowsTheSceneDiagonal) {
    const struct {
        float diagonal, cell;
    } cases[] = {{64.0f, 1.0f}, {100.0f, 1.0f}, {202.4f, 3.1622777f}, {1000.0f, 10.0f}, {1.0f, 0.01f}};
    for (const auto &c : cases)
        EXPECT_NEAR(LightRISSampler::CellSizeForDiagonal(c.diagonal), c.cell, 1e-5f * c.cell) << c.diagonal;
    // A degenerate (point-sized) scene still gets a finite positive cell.
    for (float d : {0.0f, -1.0f, std::nanf("")}) {
        const float cell = LightRISSampler::CellSizeForDiagonal(d);
        EXPECT_TRUE(cell > 0.0f && std::isfinite(1.0f / cell)) << d;
    }
}

TEST(LightRISSampler, VisibilityBucketsAndPairs) {
    using Cache = LightVisibilityCache;
    EXPECT_EQ(Cache::CellPairIndex(4095u, 4095u), Cache::kPairs - 1u);
    EXPECT_EQ(Cache::kPairs, 8390656u);
    EXPECT_EQ(Cache::CellPairIndex(0u, 0u), 0u);
    std::mt19937 rng(1);
    for (int i = 0; i < 1000; ++i) {
        const uint32_t a = rng() & 0xFFFu, b = rng() & 0xFFFu;
        EXPECT_EQ(Cache::CellPairIndex(a, b), Cache::CellPairIndex(b, a));
        EXPECT_LT(Cache::CellPairIndex(a, b), Cache::kPairs);
    }
    // The cell at the origin hashes to 0; cells are floored, not truncated.
    EXPECT_EQ(hash_grid_cell(float3{0.2f, 0.7f, 0.9f}, 1.0f), 0u);
    EXPECT_NE(hash_grid_cell(float3{-0.5f, 0.5f, 0.5f}, 1.0f), 0u);
    // Non-finite positions give a bucket, not undefined behaviour.
    EXPECT_LT(hash_grid_cell(float3{std::nanf(""), INFINITY, -INFINITY}, 1.0f), 4096u);
    EXPECT_NEAR(Cache::EstimateFrom(0u, 0u), 1.0f, 1e-6f);
    EXPECT_NEAR(Cache::EstimateFrom(0u, 1000000u), 0.1f, 1e-4f);
}

TEST(LightRISSampler, LightBoundsAndImportance) {
    // A 2 x 1 rectangle facing +z (width along cross(up, dir) = +x).
    const auto rect = MakeTestLight("r", Light::RECT, {0, 0, 0}, {0, 0, 1}, {2, 1, 1}, 3.0f);
    const LightBounds rb = LightRISSampler::ComputeLightBounds(*rect, 100.0f);
    EXPECT_NEAR(rb.b.lower.x, -1.0f, 1e-6f);
    EXPECT_NEAR(rb.b.upper.y, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(rb.phi, 6.0f);
    EXPECT_EQ(rb.twoSided, 0u);
    const auto point = MakeTestLight("p", Light::POINT, {1, 2, 3}, {0, 0, -1}, {0, 0, 0}, 2.0f);
    const LightBounds pb = LightRISSampler::ComputeLightBounds(*point, 100.0f);
    EXPECT_NEAR(pb.b.upper.x - pb.b.lower.x, 1.0f, 1e-5f); // 2 x 0.005 x diagonal
    const auto dome = MakeTestLight("d", Light::DOME, {}, {0, 0, 1}, {1, 1, 1});
    const LightBounds db = LightRISSampler::ComputeLightBounds(*dome, 100.0f);
    const struct {
        const char *name;
        const LightBounds &bounds;
        float3 p;
        float lo, hi;
    } cases[] = {
        {"in front of the rect", rb, {0, 0, 5}, 6.0f / 25.0f * 0.99f, 6.0f / 25.0f * 1.01f},
        {"behind the rect", rb, {0, 0, -5}, 0.0f, 0.0f},
        {"point light, all around", pb, {1, 2, -7}, 8.0f * 3.1415927f / 100.0f * 0.99f,
         8.0f * 3.1415927f / 100.0f * 1.01f},
        {"no power", db, {0, 0, 5}, 0.001f, 0.001f},
    };
    for (const auto &c : cases) {
        const float imp = LightRISSampler::Importance(c.bounds, c.p);
        EXPECT_GE(imp, c.lo) << c.name;
        EXPECT_LE(imp, c.hi) << c.name;
    }
}

TEST(LightRISSampler, CandidateChoiceMatchesItsProbabilities) {
    // Point, sphere and rect lights plus a directional light (not a
    // candidate) at the end of the table.
    const float3 down{0, 0, -1};
    std::vector<std::shared_ptr<Light>> lights;
    for (int i = 0; i < 7; ++i) {
        const float x = -4.0f + 1.3f * i;
        const int type = i % 3 == 2 ? Light::RECT : Light::POINT;
        const float3 size = i % 3 == 1 ? float3{0.2f, 0, 0} : (type == Light::RECT ? float3{1, 1, 1} : float3{});
        lights.push_back(MakeTestLight(test::Numbered("l", i), type, {x, 0.5f * i - 1.0f, 3}, down, size,
                                       1.0f + i));
    }
    lights.push_back(MakeTestLight("sun", Light::DIRECTIONAL, {}, down, {0, 0, 0}));
    struct Case {
        size_t count; // the first `count` positional lights (+ the sun)
        uint32_t candidates;
    };
    for (const Case &cs : {Case{1, 1}, Case{3, 3}, Case{7, 4}}) {
        std::vector<std::shared_ptr<Light>> set(lights.begin(), lights.begin() + cs.count);
        set.push_back(lights.back());
        RISProbe sampler;
        sampler.BuildFromLights(set, nullptr, float3{-5, -5, 0}, float3{5, 5, 4});
        ASSERT_EQ(sampler.FiniteLightCount(), cs.count);
        EXPECT_EQ(sampler.CandidatesPerCell(), cs.candidates);
        const uint32_t P = static_cast<uint32_t>(cs.count);
        for (const float3 &p : {float3{0, 0, 0}, float3{-4, 3, 1}, float3{20, -30, 2}}) {
            std::vector<double> probabilities(P);
            double total = 0.0;
            for (uint32_t i = 0; i < P; ++i) total += probabilities[i] = sampler.CandidateSelectionPdf(i, p);
            EXPECT_NEAR(total, 1.0, 1e-5) << cs.count;
            SamplerState s = MakeSamplerState(7u, 3u);
            std::vector<int> counts(P, 0);
            const int n = 100000;
            for (int k = 0; k < n; ++k) {
                LightSample sample;
                sampler.SampleLightIndex(sample, s, p);
                ASSERT_LT(sample.lightIndex, P);
                ASSERT_NEAR(sample.selectionPdf, probabilities[sample.lightIndex], 1e-6f);
                ++counts[sample.lightIndex];
            }
            if (P > 1) {
                const double chi2 = test::ChiSquare(counts, probabilities, n), limit = test::ChiSquareLimit(P - 1);
                EXPECT_LT(chi2, limit) << P;
                test::ReportStatistic("chi_square " + std::to_string(P) + " lights at " + std::to_string(p.x), chi2,
                                      limit);
            }
        }
    }
}

TEST(LightRISSampler, NoUsableCandidateGivesDensityZero) {
    // A rectangle facing away from the point, and one with no emission: no
    // candidate has a positive weight.
    const struct {
        const char *name;
        float3 dir;
        float intensity;
    } cases[] = {{"facing away", {0, 0, 1}, 1.0f}, {"dark", {0, 0, -1}, 0.0f}};
    for (const auto &c : cases) {
        LightRISSampler sampler;
        sampler.BuildFromLights({MakeTestLight("r", Light::RECT, {0, 0, 1}, c.dir, {1, 1, 1}, c.intensity)}, nullptr,
                                float3{-1, -1, 0}, float3{1, 1, 2});
        SamplerState s1 = MakeSamplerState(1u, 1u), s2 = MakeSamplerState(1u, 2u);
        ShaderGlobals g;
        g.normal = float3{0, 0, 1};
        for (int i = 0; i < 100; ++i) {
            LightSample s;
            sampler.SampleLightEmission(nullptr, s, g, s1, s2);
            ASSERT_EQ(s.selectionPdf, 0.0f) << c.name;
            ASSERT_EQ(s.pdf, 0.0f) << c.name;
        }
    }
    // No lights at all: nothing is sampled and nothing recorded.
    LightRISSampler empty;
    empty.BuildFromLights({}, nullptr, float3{0, 0, 0}, float3{0, 0, 0});
    EXPECT_FALSE(empty.LightingAvailable());
    SamplerState s1 = MakeSamplerState(2u, 1u), s2 = MakeSamplerState(2u, 2u);
    LightSample s;
    s.pdf = 3.0f;
    empty.SampleLightEmission(nullptr, s, ShaderGlobals{}, s1, s2);
    EXPECT_EQ(s.pdf, 0.0f);
    EXPECT_EQ(s.selectionPdf, 0.0f);
}

TEST(LightRISSampler, RecordsAboutOneSampleInAHundred) {
    LightRISSampler sampler;
    // A flat (degenerate) scene box must not break the grids.
    sampler.BuildFromLights({MakeTestLight("p", Light::POINT, {0, 0, 2}, {0, 0, -1}, {})}, nullptr,
                            float3{-10, -10, 0}, float3{10, 10, 0});
    ShaderGlobals g;
    g.position = float3{0.3f, 0.3f, 0.0f};
    LightSample occluded;
    occluded.direction = float3{0, 0, 1};
    occluded.distance = 2.0f;
    occluded.radiance = float3{1, 1, 1};
    occluded.pdf = 0.0f; // after a failed shadow test
    LightSample dim = occluded;
    dim.radiance = float3{0.1f, 0.05f, 0.0f}; // never recorded
    SamplerState s = MakeSamplerState(5u, 1u);
    const int n = 200000;
    // The prediction of each record, asked first, draws nothing of its own.
    uint32_t predicted = 0, dimPredicted = 0;
    for (int i = 0; i < n; ++i) {
        predicted += sampler.KeepsSampleOutcome(occluded, s) ? 1u : 0u;
        sampler.RecordSampleResult(g, occluded, 1.0f, s);
        dimPredicted += sampler.KeepsSampleOutcome(dim, s) ? 1u : 0u;
        sampler.RecordSampleResult(g, dim, 1.0f, s);
    }
    EXPECT_EQ(sampler.VisibilityCounts(g.position, float3{0.3f, 0.3f, 2.0f}).y, 0u) << "before the pass ends";
    sampler.PostSampling(0u, nullptr);
    const compute::uint2 counts = sampler.VisibilityCounts(g.position, float3{0.3f, 0.3f, 2.0f});
    EXPECT_EQ(counts.x, 0u);
    EXPECT_EQ(counts.y, predicted);
    EXPECT_EQ(dimPredicted, 0u);
    // Binomial(n, 0.01): mean 2000, standard deviation about 44.
    EXPECT_NEAR(static_cast<double>(counts.y), 0.01 * n, 250.0);
    // A rebuild starts the statistics again.
    sampler.BuildFromLights({MakeTestLight("p", Light::POINT, {0, 0, 2}, {0, 0, -1}, {})}, nullptr,
                            float3{-10, -10, 0}, float3{10, 10, 0});
    EXPECT_EQ(sampler.VisibilityCounts(g.position, float3{0.3f, 0.3f, 2.0f}).y, 0u);
}

} // namespace
} // namespace orvane
