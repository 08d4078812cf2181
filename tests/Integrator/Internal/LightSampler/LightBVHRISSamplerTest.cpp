// The BVH-RIS light sampler and its visibility cache: worked values of the
// cell hash, pair key, cell size and visibility estimate; what gets
// recorded (also from many threads); the infinite/positional split; the
// batched and two-step choices against the streaming pass; and,
// on a scene of a thousand small lights, irradiance by next-event
// estimation that converges to the closed form for the uniform, BVH and
// BVH-RIS samplers, with lower variance for the two that use the tree;
// and irradiance at every candidate count, the default rule's included,
// against the closed forms.

#include "Integrator/Internal/LightSampler/LightBVHRISSampler.h"
#include "Integrator/Internal/LightSampler/LightVisibilityCache.h"
#include "Integrator/Internal/LightSampler/PendingLightSample.h"
#include "Integrator/Internal/LightSampler/Lights/RectLight.h"

#include "Integrator/Internal/LightSampler/LightSamplerTestScene.h"
#include "Support/Concat.h"
#include "Support/PathBudget.h"
#include "Support/StatisticReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <thread>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;
using test::MakeTestLight;

TEST(LightVisibilityCache, WorkedValues) {
    EXPECT_EQ(lowbias32(0u), 0u);
    EXPECT_EQ(hash_grid_cell(float3{0.1f, 0.7f, 0.99f}, 1.0f), 0u);
    // -0.5 floors to column -1, whose bits 0xFFFFFFFF are hashed.
    EXPECT_EQ(hash_grid_cell(float3{-0.5f, 0.2f, 0.2f}, 1.0f), lowbias32(0xFFFFFFFFu) & 4095u);
    EXPECT_EQ(hash_grid_cell(float3{2.1f, -3.5f, 7.9f}, 0.5f), hash_grid_cell(float3{3.9f, -2.1f, 6.1f}, 0.5f));
    EXPECT_EQ(rotate_left(0x80000001u, 1u), 0x00000003u);

    EXPECT_EQ(LightVisibilityCache::CellPairIndex(5, 9), LightVisibilityCache::CellPairIndex(9, 5));
    EXPECT_EQ(LightVisibilityCache::CellPairIndex(7, 7), 7u * 8u / 2u + 7u);
    EXPECT_EQ(LightVisibilityCache::CellPairIndex(4095, 4095), LightVisibilityCache::kPairs - 1u);
    EXPECT_EQ(LightVisibilityCache::kPairs, 8390656u);

    const struct {
        float diagonal, cell;
    } sizes[] = {{100.0f, 1.0f}, {300.0f, 3.1622777f}, {1000.0f, 10.0f}, {10.0f, 0.1f},
                 {64.0f, 1.0f},  {0.0f, 1.0f},         {NAN, 1.0f}};
    for (const auto &c : sizes) EXPECT_NEAR(LightVisibilityCache::CellSizeFor(c.diagonal), c.cell, 1e-5f * c.cell);

    LightVisibilityCache cache;
    cache.Reset(float3{-1, -1, -1}, float3{1, 1, 1});
    const float D = std::sqrt(12.0f);
    EXPECT_FLOAT_EQ(cache.SceneDiagonal(), D);
    // From the centre: 1.5 times the radius D, in any direction.
    EXPECT_NEAR(cache.FindEndingDistance(float3{0, 0, 0}, float3{0, 1, 0}), 1.5f * D, 1e-5f);
    EXPECT_NEAR(cache.FindEndingDistance(float3{1, 0, 0}, float3{-1, 0, 0}), 1.5f * (1.0f + D), 1e-5f);
    const uint32_t key = cache.SegmentKey(float3{0, 0, 0}, float3{1, 0, 0}, 1e8f);
    EXPECT_EQ(key, LightVisibilityCache::CellPairIndex(cache.GridIdx(float3{0, 0, 0}),
                                                       cache.GridIdx(float3{1.5f * D, 0, 0})));
    EXPECT_EQ(cache.Estimate(key), 1.0f);
    for (int i = 0; i < 100; ++i) cache.Record(key, false);
    cache.MergePass(nullptr);
    EXPECT_NEAR(cache.Estimate(key), 0.1f + 0.9f * 16.0f / 116.0f, 1e-6f); // about 0.224
}

