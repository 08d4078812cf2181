// The hierarchy of light boxes finds exactly the boxes a test of every box
// finds (and its root's test drops none of them), and scattered rays through
// it gather, light for light, the same emission with the same weights as
// each light alone gives them.

#include "Integrator/Internal/LightSampler/LightBoxBVH.h"
#include "Integrator/Internal/LightSampler/LightSamplerTestSupport.h"
#include "Integrator/Internal/LightSampler/LightUniformSampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

namespace orvane {
namespace {

using compute::float3;
using compute::float4;

float3 RandomDirection(std::mt19937 &rng, bool axisAligned) {
    std::normal_distribution<float> g;
    if (axisAligned) {
        // Exact zeros in two components: the slab test's infinite
        // reciprocals, and origins on slab faces give NaN products.
        float3 w{0.0f, 0.0f, 0.0f};
        w[rng() % 3u] = (rng() & 1u) ? 1.0f : -1.0f;
        return w;
    }
    for (;;) {
        const float3 w{g(rng), g(rng), g(rng)};
        const float l = compute::length(w);
        if (l > 1e-3f) return w / l;
    }
}

TEST(LightBoxBVH, FindsExactlyTheBoxesThatEveryBoxTestFinds) {
    std::mt19937 rng{20261228u};
    std::uniform_real_distribution<float> place{-10.0f, 10.0f}, half{0.0f, 1.5f};
    for (uint32_t count : {0u, 1u, 2u, 3u, 17u, 1000u}) {
        std::vector<LightBoxBVH::Box> boxes;
        for (uint32_t i = 0; i < count; ++i) {
            const float3 c{place(rng), place(rng), place(rng)};
            // Some boxes of no extent along an axis, some on integer grid
            // planes that axis-aligned rays start on.
            float3 h{half(rng), half(rng), i % 5u == 0u ? 0.0f : half(rng)};
            const float3 centre = i % 7u == 0u ? float3{std::round(c.x), std::round(c.y), std::round(c.z)} : c;
            boxes.push_back({centre - h, centre + h, 3u * i + 1u});
        }
        LightBoxBVH bvh;
        bvh.Build(boxes);
        EXPECT_EQ(bvh.BoxCount(), count);
        for (int r = 0; r < 3000; ++r) {
            const bool aligned = r % 4 == 0;
            float3 o{place(rng), place(rng), place(rng)};
            if (aligned && count > 0u) {
                // Start on a box's face plane.
                const auto &b = boxes[rng() % count];
                o = float3{b.lower.x, std::round(o.y), b.upper.z};
            }
            const float3 w = RandomDirection(rng, aligned);
            const float tMax = std::array<float, 4>{0.5f, 4.0f, 30.0f, 1e13f}[r % 4];
            const float3 inv{1.0f / w.x, 1.0f / w.y, 1.0f / w.z};
            std::vector<uint32_t> expected, found;
            for (const auto &b : boxes)
                if (SegmentMeetsBox(o, inv, tMax, b.lower, b.upper)) expected.push_back(b.light);
            bvh.Query(o, w, tMax, [&](uint32_t light) { found.push_back(light); });
            std::sort(found.begin(), found.end());
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(found, expected) << count << " boxes, ray " << r;
            // The root's test never drops a box the query finds, and of a
            // lone box it is the box's own test.
            const bool missed = bvh.MissesRoot(o, w, tMax);
            if (missed) {
                ASSERT_TRUE(found.empty()) << count << " boxes, ray " << r;
            }
            if (count == 1u) {
                ASSERT_EQ(missed, found.empty()) << "ray " << r;
            }
        }
    }
}

TEST(LightBoxBVH, BoxesWithANaNCornerAreTestedByEveryQuery) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<LightBoxBVH::Box> boxes{{float3{0, 0, 0}, float3{1, 1, 1}, 0u},
                                        {float3{nan, 0, 0}, float3{nan, 1, 1}, 1u},
                                        {float3{5, 5, 5}, float3{6, 6, 6}, 2u}};
    LightBoxBVH bvh;
    bvh.Build(boxes);
    EXPECT_EQ(bvh.BoxCount(), 3u);
    std::vector<uint32_t> found;
    bvh.Query(float3{0.5f, 0.5f, -1.0f}, float3{0, 0, 1}, 10.0f, [&](uint32_t l) { found.push_back(l); });
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<uint32_t>{0u, 1u}));
    // A box outside the hierarchy keeps every segment a candidate.
    EXPECT_FALSE(bvh.MissesRoot(float3{-5, -5, -5}, float3{-1, 0, 0}, 1.0f));
}

