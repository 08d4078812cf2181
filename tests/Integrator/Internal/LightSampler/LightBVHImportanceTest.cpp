// The light BVH's fast paths against the straightforward evaluation: the
// precomputed node importance equals LightBoundsImportance bit for bit, the
// BVH sampler's choice equals DescendLightBVH over the plain nodes, and the
// BVH-RIS sampler equals a plain streaming-reservoir loop over those
// descents (same draws, same chosen light, same densities and radiance), on
// random scenes of many lights of several kinds, with light sets and a
// visibility cache that has learned something.

#include "Integrator/Internal/LightSampler/LightBVHImportance.h"
#include "Integrator/Internal/LightSampler/LightBVHRISSampler.h"
#include "Integrator/Internal/LightSampler/LightBVHTraversal.h"

#include "Integrator/Internal/LightSampler/LightSamplerTestScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace orvane {
namespace {

using compute::float3;
using test::MakeTestLight;

// Points, spheres, spots and one-sided rects scattered over a 40 x 40 area;
// every fifth light is kept out of set "A". `infinite` directional lights
// follow.
std::vector<std::shared_ptr<Light>> RandomLights(int count, int infinite, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> x(-20.0f, 20.0f), y(0.2f, 6.0f), u(-1.0f, 1.0f), e(-2.0f, 1.0f),
        size(0.05f, 1.5f);
    std::vector<std::shared_ptr<Light>> lights;
    for (int i = 0; i < count; ++i) {
        const float3 p{x(rng), y(rng), x(rng)};
        float3 d{u(rng), u(rng) - 0.8f, u(rng)};
        d = compute::normalize(d);
        const float I = std::pow(10.0f, e(rng));
        std::shared_ptr<Light> l;
        switch (i % 4) {
        case 0: l = MakeTestLight("p" + std::to_string(i), Light::POINT, p, d, {0, 0, 0}, I); break;
        case 1: l = MakeTestLight("s" + std::to_string(i), Light::POINT, p, d, {size(rng), 0, 0}, I); break;
        case 2:
            l = MakeTestLight("r" + std::to_string(i), Light::RECT, p, d, {size(rng), size(rng), 0}, I);
            break;
        default:
            l = MakeTestLight("t" + std::to_string(i), Light::POINT, p, d, {0, 0, 0}, I);
            l->spot = true;
            l->spotAngle = 30.0f + 40.0f * (u(rng) + 1.0f);
            l->softness = 0.3f;
            break;
        }
        if (i % 5 == 0) l->excludeSets = {"A"};
        lights.push_back(l);
    }
    for (int i = 0; i < infinite; ++i)
        lights.push_back(MakeTestLight("sun" + std::to_string(i), Light::DIRECTIONAL, {0, 0, 0}, {0.3f, -1, 0.2f}));
    return lights;
}

// Shading points on the ground, above it and inside the light field, with a
// normal, a tilted one, or none (a point in a medium).
std::vector<ShaderGlobals> RandomPoints(int count, uint32_t sets, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> x(-25.0f, 25.0f), y(0.0f, 5.0f), u(-1.0f, 1.0f);
    std::vector<ShaderGlobals> points;
    for (int i = 0; i < count; ++i) {
        float3 n{0, 1, 0};
        if (i % 3 == 1) n = compute::normalize(float3{u(rng), u(rng), u(rng)} + float3{0, 0.01f, 0});
        if (i % 7 == 3) n = float3{0, 0, 0};
        const float3 p{x(rng), i % 2 == 0 ? 0.0f : y(rng), x(rng)};
        points.push_back(test::SurfacePoint(p, n, sets > 0u ? static_cast<uint32_t>(i) % (sets + 1u) : 0u));
    }
    return points;
}

// The plain tree of the shading point's set, as the sampler's tables give
// it.
LightBVHTree PlainTree(const LightBVHSampler &bvh, const ShaderGlobals &g) {
    LightBVHTree t;
    t.nodes = bvh.Nodes().data();
    if (!bvh.MultipleLightSets()) return t;
    const uint32_t set = g.lightingSet < bvh.LightSetCount() ? g.lightingSet : 0u;
    t.lightIndices = bvh.LightIndices().data();
    t.nodeOffset = bvh.NodeOffset(set);
    t.lightOffset = bvh.LightOffset(set);
    return t;
}

void ExpectSameFloat(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) EXPECT_EQ(std::isnan(a), std::isnan(b));
    else EXPECT_EQ(a, b);
}