// What a pass records from many threads reaches the counts at the pass's
// merge, every outcome of it, and none before: a first pass past the list of
// records (the rest counted beside it), then a short one.
TEST(LightVisibilityCache, ConcurrentRecordingLosesNothingAndWaitsForTheMerge) {
    LightVisibilityCache cache;
    cache.Reset(float3{0, 0, 0}, float3{1, 1, 1});
    const auto pass = [&cache](uint32_t perThread) {
        std::vector<std::thread> threads;
        for (uint32_t t = 0; t < 8u; ++t)
            threads.emplace_back([&cache, t, perThread] {
                for (uint32_t i = 0; i < perThread; ++i) cache.Record(1234u + i % 2u, (i + t) % 4u == 0u);
            });
        for (std::thread &t : threads) t.join();
    };
    const auto total = [&cache](bool unoccluded) {
        const compute::uint2 a = cache.Counts(1234u), b = cache.Counts(1235u);
        return unoccluded ? a.x + b.x : a.y + b.y;
    };
    const uint32_t first = LightVisibilityCache::kPassRecords / 8u + 5000u;
    pass(first);
    EXPECT_EQ(cache.PendingRecords(), 8u * first);
    EXPECT_EQ(total(false), 0u) << "read before the pass's merge";
    EXPECT_EQ(cache.Estimate(1234u), 1.0f);
    cache.MergePass(nullptr);
    EXPECT_EQ(cache.PendingRecords(), 0u);
    EXPECT_EQ(total(false), 8u * first);
    EXPECT_EQ(total(true), 2u * first);
    pass(1000u);
    EXPECT_EQ(total(false), 8u * first) << "read before the second merge";
    cache.MergePass(nullptr);
    EXPECT_EQ(total(false), 8u * first + 8000u);
    EXPECT_EQ(total(true), 2u * first + 2000u);
}

TEST(LightBVHRISSampler, RecordsOneInAHundredLitSamples) {
    test::LightScene scene({MakeTestLight("p", Light::POINT, {0, 2, 0})}, {-2, 0, -2}, {2, 2, 2});
    auto sampler = scene.Sampler(LIGHT_SAMPLER_BVH_RIS);
    const auto &ris = dynamic_cast<const LightBVHRISSampler &>(*sampler);
    const ShaderGlobals g = test::SurfacePoint({0, 0, 0}, {0, 1, 0});
    LightSample s;
    s.direction = float3{0, 1, 0};
    s.distance = 2.0f;
    s.pdf = 0.0f; // occluded
    const uint32_t key = ris.VisibilityCache().SegmentKey(g.position, s.direction, s.distance);
    test::SamplerPair rng(3u);
    s.radiance = float3{0.1f, 0.05f, 0.0f}; // not above 0.1: never recorded
    // The prediction of each record, asked first, draws nothing of its own.
    uint32_t predicted = 0;
    for (int i = 0; i < 5000; ++i) {
        predicted += ris.KeepsSampleOutcome(s, rng.s1) ? 1u : 0u;
        ris.RecordSampleResult(g, s, 1.0f, rng.s1);
    }
    sampler->PostSampling(0u, nullptr);
    EXPECT_EQ(ris.VisibilityCache().Counts(key).y, 0u);
    EXPECT_EQ(predicted, 0u);
    s.radiance = float3{0.0f, 0.2f, 0.0f};
    for (int i = 0; i < 20000; ++i) {
        predicted += ris.KeepsSampleOutcome(s, rng.s1) ? 1u : 0u;
        ris.RecordSampleResult(g, s, 1.0f, rng.s1);
    }
    sampler->PostSampling(0u, nullptr);
    const compute::uint2 c = ris.VisibilityCache().Counts(key);
    EXPECT_EQ(c.x, 0u);
    EXPECT_EQ(c.y, predicted);
    EXPECT_GT(c.y, 140u); // 200 expected
    EXPECT_LT(c.y, 260u);
}