// Random scenes of rectangles, spheres and disks, a few of them without
// shadows (which scattered rays never find), and random rays and segments:
// the contributions the table gathers are, one for one and bit for bit,
// those each light gives when it is the only light.
TEST(LightBoxBVH, ScatteredRaysGatherWhatEachLightAloneGives) {
    std::mt19937 rng{7u};
    std::uniform_real_distribution<float> place{-4.0f, 4.0f}, size{0.1f, 1.2f}, unit{0.0f, 1.0f};
    using Contribution = std::tuple<float, float, float, float, float, float, uint32_t>;
    for (uint32_t count : {1u, 10u, 120u}) {
        std::vector<std::shared_ptr<Light>> lights;
        for (uint32_t i = 0; i < count; ++i) {
            const int type = std::array<int, 3>{Light::RECT, Light::POINT, Light::DISK}[i % 3u];
            const float s = size(rng);
            auto l = test::MakeTestLight("light" + std::to_string(i), type, float3{place(rng), place(rng), place(rng)},
                                         RandomDirection(rng, false), float3{s, size(rng), 1.0f}, 0.5f + unit(rng));
            l->color = float4{unit(rng), unit(rng), unit(rng), 0.0f};
            l->multipliers = float4{1.0f, 0.5f + unit(rng), 1.0f, 0.25f + unit(rng)};
            if (i % 11u == 5u) l->castShadow = false;
            lights.push_back(l);
        }
        LightUniformSampler all;
        all.BuildFromLights(lights, nullptr);
        ASSERT_EQ(all.LightCount(), count);
        std::vector<LightUniformSampler> alone(count);
        for (uint32_t i = 0; i < count; ++i) alone[i].BuildFromLights({lights[i]}, nullptr);

        ShaderGlobals g;
        size_t met = 0;
        for (int r = 0; r < 2000; ++r) {
            const float3 o{place(rng), place(rng), place(rng)};
            // Every other ray aims at a light's centre, so that the rays
            // meet lights at every light count.
            float3 w = RandomDirection(rng, r % 8 == 0);
            if (r % 2 == 1) w = compute::normalize(lights[rng() % count]->position - o);
            const float tMax = std::array<float, 3>{1.0f, 6.0f, 1e13f}[r % 3];
            const float tMin = r % 5 == 0 ? 0.5f : 0.0f;
            const float bsdfPdf = 0.1f + unit(rng);
            const bool cameraRay = r % 2 == 0;
            std::vector<Contribution> expected, found;
            const auto into = [](std::vector<Contribution> &list) {
                return [&list](const float3 &d, const float3 &sp, compute::uint group) {
                    list.emplace_back(d.x, d.y, d.z, sp.x, sp.y, sp.z, group);
                };
            };
            all.EvaluateScatterSegment(g, nullptr, o, w, tMin, tMax, bsdfPdf, into(found), 0u, 0u, false, cameraRay);
            for (const LightUniformSampler &one : alone)
                one.EvaluateScatterSegment(g, nullptr, o, w, tMin, tMax, bsdfPdf, into(expected), 0u, 0u, false,
                                           cameraRay);
            std::sort(found.begin(), found.end());
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(found, expected) << count << " lights, ray " << r;
            met += found.size();
        }
        EXPECT_GT(met, 20u) << count << " lights: the rays must meet lights for the comparison to say anything";
    }
}

} // namespace
} // namespace orvane