TEST(LightBVHImportance, EqualsThePlainImportance) {
    test::LightScene scene(RandomLights(300, 0, 3u), {-20, 0, -20}, {20, 6, 20});
    auto sampler = scene.Sampler(LIGHT_SAMPLER_BVH);
    const auto &bvh = dynamic_cast<const LightBVHSampler &>(*sampler);
    std::vector<LightBVHCompactNode> nodes = bvh.Nodes();
    // Hand-made bounds for the special branches: zero power, a receiver
    // inside the bound, a bound facing away beyond its spread.
    LightBVHCompactNode dark;
    dark.lightBounds.b = box3f{float3{0, 0, 0}, float3{1, 1, 1}};
    LightBVHCompactNode facing = nodes.front();
    facing.lightBounds.w = float3{0, 1, 0};
    facing.lightBounds.cosTheta_o = 1.0f;
    facing.lightBounds.cosTheta_e = 0.0f;
    facing.lightBounds.twoSided = 0u;
    facing.lightBounds.b = box3f{float3{-0.1f, 10.0f, -0.1f}, float3{0.1f, 10.2f, 0.1f}};
    nodes.push_back(dark);
    nodes.push_back(facing);
    const std::vector<ShaderGlobals> points = RandomPoints(200, 0, 4u);
    int zero = 0;
    for (size_t j = 0; j < nodes.size(); ++j) {
        // Node j and its neighbour as the two children of one interior node.
        const LightBVHCompactNode &a = nodes[j], &b = nodes[(j + 7u) % nodes.size()];
        LightBVHCompactNode parent;
        parent.childOrLightIndex = 2u;
        const std::vector<LightBVHImportanceNode> trio = MakeLightBVHImportanceNodes({parent, a, b});
        std::vector<LightBVHDescentNode> descent(1);
        MakeLightBVHDescentNodes(trio, 0u, 1u, 0u, descent); // only the parent
        for (const ShaderGlobals &g : points) {
            const LightBVHReceiver rc = MakeLightBVHReceiver(g.position, g.normal);
            const float plainA = LightBoundsImportance(a.lightBounds, g.position, g.normal);
            const float plainB = LightBoundsImportance(b.lightBounds, g.position, g.normal);
            ExpectSameFloat(LightBVHNodeImportance(trio[1], rc), plainA);
            float i0 = -1.0f, i1 = -1.0f;
            LightBVHChildImportances(descent[0], rc, i0, i1);
            ExpectSameFloat(i0, plainA);
            ExpectSameFloat(i1, plainB);
            zero += plainA == 0.0f;
        }
    }
    EXPECT_GT(zero, 0); // the facing-away branch was taken
}