TEST(LightBVHRISSampler, InfiniteAndPositionalShares) {
    auto sun = [](const std::string &n) {
        return MakeTestLight(n, Light::DIRECTIONAL, {0, 0, 0}, {0, -1, 0}, {1, 0, 0});
    };
    const ShaderGlobals g = test::SurfacePoint({0, 0, 0}, {0, 1, 0});
    // Infinite lights only: uniform among them, no share factor.
    test::LightScene suns({sun("a"), sun("b")}, {-1, 0, -1}, {1, 1, 1});
    auto only = suns.Sampler(LIGHT_SAMPLER_BVH_RIS);
    test::SamplerPair s(5u);
    for (int i = 0; i < 200; ++i) {
        LightSample l;
        only->SampleLightEmission(nullptr, l, g, s.s1, s.s2);
        EXPECT_LT(l.lightIndex, 2u);
        EXPECT_FLOAT_EQ(l.selectionPdf, 0.5f);
    }
    // Mixed: 30% of the samples are infinite, with 0.3 / 2.
    test::LightScene mixed({MakeTestLight("p", Light::POINT, {0, 1, 0}), MakeTestLight("q", Light::POINT, {1, 1, 0}),
                            sun("a"), sun("b")},
                           {-1, 0, -1}, {1, 1, 1});
    auto both = mixed.Sampler(LIGHT_SAMPLER_BVH_RIS);
    int infinite = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        LightSample l;
        both->SampleLightEmission(nullptr, l, g, s.s1, s.s2);
        ASSERT_LT(l.lightIndex, 4u);
        if (l.lightIndex >= 2u) {
            ++infinite;
            EXPECT_FLOAT_EQ(l.selectionPdf, 0.15f);
        }
    }
    EXPECT_NEAR(static_cast<double>(infinite) / n, 0.3, 0.015);
    // No lights: nothing is sampled.
    test::LightScene empty({}, {0, 0, 0}, {0, 0, 0});
    auto none = empty.Sampler(LIGHT_SAMPLER_BVH_RIS);
    LightSample l;
    l.selectionPdf = l.pdf = 1.0f;
    none->SampleLightEmission(nullptr, l, g, s.s1, s.s2);
    EXPECT_EQ(l.pdf, 0.0f);
    EXPECT_EQ(l.selectionPdf, 0.0f);
}

// A rectangle light facing down with its height along z.
std::shared_ptr<Light> DownRect(const std::string &name, float3 position, float w, float h, float intensity = 1.0f) {
    auto l = MakeTestLight(name, Light::RECT, position, {0, -1, 0}, {w, h, 0}, intensity);
    l->up = float3{0, 0, 1};
    return l;
}

bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Leading cells move a pair's entry in the table, never its counts: the
// slots are a one-to-one map that puts the leading cells first, and two
// tables fed the same outcomes give every segment the same estimate. A
// sampler puts the cells its lights cover first.
TEST(LightVisibilityCache, LeadingCellsMoveEntriesNotCounts) {
    LightVisibilityCache cache;
    cache.Reset(float3{-1, -1, -1}, float3{1, 1, 1});
    cache.SetLeadingCells({7u, 3u, 7u, 5000u, 4095u});
    EXPECT_EQ(cache.Slot(7u), 0u);
    EXPECT_EQ(cache.Slot(3u), 1u);
    EXPECT_EQ(cache.Slot(4095u), 2u);
    EXPECT_EQ(cache.Slot(0u), 3u);
    EXPECT_EQ(cache.Slot(4u), 6u);
    std::vector<bool> taken(LightVisibilityCache::kCells, false);
    for (uint32_t c = 0; c < LightVisibilityCache::kCells; ++c) {
        ASSERT_LT(cache.Slot(c), LightVisibilityCache::kCells);
        ASSERT_FALSE(taken[cache.Slot(c)]) << c;
        taken[cache.Slot(c)] = true;
    }

    LightVisibilityCache plain, moved;
    plain.Reset(float3{-2, 0, -2}, float3{2, 2, 2});
    moved.Reset(float3{-2, 0, -2}, float3{2, 2, 2});
    std::mt19937 rng(9u);
    std::uniform_real_distribution<float> x(-2.0f, 2.0f), y(0.0f, 2.0f), unit(0.0f, 1.0f);
    std::vector<uint32_t> cells;
    for (int k = 0; k < 500; ++k) cells.push_back(plain.GridIdx(float3{x(rng), y(rng), x(rng)}));
    moved.SetLeadingCells(cells);
    struct Segment {
        float3 p, d;
        float distance;
    };
    std::vector<Segment> segments;
    for (int k = 0; k < 2000; ++k) {
        const float3 p{x(rng), y(rng), x(rng)}, q{x(rng), y(rng), x(rng)};
        segments.push_back({p, compute::normalize(q - p + float3{0, 1e-3f, 0}), compute::length(q - p)});
    }
    int differentKeys = 0;
    for (size_t k = 0; k < segments.size() * 4; ++k) {
        const Segment &s = segments[(k * 7919u) % segments.size()];
        const bool unoccluded = unit(rng) < 0.4f;
        plain.Record(plain.SegmentKey(s.p, s.d, s.distance), unoccluded);
        moved.Record(moved.SegmentKey(s.p, s.d, s.distance), unoccluded);
    }
    plain.MergePass(nullptr);
    moved.MergePass(nullptr);
    for (const Segment &s : segments) {
        const uint32_t a = plain.SegmentKey(s.p, s.d, s.distance), b = moved.SegmentKey(s.p, s.d, s.distance);
        differentKeys += a != b ? 1 : 0;
        ASSERT_EQ(plain.Counts(a).x, moved.Counts(b).x);
        ASSERT_EQ(plain.Counts(a).y, moved.Counts(b).y);
        ASSERT_EQ(plain.Estimate(a), moved.Estimate(b));
    }
    EXPECT_GT(differentKeys, 1000);

    // A rectangle lamp's cells lead its sampler's table.
    test::LightScene scene({DownRect("lamp", {0, 1.99f, 0}, 0.5f, 0.4f, 10.0f)}, {-2, 0, -2}, {2, 2, 2});
    auto sampler = scene.Sampler(LIGHT_SAMPLER_BVH_RIS);
    const LightVisibilityCache &table = dynamic_cast<LightBVHRISSampler &>(*sampler).VisibilityCache();
    for (const float3 &corner : {float3{-0.25f, 1.99f, -0.2f}, float3{0.25f, 1.99f, 0.2f}, float3{0, 1.99f, 0}})
        EXPECT_LT(table.Slot(table.GridIdx(corner)), 64u) << corner.x << " " << corner.z;
}

