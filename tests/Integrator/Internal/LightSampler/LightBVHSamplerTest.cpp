// The light BVH: bounds of single lights and their unions against worked
// values, the tree's shape, and the choice of a light: probabilities that
// sum to 1, match the empirical frequencies and equal the pdf each draw
// reports, with and without light-linking sets and infinite lights.

#include "Integrator/Internal/LightSampler/LightAdaptiveSampler.h"
#include "Integrator/Internal/LightSampler/LightBVHRISSampler.h"
#include "Integrator/Internal/LightSampler/LightBVHSampler.h"

#include "Integrator/Internal/LightSampler/LightSamplerTestScene.h"
#include "Support/Concat.h"
#include "Support/StatisticReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

namespace orvane {
namespace {

using compute::float3;
using test::MakeTestLight;

constexpr float kPi = 3.1415927f;

void ExpectNear3(const float3 &a, const float3 &b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(LightBVHBounds, SingleLightBounds) {
    struct Case {
        int type;
        float3 size;
        float sceneScale;
        float half;  // box half-size around the position (cubes only)
        float phi;
        float cosO, cosE;
        bool twoSided;
    };
    const float3 P{1, 2, 3};
    const Case cases[] = {
        {Light::POINT, {0, 0, 0}, 500.0f, 2.5f, 4 * kPi, 1.0f, -1.0f, true},       // point: 0.005 x scale
        {Light::POINT, {0.5f, 0, 0}, 500.0f, 0.5f, 4 * kPi * 0.25f, -1.0f, -1.0f, true}, // sphere
        {Light::DISK, {2, 0, 0}, 10.0f, 2.0f, kPi * 4, 1.0f, 0.0f, false},
        {Light::CYLINDER, {1, 3, 0}, 10.0f, 3.0f, 2 * kPi * 3, -1.0f, 0.0f, true},
        {Light::TORUS, {1, 2, 0}, 10.0f, 2.0f, 4 * kPi * 4, -1.0f, -1.0f, true},
        {Light::MESH, {0, 0, 0}, 500.0f, 5.0f, 4 * kPi, -1.0f, -1.0f, true},     // 0.01 x scale
        {Light::MESH, {1, 2, 0}, 500.0f, 1.732f * 2, 4 * kPi, -1.0f, -1.0f, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        auto l = MakeTestLight("l", c.type, P, {0, 0, 1}, c.size);
        const CPULightBounds b = CreateLightBound(*l, c.sceneScale);
        ExpectNear3(b.b.lower, P - float3{c.half}, 1e-5f);
        ExpectNear3(b.b.upper, P + float3{c.half}, 1e-5f);
        EXPECT_NEAR(b.phi, c.phi, 1e-4f);
        EXPECT_FLOAT_EQ(b.cosTheta_o, c.cosO);
        EXPECT_FLOAT_EQ(b.cosTheta_e, c.cosE);
        EXPECT_EQ(b.twoSided, c.twoSided);
    }
    // A sphere of any radius has no orientation; a point keeps its direction.
    auto sphere = MakeTestLight("s", Light::POINT, P, {1, 0, 0}, {0.1f, 0, 0});
    ExpectNear3(CreateLightBound(*sphere, 1.0f).w, float3{0, 0, 1}, 0.0f);
    auto point = MakeTestLight("p", Light::POINT, P, {1, 0, 0});
    ExpectNear3(CreateLightBound(*point, 1.0f).w, float3{1, 0, 0}, 0.0f);

    // A rectangle 2 wide along up x dir and 4 high along up, facing +z.
    auto rect = MakeTestLight("r", Light::RECT, P, {0, 0, 1}, {2, 4, 0}, 3.0f);
    const CPULightBounds r = CreateLightBound(*rect, 1.0f);
    ExpectNear3(r.b.lower, float3{0, 0, 3}, 1e-6f);
    ExpectNear3(r.b.upper, float3{2, 4, 3}, 1e-6f);
    EXPECT_FLOAT_EQ(r.phi, 24.0f);
    EXPECT_FLOAT_EQ(r.theta_e, kPi / 2);
}

TEST(LightBVHBounds, UnionOfCones) {
    CPULightBounds a, b;
    a.b = box3f{float3{0, 0, 0}, float3{1, 1, 1}};
    b.b = box3f{float3{-1, 2, 0}, float3{0, 3, 1}};
    a.phi = 1.0f;
    b.phi = 2.0f;
    a.w = float3{0, 0, 1};
    b.w = float3{0, 0, -1};
    a.cosTheta_e = b.cosTheta_e = 0.0f;
    b.cosTheta_e = -0.5f;
    // Opposite one-sided emitters: a half-angle of pi/2 about an axis
    // perpendicular to both: wa rotated by pi/2 about normalize(wa x (1, 0, 0))
    // = (0, 1, 0).
    const CPULightBounds u = UnionBounds(a, b);
    EXPECT_NEAR(u.theta_o, kPi / 2, 1e-5f);
    EXPECT_NEAR(compute::dot(u.w, a.w), 0.0f, 1e-5f);
    ExpectNear3(u.w, float3{1, 0, 0}, 1e-5f);
    ExpectNear3(u.b.lower, float3{-1, 0, 0}, 0.0f);
    ExpectNear3(u.b.upper, float3{1, 3, 1}, 0.0f);
    EXPECT_FLOAT_EQ(u.phi, 3.0f);
    EXPECT_FLOAT_EQ(u.cosTheta_e, -0.5f); // the widest spread
    // Anything with a whole-sphere cone gives the whole sphere.
    CPULightBounds s = b;
    s.cosTheta_o = -1.0f;
    const CPULightBounds v = UnionBounds(a, s);
    ExpectNear3(v.w, float3{0, 0, 1}, 0.0f);
    EXPECT_FLOAT_EQ(v.cosTheta_o, -1.0f);
    // A cone that holds the other one is kept.
    CPULightBounds wide = a;
    wide.cosTheta_o = 0.0f;
    CPULightBounds narrow = a;
    narrow.w = compute::normalize(float3{0, 0.1f, 1});
    EXPECT_FLOAT_EQ(UnionBounds(wide, narrow).cosTheta_o, 0.0f);
    ExpectNear3(UnionBounds(wide, narrow).w, wide.w, 0.0f);
}

TEST(LightBVHBounds, CostAndImportance) {
    CPULightBounds b;
    b.b = box3f{float3{-1, -1, -1}, float3{1, 1, 1}};
    b.phi = 2.0f;
    b.w = float3{0, 0, 1};
    b.cosTheta_o = 1.0f;
    b.cosTheta_e = 0.0f;
    // A node box flat along the split axis takes the aspect factor 1.
    const box3f flat{float3{0, 0, 0}, float3{4, 2, 0}};
    const box3f cube{float3{0, 0, 0}, float3{4, 4, 4}};
    EXPECT_FLOAT_EQ(EvaluateSplitCost(b, flat, 2), EvaluateSplitCost(b, cube, 0));
    EXPECT_FLOAT_EQ(EvaluateSplitCost(b, flat, 1), 2.0f * EvaluateSplitCost(b, cube, 0));
    // Mw of a one-sided emitter (theta_o 0, theta_e pi/2) is pi; area 24.
    EXPECT_NEAR(EvaluateSplitCost(b, cube, 0), kPi * 2.0f * 24.0f, 1e-3f);

    const float3 none{0, 0, 0};
    CPULightBounds zero = b;
    zero.phi = 0.0f;
    EXPECT_FLOAT_EQ(zero.Importance(float3{0, 0, 10}, none), 0.001f);
    // Far behind a one-sided emitter: exactly 0, in both forms.
    EXPECT_EQ(b.Importance(float3{0, 0, -100}, none), 0.0f);
    EXPECT_EQ(LightBoundsImportance(b.ToKernel(), float3{0, 0, -100}, none), 0.0f);
    // Inside the bounding sphere: phi / r^2 with r^2 = 3, whatever the normal.
    EXPECT_NEAR(b.Importance(float3{0.2f, 0, 0}, float3{1, 0, 0}), 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(LightBoundsImportance(b.ToKernel(), float3{0.2f, 0, 0}, float3{1, 0, 0}), 2.0f / 3.0f, 1e-6f);
    // In front, on the axis, facing the light: phi / d^2.
    EXPECT_NEAR(LightBoundsImportance(b.ToKernel(), float3{0, 0, 10}, float3{0, 0, -1}), 2.0f / 100.0f, 1e-6f);
    EXPECT_NEAR(b.Importance(float3{0, 0, 10}, float3{0, 0, -1}), 2.0f / 100.0f, 1e-6f);
}

TEST(LightBVHSampler, TreeShape) {
    // n lights along x: 2n - 1 nodes in pre-order, every leaf once.
    std::vector<std::shared_ptr<Light>> lights;
    for (int i = 0; i < 9; ++i) lights.push_back(MakeTestLight(test::Numbered("l", i), Light::POINT, {float(i), 0, 0}));
    lights.push_back(MakeTestLight("sun", Light::DIRECTIONAL, {0, 0, 0}, {0, -1, 0}, {1, 0, 0}));
    test::LightScene scene(lights, {0, -1, -1}, {8, 1, 1});
    auto sampler = scene.Sampler(LIGHT_SAMPLER_BVH);
    auto *bvh = dynamic_cast<LightBVHSampler *>(sampler.get());
    ASSERT_NE(bvh, nullptr);
    EXPECT_FALSE(bvh->MultipleLightSets());
    EXPECT_EQ(bvh->BoundedLightCount(), 9u);
    EXPECT_EQ(bvh->InfiniteLightCount(), 1u);
    ASSERT_EQ(bvh->NodeCount(), 17u);
    EXPECT_EQ(bvh->InfiniteLights(), std::vector<uint32_t>{9u}); // the table's tail
    std::vector<int> seen(9, 0);
    const auto &nodes = bvh->Nodes();
    for (uint32_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].isLeaf) {
            ASSERT_LT(nodes[i].childOrLightIndex, 9u);
            ++seen[nodes[i].childOrLightIndex];
        } else {
            EXPECT_GT(nodes[i].childOrLightIndex, i + 1u);
            EXPECT_LT(nodes[i].childOrLightIndex, nodes.size());
        }
    }
    for (int s : seen) EXPECT_EQ(s, 1);

    // Two coincident lights: no split axis, the median split gives two leaves.
    test::LightScene twin({MakeTestLight("a", Light::POINT, {1, 1, 1}), MakeTestLight("b", Light::POINT, {1, 1, 1})},
                          {0, 0, 0}, {2, 2, 2});
    auto t = twin.Sampler(LIGHT_SAMPLER_BVH);
    const auto &tn = dynamic_cast<LightBVHSampler *>(t.get())->Nodes();
    ASSERT_EQ(tn.size(), 3u);
    EXPECT_EQ(tn[0].isLeaf, 0u);
    EXPECT_EQ(tn[0].childOrLightIndex, 2u);
}

// Draws n light indices at g and checks them against SelectionPdf: the
// probabilities sum to 1, every draw reports the probability of its light,
// and the frequencies pass a chi-square test.
void CheckSelection(const LightBVHSampler &sampler, const ShaderGlobals &g, int n, uint32_t seed) {
    const uint32_t count = sampler.LightCount();
    std::vector<double> p(count);
    double sum = 0.0;
    for (uint32_t i = 0; i < count; ++i) sum += p[i] = sampler.SelectionPdf(g, i);
    EXPECT_NEAR(sum, 1.0, 1e-5);
    std::vector<double> hits(count, 0.0);
    test::SamplerPair s(seed);
    for (int k = 0; k < n; ++k) {
        float pdf = -1.0f;
        const uint32_t i = sampler.SampleLightIndex(g, s.s2, s.s1, pdf);
        ASSERT_LT(i, count);
        ASSERT_NEAR(pdf, p[i], 1e-5 * p[i] + 1e-7) << "light " << i;
        hits[i] += 1.0;
    }
    double chi2 = 0.0;
    int cells = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const double e = p[i] * n;
        if (e < 5.0) {
            EXPECT_LT(hits[i], 5.0 + 6.0 * std::sqrt(e + 1.0));
            continue;
        }
        chi2 += (hits[i] - e) * (hits[i] - e) / e;
        ++cells;
    }
    ASSERT_GT(cells, 1);
    const double limit = test::ChiSquareLimit(cells - 1);
    EXPECT_LT(chi2, limit) << cells << " cells";
    test::ReportStatistic("chi_square seed " + std::to_string(seed), chi2, limit);
}

std::vector<std::shared_ptr<Light>> MixedLights(int bounded, int infinite, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-4.0f, 4.0f), h(0.5f, 3.0f), e(0.1f, 5.0f);
    std::vector<std::shared_ptr<Light>> lights;
    for (int i = 0; i < bounded; ++i) {
        const int kind = i % 3;
        const int type = kind == 2 ? Light::RECT : Light::POINT;
        const float3 size = kind == 0 ? float3{0, 0, 0} : float3{0.2f, 0.3f, 0};
        lights.push_back(MakeTestLight(test::Numbered("b", i), type, {u(rng), h(rng), u(rng)}, {0, -1, 0}, size, e(rng)));
        lights.back()->up = float3{0, 0, 1};
    }
    for (int i = 0; i < infinite; ++i)
        lights.push_back(MakeTestLight(test::Numbered("sun", i), Light::DIRECTIONAL, {0, 0, 0}, {0, -1, 0}, {1, 0, 0}));
    return lights;
}

TEST(LightBVHSampler, SelectionProbabilities) {
    test::LightScene scene(MixedLights(40, 2, 7u), {-4, 0, -4}, {4, 3, 4});
    auto sampler = scene.Sampler(LIGHT_SAMPLER_BVH);
    const auto &bvh = dynamic_cast<const LightBVHSampler &>(*sampler);
    // Tree and each of the two infinite lights: 1/3 each.
    const ShaderGlobals g = test::SurfacePoint({0.5f, 0, -1}, {0, 1, 0});
    EXPECT_NEAR(bvh.SelectionPdf(g, 40), 1.0f / 3.0f, 1e-6f);
    CheckSelection(bvh, g, 200000, 3u);
    // A point without a surface normal (in a medium), above the lights.
    CheckSelection(bvh, test::SurfacePoint({2, 4, 2}, {0, 0, 0}), 100000, 4u);
}

TEST(LightBVHSampler, LightSetsAndDegenerateCases) {
    std::vector<std::shared_ptr<Light>> lights = MixedLights(12, 1, 11u);
    // Lights 0..3 do not light set "A"; every bounded light is kept out of "B".
    for (int i = 0; i < 4; ++i) lights[i]->excludeSets = {"A"};
    for (int i = 0; i < 12; ++i) lights[i]->excludeSets.insert("B");
    lights[5]->excludeSets.insert("unused");
    test::LightScene scene(lights, {-4, 0, -4}, {4, 3, 4}, {"A", "B"});
    auto sampler = scene.Sampler(LIGHT_SAMPLER_BVH);
    const auto &bvh = dynamic_cast<const LightBVHSampler &>(*sampler);
    ASSERT_TRUE(bvh.MultipleLightSets());
    EXPECT_EQ(bvh.LightSetCount(), 3u);
    EXPECT_EQ(bvh.NodeCountOfSet(0), 23u);
    EXPECT_EQ(bvh.NodeCountOfSet(1), 15u);
    EXPECT_EQ(bvh.NodeOffset(2), LightBVHSampler::kNoTree);
    EXPECT_EQ(bvh.LightOffset(2), 20u); // the running light total

    const ShaderGlobals inA = test::SurfacePoint({0, 0, 0}, {0, 1, 0}, 1);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(bvh.SelectionPdf(inA, i), 0.0f);
    CheckSelection(bvh, inA, 100000, 5u);
    // Set "B" has no bounded light: always the infinite one.
    const ShaderGlobals inB = test::SurfacePoint({0, 0, 0}, {0, 1, 0}, 2);
    test::SamplerPair s(9u);
    for (int k = 0; k < 100; ++k) {
        float pdf = 0.0f;
        EXPECT_EQ(bvh.SampleLightIndex(inB, s.s2, s.s1, pdf), 12u);
        EXPECT_EQ(pdf, 1.0f);
    }
    // A set the tables do not know chooses as set 0.
    const ShaderGlobals unknown = test::SurfacePoint({1, 0, 1}, {0, 1, 0}, 77);
    const ShaderGlobals set0 = test::SurfacePoint({1, 0, 1}, {0, 1, 0}, 0);
    for (uint32_t i = 0; i < 13; ++i) EXPECT_EQ(bvh.SelectionPdf(unknown, i), bvh.SelectionPdf(set0, i));

    // No lights: nothing is ever chosen.
    test::LightScene empty({}, {0, 0, 0}, {0, 0, 0});
    auto none = empty.Sampler(LIGHT_SAMPLER_BVH);
    float pdf = 1.0f;
    EXPECT_EQ(none->SampleLightIndex(inA, s.s2, s.s1, pdf), 0u);
    EXPECT_EQ(pdf, 0.0f);
    EXPECT_FALSE(none->LightingAvailable());
    // One bounded light: a single leaf, chosen without a random number.
    test::LightScene one({MakeTestLight("p", Light::POINT, {0, 1, 0})}, {0, 0, 0}, {0, 0, 0});
    auto single = one.Sampler(LIGHT_SAMPLER_BVH);
    EXPECT_EQ(single->SampleLightIndex(inA, s.s2, s.s1, pdf), 0u);
    EXPECT_EQ(pdf, 1.0f);
}

TEST(LightBVHSampler, TooManyLightSetsAreCapped) {
    std::vector<std::string> sets;
    for (int i = 0; i < 40; ++i) sets.push_back(test::Numbered("set", i));
    std::vector<std::shared_ptr<Light>> lights = MixedLights(6, 0, 13u);
    lights[0]->excludeSets = {"set35", "set3"};
    test::LightScene scene(lights, {-4, 0, -4}, {4, 3, 4}, sets);
    auto sampler = scene.Sampler(LIGHT_SAMPLER_BVH);
    const auto &bvh = dynamic_cast<const LightBVHSampler &>(*sampler);
    EXPECT_EQ(bvh.LightSetCount(), 32u);
    // set3 has index 4 ("default" is 0): light 0 is not in its tree.
    EXPECT_EQ(bvh.SelectionPdf(test::SurfacePoint({0, 0, 0}, {0, 1, 0}, 4), 0), 0.0f);
    // Set 36 (set35) is beyond the tables and chooses as set 0.
    const ShaderGlobals beyond = test::SurfacePoint({0, 0, 0}, {0, 1, 0}, 36);
    EXPECT_GT(bvh.SelectionPdf(beyond, 0), 0.0f);
    CheckSelection(bvh, beyond, 50000, 6u);
}

TEST(LightSamplerFactory, TypesMapToSamplers) {
    test::LightScene scene(MixedLights(3, 1, 1u), {-4, 0, -4}, {4, 3, 4});
    test::LightScene empty({}, {0, 0, 0}, {1, 1, 1});
    EXPECT_NE(dynamic_cast<LightBVHRISSampler *>(scene.Sampler(0).get()), nullptr);
    EXPECT_NE(dynamic_cast<LightBVHRISSampler *>(scene.Sampler(9).get()), nullptr);
    EXPECT_NE(dynamic_cast<LightBVHRISSampler *>(scene.Sampler(LIGHT_SAMPLER_BVH_RIS).get()), nullptr);
    auto bvh = scene.Sampler(LIGHT_SAMPLER_BVH);
    EXPECT_NE(dynamic_cast<LightBVHSampler *>(bvh.get()), nullptr);
    EXPECT_EQ(dynamic_cast<LightBVHRISSampler *>(bvh.get()), nullptr);
    EXPECT_NE(dynamic_cast<LightAdaptiveSampler *>(scene.Sampler(LIGHT_SAMPLER_ADAPTIVE).get()), nullptr);
    auto automatic = empty.Sampler(0);
    EXPECT_EQ(dynamic_cast<LightBVHSampler *>(automatic.get()), nullptr);
    EXPECT_FALSE(automatic->LightingAvailable());
}

} // namespace
} // namespace orvane