// Every interior node evaluated at once, eight children at a time, gives
// each node the left-child probability its own evaluation gives: over the
// nodes of random trees (leaves skipped, the octets' last one part filled)
// and over pairs of bounds with the special branches, from receivers with
// and without a normal.
TEST(LightBVHImportance, WholeTreeEvaluationEqualsTheNodesOwn) {
    LightBVHCompactNode dark;
    dark.lightBounds.b = box3f{float3{0, 0, 0}, float3{1, 1, 1}};
    const std::vector<ShaderGlobals> points = RandomPoints(120, 0, 5u);
    for (const int lights : {1, 2, 7, 200}) {
        SCOPED_TRACE(lights);
        test::LightScene scene(RandomLights(lights, 0, 6u + static_cast<uint32_t>(lights)), {-20, 0, -20},
                               {20, 6, 20});
        auto sampler = scene.Sampler(LIGHT_SAMPLER_BVH);
        const auto &bvh = dynamic_cast<const LightBVHSampler &>(*sampler);
        std::vector<LightBVHCompactNode> nodes = bvh.Nodes();
        const uint32_t treeNodes = static_cast<uint32_t>(nodes.size());
        // Then, after the tree, the bounds as the children of lone interior
        // nodes: each with its neighbour, and with a zero-power bound.
        const std::vector<LightBVHCompactNode> bounds = nodes;
        nodes.push_back(dark);
        const uint32_t darkIndex = treeNodes;
        std::vector<LightBVHImportanceNode> importance = MakeLightBVHImportanceNodes(nodes);
        std::vector<LightBVHDescentNode> descent(nodes.size());
        MakeLightBVHDescentNodes(importance, 0u, treeNodes, 0u, descent);
        for (size_t j = 0; j < bounds.size(); ++j) {
            LightBVHCompactNode parent;
            parent.childOrLightIndex = 2u;
            const std::vector<LightBVHImportanceNode> trio = MakeLightBVHImportanceNodes(
                {parent, bounds[j], j % 2 == 0 ? bounds[(j + 1u) % bounds.size()] : nodes[darkIndex]});
            std::vector<LightBVHDescentNode> one(1);
            MakeLightBVHDescentNodes(trio, 0u, 1u, 0u, one);
            descent.push_back(one[0]);
        }
        const uint32_t end = static_cast<uint32_t>(descent.size());
        ASSERT_LE(end, LightBVHDescentCache::kSlots);
        const std::vector<LightBVHChildOctet> octets = MakeLightBVHChildOctets(descent.data(), 0u, end);
        uint32_t interior = 0;
        for (uint32_t i = 0; i < end; ++i) interior += descent[i].isLeaf == 0u;
        EXPECT_EQ(octets.size(), (interior + 3u) / 4u);
        LightBVHDescentCache cache;
        for (const ShaderGlobals &g : points) {
            const LightBVHReceiver rc = MakeLightBVHReceiver(g.position, g.normal);
            cache.Clear();
            cache.Fill(octets.data(), octets.size(), rc);
            for (uint32_t i = 0; i < end; ++i) {
                if (descent[i].isLeaf != 0u) continue;
                const LightBVHDescentNode poisoned{}; // a found value never reads the node
                ExpectSameFloat(cache.LeftProbability(poisoned, i, rc), LightBVHLeftProbability(descent[i], rc));
            }
        }
    }
}