// The batched candidates (rectangle and point lights sampled in batches,
// the descents over the compact links drawing straight from the generator)
// against the same sampler drawing every candidate where it is drawn, each
// descent as the plain fast descent: identical choices, samples and
// densities, and the same draws (the streams continue alike), on random
// shading points (in the light's plane and grazing it too) over light sets
// with one rectangle, several with point and sphere lights between them, a
// spot light (which turns the batches off), light links and a thousand
// lights, with the PCG32 and the LCG generator; the same choice taken in
// two steps, with a number drawn from each sampler in between, gives the
// same sample and draws.
TEST(LightBVHRISSampler, BatchedCandidatesAreTheStreamingPass) {
    struct Case {
        const char *name;
        std::vector<std::shared_ptr<Light>> lights;
        std::vector<std::string> sets;
    };
    auto spot = MakeTestLight("spot", Light::POINT, {0, 1.8f, 0}, {0, -1, 0});
    spot->spot = true;
    auto linked = DownRect("linked", {-1, 1.99f, 1}, 0.8f, 0.5f, 5.0f);
    linked->excludeSets = {"shadowed"};
    std::vector<Case> cases;
    cases.push_back({"one rectangle", {DownRect("lamp", {0, 1.99f, 0}, 0.5f, 0.4f, 10.0f)}, {}});
    // The positional share applied to a one-rectangle choice.
    cases.push_back({"one rectangle and a sun",
                     {DownRect("lamp", {0, 1.99f, 0}, 0.5f, 0.4f, 10.0f),
                      MakeTestLight("sun", Light::DIRECTIONAL, {0, 0, 0}, {0, -1, 0}, {1, 0, 0})},
                     {}});
    cases.push_back({"rectangles among points and spheres",
                     {DownRect("a", {0, 1.99f, 0}, 0.5f, 0.4f, 10.0f), MakeTestLight("p", Light::POINT, {1, 1, 1}),
                      DownRect("b", {1.5f, 1.5f, -1}, 1.0f, 0.2f, 3.0f),
                      MakeTestLight("s", Light::POINT, {-1, 0.5f, 0}, {0, 0, 1}, {0.2f, 0, 0}, 2.0f),
                      DownRect("c", {-1.5f, 1.0f, 1.5f}, 0.1f, 0.1f, 50.0f)},
                     {}});
    cases.push_back({"with a spot light", {DownRect("a", {0, 1.99f, 0}, 0.5f, 0.4f, 10.0f), spot}, {}});
    cases.push_back({"light links",
                     {DownRect("a", {0, 1.99f, 0}, 0.5f, 0.4f, 10.0f), linked,
                      MakeTestLight("p", Light::POINT, {1, 1, 1})},
                     {"default", "shadowed"}});
    // A tilted lamp whose `up` is given nearly along its normal: the table's
    // frame is then off by a rounding error, and from points just over the
    // lamp some samples fall behind its plane.
    auto tilted = MakeTestLight("tilted", Light::RECT, {0.2f, 1.7f, -0.3f},
                                compute::normalize(float3{0.3f, -0.9f, 0.1f}), {1.3f, 0.7f, 0}, 10.0f);
    tilted->up = tilted->dir + float3{1e-4f, -0.7e-4f, 0.4e-4f};
    cases.push_back({"a tilted rectangle", {tilted, MakeTestLight("p", Light::POINT, {1, 1, 1})}, {}});
    // Alone, its tree is one leaf: the one-light pass, with its restart
    // where a grazing sample is rejected.
    cases.push_back({"a tilted rectangle alone", {tilted}, {}});
    for (int many = 0; many < 30; ++many)
        cases[1].lights.push_back(DownRect(test::Numbered("m", many),
                                           {-1.8f + 0.12f * many, 1.2f + 0.02f * many, 0.5f}, 0.1f, 0.1f, 1.0f));
    // A thousand lights, most of them points (a deep tree, many descents
    // per call sharing its upper levels), some kept out of a set.
    {
        std::mt19937 rng(23u);
        std::uniform_real_distribution<float> x(-2.0f, 2.0f), y(0.1f, 2.0f), e(-2.0f, 1.0f);
        Case many{"a thousand lights, most of them points", {}, {"default", "shadowed"}};
        for (int k = 0; k < 1000; ++k) {
            const float px = x(rng), py = y(rng), pz = x(rng), exponent = e(rng);
            const float3 p{px, py, pz};
            const std::string name = test::Numbered("l", k);
            std::shared_ptr<Light> l;
            if (k % 10 == 3) l = MakeTestLight(name, Light::POINT, p, {0, -1, 0}, {0.05f, 0, 0}, std::pow(10.0f, exponent));
            else if (k % 10 == 7) l = DownRect(name, p, 0.1f, 0.2f, std::pow(10.0f, exponent));
            else l = MakeTestLight(name, Light::POINT, p, {0, -1, 0}, {0, 0, 0}, std::pow(10.0f, exponent));
            if (k % 4 == 1) l->excludeSets = {"shadowed"};
            many.lights.push_back(l);
        }
        cases.push_back(many);
    }
    // The LCG is the generator whose numbers the one-light pass draws in a
    // batch of its own.
    for (const SAMPLER_TYPE type : {SAMPLER_TYPE_PCG32, SAMPLER_TYPE_LCG})
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (type == SAMPLER_TYPE_LCG ? ", LCG" : ", PCG32"));
        test::LightScene scene(c.lights, {-2, 0, -2}, {2, 2, 2}, c.sets);
        auto sampler = scene.Sampler(LIGHT_SAMPLER_BVH_RIS);
        auto &ris = dynamic_cast<LightBVHRISSampler &>(*sampler);
        std::mt19937 rng(11u);
        std::uniform_real_distribution<float> x(-2.0f, 2.0f), y(0.0f, 2.0f), dir(-1.0f, 1.0f);
        LightShapeClosure first;
        ris.FillLightShape(0u, nullptr, first);
        int usable = 0, grazing = 0;
        for (int i = 0; i < 3000; ++i) {
            float3 p{x(rng), y(rng), x(rng)};
            // Points in the first light's plane, and a few rounding steps
            // off it.
            const float3 inPlane = p - first.direction * compute::dot(p - first.position, first.direction);
            const float3 X = compute::cross(first.direction, first.up);
            if (i % 4 == 1) {
                // One draw at a time, so that every compiler makes the same
                // scene (the order of draws inside one expression is
                // unspecified, and clang's differed).
                const float along = y(rng), up = x(rng), across = x(rng);
                p = first.position + X * (0.3f * across * first.size.x) + first.up * (0.3f * up * first.size.y) +
                    first.direction * (2e-3f * along);
            }
            if (i % 4 == 2) p = inPlane;
            if (i % 4 == 1) {
                // Whether the point sees samples of the lamp rejected as
                // grazing although it is in front of it.
                const orvane::detail::SphericalRect r = orvane::detail::MakeSphericalRect(first, p);
                for (int k = 0; k < 32 && r.S > 0.0f && !(compute::dot(r.d, first.direction) > 0.0f); ++k) {
                    LightSample probe;
                    SampleRectLight(probe, first, p, float2{(k + 0.5f) / 32.0f, (k % 8 + 0.5f) / 8.0f});
                    if (!(probe.pdf > 0.0f)) {
                        ++grazing;
                        break;
                    }
                }
            }
            const float3 n = compute::normalize(float3{dir(rng), dir(rng), dir(rng)} + float3{0, 1e-3f, 0});
            const ShaderGlobals g = test::SurfacePoint(p, n, static_cast<uint32_t>(i % 2));
            // Some visibility learned, so that V is not 1 everywhere.
            test::SamplerPair learn(static_cast<uint32_t>(i));
            LightSample seen;
            ris.SampleLightEmission(nullptr, seen, g, learn.s1, learn.s2);
            if (seen.pdf > 0.0f) seen.pdf = (i % 3 == 0) ? 0.0f : seen.pdf;
            for (int k = 0; k < 4; ++k) ris.RecordSampleResult(g, seen, 1.0f, learn.s1);
            ris.PostSampling(static_cast<uint32_t>(i), nullptr);

            const uint32_t seed = 1000u + static_cast<uint32_t>(i);
            test::SamplerPair a(seed, type), b(seed, type), c(seed, type);
            LightSample batched, streamed, twoSteps;
            ris.SetCandidateBatches(true);
            ris.SampleLightEmission(nullptr, batched, g, a.s1, a.s2);
            ris.SetCandidateBatches(false);
            ris.SampleLightEmission(nullptr, streamed, g, b.s1, b.s2);
            ris.SetCandidateBatches(true);
            // Begun, a number drawn from each sampler as a kernel may draw
            // before the finish, then finished.
            PendingLightSample pending;
            ris.BeginLightEmission(nullptr, twoSteps, pending, g, c.s1, c.s2);
            const float between1 = c.s1.get1D(), between2 = c.s2.get1D();
            ris.FinishLightEmission(twoSteps, pending, g);
            SCOPED_TRACE(testing::Message() << "point " << i);
            for (const LightSample *other : {&streamed, &twoSteps}) {
                SCOPED_TRACE(other == &streamed ? "streamed" : "in two steps");
                ASSERT_EQ(batched.lightIndex, other->lightIndex);
                EXPECT_TRUE(SameFloat(batched.pdf, other->pdf));
                EXPECT_TRUE(SameFloat(batched.selectionPdf, other->selectionPdf));
                EXPECT_TRUE(SameFloat(batched.distance, other->distance));
                for (int k = 0; k < 3; ++k) {
                    EXPECT_TRUE(SameFloat(batched.direction[k], other->direction[k]));
                    EXPECT_TRUE(SameFloat(batched.radiance[k], other->radiance[k]));
                }
                EXPECT_TRUE(SameFloat(batched.uv.x, other->uv.x) && SameFloat(batched.uv.y, other->uv.y));
                EXPECT_EQ(batched.castShadow, other->castShadow);
                EXPECT_EQ(batched.useMis, other->useMis);
                EXPECT_EQ(batched.lightGroup, other->lightGroup);
            }
            // The same numbers were drawn.
            const float next2 = a.s2.get1D(), next1 = a.s1.get1D();
            EXPECT_EQ(next2, b.s2.get1D());
            EXPECT_EQ(next1, b.s1.get1D());
            EXPECT_EQ(next2, between2);
            EXPECT_EQ(next1, between1);
            if (batched.pdf > 0.0f) ++usable;
        }
        EXPECT_GT(usable, 1000);
        if (std::string(c.name).rfind("a tilted rectangle", 0) == 0) {
            EXPECT_GT(grazing, 10);
        }
    }
}

// A thousand small point lights over the plane y = 0, a few of them much
// brighter than the rest.
std::vector<std::shared_ptr<Light>> ManyLights(uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> x(-10.0f, 10.0f), y(0.3f, 2.0f), e(-2.0f, 1.0f);
    std::vector<std::shared_ptr<Light>> lights;
    // Drawn one by one: the order in which a compiler evaluates a call's
    // arguments must not change the scene.
    for (int i = 0; i < 1000; ++i) {
        const float exponent = e(rng);
        const float px = x(rng), py = y(rng), pz = x(rng);
        lights.push_back(MakeTestLight(test::Numbered("l", i), Light::POINT, {px, py, pz}, {0, -1, 0}, {0, 0, 0},
                                       std::pow(10.0f, exponent)));
    }
    return lights;
}

struct Moments {
    double mean = 0, variance = 0;
};

// Irradiance at g by next-event estimation (first channel), n samples.
Moments NEEIrradiance(const LightSampler &sampler, const ShaderGlobals &g, int n, uint32_t seed) {
    test::SamplerPair s(seed);
    double sum = 0, sum2 = 0;
    for (int i = 0; i < n; ++i) {
        LightSample l;
        sampler.SampleLightEmission(nullptr, l, g, s.s1, s.s2);
        double f = 0.0;
        const float cosL = compute::dot(l.direction, g.normal);
        if (l.pdf > 0.0f && l.selectionPdf > 0.0f && cosL > 0.0f) f = l.radiance.x * cosL / (l.pdf * l.selectionPdf);
        sum += f;
        sum2 += f * f;
    }
    Moments m;
    m.mean = sum / n;
    m.variance = sum2 / n - m.mean * m.mean;
    return m;
}