// The BVH sampler (with infinite lights competing, and with light sets):
// the same light and pdf as the plain descent, and the same draws.
TEST(LightBVHImportance, BVHSamplerEqualsThePlainDescent) {
    const struct {
        int lights, infinite;
        std::vector<std::string> sets;
    } cases[] = {{1, 0, {}}, {2, 0, {}}, {200, 0, {}}, {200, 2, {}}, {150, 1, {"A", "B"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lights);
        test::LightScene scene(RandomLights(c.lights, c.infinite, 5u), {-20, 0, -20}, {20, 6, 20}, c.sets);
        auto sampler = scene.Sampler(LIGHT_SAMPLER_BVH);
        const auto &bvh = dynamic_cast<const LightBVHSampler &>(*sampler);
        const float infiniteCount = static_cast<float>(c.infinite);
        const float treeShare = 1.0f - infiniteCount / (infiniteCount + 1.0f);
        test::SamplerPair fast(7u), plain(7u);
        for (const ShaderGlobals &g : RandomPoints(100, static_cast<uint32_t>(c.sets.size()), 8u)) {
            for (int k = 0; k < 8; ++k) {
                float pdf = 0.0f;
                const uint32_t light = bvh.SampleLightIndex(g, fast.s2, fast.s1, pdf);
                if (light >= static_cast<uint32_t>(c.lights)) { // an infinite light: the plain side draws alike
                    plain.s1.get1D();
                    plain.s2.get1D();
                    continue;
                }
                float plainPdf = 1.0f;
                if (c.infinite > 0) {
                    plain.s1.get1D();
                    plainPdf = treeShare;
                }
                const uint32_t plainLight =
                    DescendLightBVH(PlainTree(bvh, g), g.position, g.normal, plain.s2, plainPdf);
                ASSERT_EQ(light, plainLight);
                ExpectSameFloat(pdf, plainPdf);
            }
            ASSERT_EQ(fast.s2.get1D(), plain.s2.get1D());
        }
    }
}

// The resampling as one plain streaming pass over `candidates` plain
// descents.
void PlainRIS(const LightBVHRISSampler &ris, LightSample &sample, const ShaderGlobals &g, SamplerState &s,
              uint32_t candidates) {
    const bool hasTree = ris.BoundedLightCount() > 0u && PlainTree(ris, g).nodeOffset != LightBVHSampler::kNoTree;
    float weightSum = 0.0f, chosenTarget = 0.0f;
    for (uint32_t i = 0; i < candidates; ++i) {
        LightSample c;
        c.selectionPdf = hasTree ? 1.0f : 0.0f;
        c.lightIndex = hasTree ? DescendLightBVH(PlainTree(ris, g), g.position, g.normal, s, c.selectionPdf) : 0u;
        c.rayOffset = 0.0f;
        c.pdf = 0.0f;
        c.radiance = float3{0.0f, 0.0f, 0.0f};
        if (c.selectionPdf > 0.0f) ris.SampleLightEmission(nullptr, c.lightIndex, c, g, s, s);
        if (!(c.pdf > 0.0f)) continue;
        const LightVisibilityCache &cache = ris.VisibilityCache();
        const float V = cache.Estimate(cache.SegmentKey(g.position, c.direction, c.distance));
        // A point without a normal (in a medium) weighs every direction by 1.
        const float cosine = compute::dot(g.normal, g.normal) > 1e-12f ? std::abs(compute::dot(g.normal, c.direction)) : 1.0f;
        const float target = cosine * compute::reduce_max(c.radiance) * V;
        const float w = target / (c.pdf * c.selectionPdf);
        weightSum += w;
        if (s.get1D() * weightSum < w) {
            chosenTarget = target;
            sample = c;
        }
    }
    if (weightSum > 0.0f) {
        sample.selectionPdf = ((static_cast<float>(candidates) * chosenTarget) / weightSum) / sample.pdf;
    } else {
        sample.pdf = 0.0f;
        sample.selectionPdf = 0.0f;
        sample.radiance = float3{0.0f, 0.0f, 0.0f};
    }
}

TEST(LightBVHImportance, RISSamplerEqualsThePlainReservoir) {
    const struct {
        int lights;
        std::vector<std::string> sets;
    } cases[] = {{1, {}}, {3, {}}, {400, {}}, {120, {"A", "B"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lights);
        test::LightScene scene(RandomLights(c.lights, 0, 9u), {-20, 0, -20}, {20, 6, 20}, c.sets);
        auto sampler = scene.Sampler(LIGHT_SAMPLER_BVH_RIS);
        const auto &ris = dynamic_cast<const LightBVHRISSampler &>(*sampler);
        const std::vector<ShaderGlobals> points = RandomPoints(60, static_cast<uint32_t>(c.sets.size()), 10u);
        // Teach the cache that the segments towards the lights from every
        // other point are mostly blocked.
        for (size_t i = 0; i < points.size(); i += 2)
            for (const auto &l : scene.resource.lighting.lights) {
                const float3 d = l->position - points[i].position;
                const float dist = compute::length(d);
                const uint32_t key = ris.VisibilityCache().SegmentKey(points[i].position, d / dist, dist);
                for (int k = 0; k < 40; ++k) ris.VisibilityCache().Record(key, k % 4 == 0);
            }
        sampler->PostSampling(0u, nullptr);
        // The sampler's rule: one light alone, kOneLightCandidates.
        const uint32_t candidates =
            c.lights == 1 ? LightBVHRISSampler::kOneLightCandidates : LightBVHRISSampler::kCandidates;
        test::SamplerPair fast(11u), plain(11u);
        int kept = 0;
        for (const ShaderGlobals &g : points) {
            for (int k = 0; k < 4; ++k) {
                LightSample a, b;
                ris.SampleLightEmission(nullptr, a, g, fast.s1, fast.s2);
                PlainRIS(ris, b, g, plain.s2, candidates);
                ASSERT_EQ(a.lightIndex, b.lightIndex);
                ExpectSameFloat(a.selectionPdf, b.selectionPdf);
                ExpectSameFloat(a.pdf, b.pdf);
                ExpectSameFloat(a.distance, b.distance);
                for (int j = 0; j < 3; ++j) {
                    ExpectSameFloat(a.radiance[j], b.radiance[j]);
                    ExpectSameFloat(a.direction[j], b.direction[j]);
                }
                kept += a.pdf > 0.0f;
            }
            ASSERT_EQ(fast.s2.get1D(), plain.s2.get1D());
        }
        EXPECT_GT(kept, 0);
    }
}

} // namespace
} // namespace orvane