TEST(LightBVHRISSampler, ManyLightsConvergeWithLowerVariance) {
    const std::vector<std::shared_ptr<Light>> lights = ManyLights(21u);
    test::LightScene scene(lights, {-10, 0, -10}, {10, 2, 10});
    auto uniform = scene.Sampler(LIGHT_SAMPLER_UNIFORM);
    auto bvh = scene.Sampler(LIGHT_SAMPLER_BVH);
    auto ris = scene.Sampler(LIGHT_SAMPLER_BVH_RIS);
    const float3 points[] = {{0, 0, 0}, {7, 0, -3}, {-9, 0, 9}};
    const int n = 20000;
    for (const float3 &p : points) {
        SCOPED_TRACE(p.x);
        const ShaderGlobals g = test::SurfacePoint(p, {0, 1, 0});
        double exact = 0.0;
        for (const auto &l : lights) {
            const float3 d = l->position - p;
            const double d2 = compute::dot(d, d);
            exact += l->intensity * std::max(0.0, d.y / std::sqrt(d2)) / d2;
        }
        const Moments mu = NEEIrradiance(*uniform, g, n, 1u);
        const Moments mb = NEEIrradiance(*bvh, g, n, 2u);
        const Moments mr = NEEIrradiance(*ris, g, n / 4, 3u);
        // Means within 5 standard errors of the closed form.
        EXPECT_NEAR(mu.mean, exact, 5.0 * std::sqrt(mu.variance / n));
        EXPECT_NEAR(mb.mean, exact, 5.0 * std::sqrt(mb.variance / n));
        EXPECT_NEAR(mr.mean, exact, 5.0 * std::sqrt(mr.variance / (n / 4)));
        // Variance per sample: the tree clearly helps, and resampling more.
        EXPECT_LT(mb.variance, 0.75 * mu.variance);
        EXPECT_LT(mr.variance, mb.variance);
        std::cout << "irradiance " << exact << ": variance uniform " << mu.variance << ", BVH " << mb.variance
                  << ", BVH-RIS " << mr.variance << "\n";
    }
}

// Irradiance at p (normal n) from a one-sided rectangle of radiance L whose
// corners all lie above p's tangent plane: Lambert's polygon formula,
// (L / 2) sum over edges of the edge's angle times n . the unit normal of
// the plane through p and the edge.
double RectIrradiance(const std::array<float3, 4> &corners, const float3 &p, const float3 &n, double L) {
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) {
        const float3 a = corners[i] - p, b = corners[(i + 1) % 4] - p;
        const double ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z;
        const double la = std::sqrt(ax * ax + ay * ay + az * az), lb = std::sqrt(bx * bx + by * by + bz * bz);
        const double cosAngle = (ax * bx + ay * by + az * bz) / (la * lb);
        const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
        const double lc = std::sqrt(cx * cx + cy * cy + cz * cz);
        sum += std::acos(std::clamp(cosAngle, -1.0, 1.0)) * (n.x * cx + n.y * cy + n.z * cz) / lc;
    }
    return 0.5 * L * std::abs(sum);
}

// The resampled choice is unbiased at any number of candidates, and its
// selection weight counts the candidates drawn: irradiance by next-event
// estimation (no shadows; the visibility table fed random outcomes, so that
// the targets differ from segment to segment) agrees with the closed form
// at 1, 3, 17 and 32 candidates and at the default rule, on one lamp (a tree
// of one leaf: the one-rectangle pass) and on two rectangles and two point
// lights (the general pass). The sample counts give each mean a standard
// error of at most about 0.1 % (checked), so that a bias of 0.5 % fails;
// counting 32 candidates where fewer were drawn would be off by 32 / M.
TEST(LightBVHRISSampler, EveryCandidateCountConvergesToTheClosedForm) {
    struct Rect {
        float3 centre;
        float w, h, L;
    };
    struct Point {
        float3 position;
        float I;
    };
    struct Case {
        const char *name;
        std::vector<Rect> rects;
        std::vector<Point> points;
    };
    const std::vector<Case> cases = {
        {"one lamp", {{{0, 1.99f, 0}, 0.5f, 0.4f, 10.0f}}, {}},
        {"two rectangles and two points",
         {{{0, 1.99f, 0}, 0.5f, 0.4f, 10.0f}, {{1.2f, 1.5f, -0.8f}, 0.3f, 0.6f, 4.0f}},
         {{{-1.0f, 1.2f, 0.5f}, 3.0f}, {{0.7f, 0.8f, 1.1f}, 1.0f}}},
    };
    const float3 shadingPoints[][2] = {{{0.1f, 0.0f, 0.2f}, {0, 1, 0}},
                                       {{-0.4f, 0.3f, -0.3f}, {0.25f, 0.95f, 0.1f}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<Light>> lights;
        for (size_t i = 0; i < c.rects.size(); ++i)
            lights.push_back(DownRect(test::Numbered("r", i), c.rects[i].centre, c.rects[i].w, c.rects[i].h,
                                      c.rects[i].L));
        for (size_t i = 0; i < c.points.size(); ++i)
            lights.push_back(MakeTestLight(test::Numbered("p", i), Light::POINT, c.points[i].position, {0, -1, 0},
                                           {0, 0, 0}, c.points[i].I));
        test::LightScene scene(lights, {-2, 0, -2}, {2, 2, 2});
        auto sampler = scene.Sampler(LIGHT_SAMPLER_BVH_RIS);
        auto &ris = dynamic_cast<LightBVHRISSampler &>(*sampler);
        for (const auto &[p, n0] : shadingPoints) {
            const float3 n = compute::normalize(n0);
            const ShaderGlobals g = test::SurfacePoint(p, n);
            // Random outcomes: about one in a hundred is recorded.
            test::SamplerPair learn(9u);
            for (int i = 0; i < 20000; ++i) {
                LightSample seen;
                ris.SampleLightEmission(nullptr, seen, g, learn.s1, learn.s2);
                if (i % 3 == 0) seen.pdf = 0.0f;
                ris.RecordSampleResult(g, seen, 1.0f, learn.s1);
            }
            ris.PostSampling(0u, nullptr);
            double exact = 0.0;
            for (const Rect &r : c.rects) {
                // DownRect: width along -x (cross(direction, up)), height along z.
                const float3 x{0.5f * r.w, 0, 0}, z{0, 0, 0.5f * r.h};
                const std::array<float3, 4> corners = {r.centre - x - z, r.centre + x - z, r.centre + x + z,
                                                       r.centre - x + z};
                for (const float3 &k : corners) ASSERT_GT(compute::dot(k - p, n), 0.0f) << "a corner below the horizon";
                exact += RectIrradiance(corners, p, n, r.L);
            }
            for (const Point &l : c.points) {
                const float3 d = l.position - p;
                const double d2 = compute::dot(d, d);
                exact += l.I * std::max(0.0, compute::dot(d, n) / std::sqrt(d2)) / d2;
            }
            for (const uint32_t count : {1u, 3u, 17u, 32u, 0u}) {
                SCOPED_TRACE(testing::Message() << "point " << p.x << ", candidates " << count);
                ris.SetCandidateCount(count);
                // Fewer candidates, more noise: more samples.
                const int full = count == 1u ? 1200000 : count == 3u ? 480000 : 80000;
                const int samples = test::DividedSamples(full);
                const Moments m = NEEIrradiance(ris, g, samples, 100u + count);
                const double error = std::sqrt(m.variance / samples);
                EXPECT_LT(error, 0.0011 * exact * test::NoiseWidening(full)) << "too few samples to see 0.5 %";
                EXPECT_NEAR(m.mean, exact, 4.5 * error);
                test::ReportStatistic("point " + std::to_string(p.x) + " candidates " + std::to_string(count),
                                      std::abs(m.mean - exact), 4.5 * error);
            }
            ris.SetCandidateCount(0u);
        }
    }
}

} // namespace
} // namespace orvane
