// Light samples per second of each light sampler (uniform, adaptive, BVH,
// BVH with RIS) for scenes of 1, 10, 1,000 and 100,000 small point lights
// scattered over a 100 x 100 area, from random shading points on the
// ground: one SampleLightEmission per item, on one thread, as next-event
// estimation calls it. The same scenes also give the light tree's shape
// (leaf depths, the descent's expected work) and, for the BVH-RIS sampler,
// the variance per sample of a direct-lighting estimate, so that a change
// of the tree can be judged at equal time. LightSamplesFixed runs a fixed
// number of samples, for timing the whole process. The BVH-RIS sampler is
// also timed over 10 and 1,000 unit rectangle lights facing the ground at the
// same places (rects:1). ScatterLightEmission times the emission that
// scattered rays gather (EvaluateScatterLight) over the rectangle scenes of
// 1 to 100,000 lights, for rays leaving the ground upwards; LightBoxQuery
// the box search alone, through the hierarchy (bvh:1) and by testing every
// box (bvh:0). RISCandidates times the BVH-RIS choice over 1, 10 and 1,000
// of those rectangle lights at each candidate count (candidates:0 the
// sampler's own rule, which takes fewer where one light is all there is).

#include "Support/BenchDevice.h"
#include "Support/FloorLightSamples.h"

#include "Integrator/Internal/LightSampler/LightBVHRISSampler.h"
#include "Integrator/Internal/LightSampler/LightBVHSampler.h"
#include "Integrator/Internal/LightSampler/LightBoxBVH.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/StringUtils.h"
#include "Scene/Light.h"

#include <orvane/compute/Device.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <memory>
#include <random>
#include <vector>

using namespace orvane;
using namespace orvane::compute;

namespace {

using bench::BenchDevice;

// One scene per light count and kind, built once.
const DeviceResource &Scene(int lightCount, bool rects = false) {
    static std::map<std::pair<int, bool>, std::unique_ptr<DeviceResource>> scenes;
    auto &slot = scenes[{lightCount, rects}];
    if (!slot) {
        slot = std::make_unique<DeviceResource>();
        std::mt19937 rng(17u);
        std::uniform_real_distribution<float> x(-50.0f, 50.0f), y(0.5f, 10.0f), e(-2.0f, 1.0f);
        for (int i = 0; i < lightCount; ++i) {
            auto l = Light::CreateLight(utility::Numbered("l", i));
            l->type = rects ? Light::RECT : Light::POINT;
            l->position = float3{x(rng), y(rng), x(rng)};
            l->size = rects ? float3{1.0f, 1.0f, 0.0f} : float3{0.0f, 0.0f, 0.0f};
            if (rects) {
                l->dir = float3{0.0f, -1.0f, 0.0f};
                l->up = float3{0.0f, 0.0f, 1.0f};
            }
            l->intensity = std::pow(10.0f, e(rng));
            slot->lighting.lights.push_back(l);
        }
        slot->geometry.sceneLower = float3{-50.0f, 0.0f, -50.0f};
        slot->geometry.sceneUpper = float3{50.0f, 10.0f, 50.0f};
    }
    return *slot;
}

void LightSamples(benchmark::State &state) {
    const int type = static_cast<int>(state.range(0));
    const int lights = static_cast<int>(state.range(1));
    const DeviceResource &resource = Scene(lights, state.range(2) != 0);
    const std::unique_ptr<LightSampler> sampler = LightSampler::GetSampler(&BenchDevice(), &resource, type);
    if (state.range(3) >= 0) dynamic_cast<LightBVHRISSampler &>(*sampler).SetCandidateCount(state.range(3));
    bench::SampleLightsOverTheFloor(state, BenchDevice(), *sampler, nullptr, 50.0f);
}

// What one light tree costs a descent, from the shading points of
// LightSamples: leaf depths, and the expected steps of one descent and
// distinct interior nodes of a call's kCandidates descents.
struct TreeShape {
    double leaves = 0, depthSum = 0, maxDepth = 0;
    double steps = 0, distinctNodes = 0;
};

constexpr int kCandidates = 32;

// p is the probability that the descent reaches `node` from the receiver.
void Walk(const std::vector<LightBVHCompactNode> &nodes, uint32_t node, int depth, double p, const float3 &P,
          const float3 &N, TreeShape &shape, bool countLeaves) {
    const LightBVHCompactNode &n = nodes[node];
    if (n.isLeaf != 0u) {
        shape.steps += p * depth;
        if (countLeaves) {
            shape.leaves += 1;
            shape.depthSum += depth;
            shape.maxDepth = std::max(shape.maxDepth, static_cast<double>(depth));
        }
        return;
    }
    shape.distinctNodes += 1.0 - std::pow(1.0 - p, kCandidates);
    const uint32_t left = node + 1u, right = n.childOrLightIndex;
    const float i0 = LightBoundsImportance(nodes[left].lightBounds, P, N);
    const float i1 = LightBoundsImportance(nodes[right].lightBounds, P, N);
    const float sum = i0 + i1;
    const double q = std::clamp(sum > 0.0f ? i0 / sum : 0.5f, 0.01f, 0.99f);
    Walk(nodes, left, depth + 1, p * q, P, N, shape, countLeaves);
    Walk(nodes, right, depth + 1, p * (1.0 - q), P, N, shape, countLeaves);
}

// The build of the tree (timed) and its shape.
void LightTreeShape(benchmark::State &state) {
    const int lights = static_cast<int>(state.range(0));
    const DeviceResource &resource = Scene(lights);
    std::unique_ptr<LightSampler> sampler;
    for (auto _ : state) {
        sampler = LightSampler::GetSampler(&BenchDevice(), &resource, LIGHT_SAMPLER_BVH);
        benchmark::DoNotOptimize(sampler.get());
    }
    const auto &bvh = dynamic_cast<const LightBVHSampler &>(*sampler);
    const std::vector<LightBVHCompactNode> &nodes = bvh.Nodes();
    constexpr int kPoints = 64;
    std::mt19937 rng(5u);
    std::uniform_real_distribution<float> x(-50.0f, 50.0f);
    const float3 up{0.0f, 1.0f, 0.0f};
    TreeShape shape;
    for (int i = 0; i < kPoints; ++i) Walk(nodes, 0u, 0, 1.0, float3{x(rng), 0.0f, x(rng)}, up, shape, i == 0);
    state.counters["nodes"] = static_cast<double>(nodes.size());
    state.counters["meanLeafDepth"] = shape.depthSum / shape.leaves;
    state.counters["maxLeafDepth"] = shape.maxDepth;
    state.counters["stepsPerDescent"] = shape.steps / kPoints;
    state.counters["distinctNodesPerCall"] = shape.distinctNodes / kPoints;
}

// The variance per sample of the unoccluded direct lighting of a white
// Lambertian receiver on the ground, f L cos / pdf, at a few random shading
// points: var / mean^2 of each point's samples, averaged over the points
// (relVariance; relVarianceMedian the median over the points), and
// 1 / (relVariance x seconds per sample) of this run. `seed` picks the
// points and the samplers' streams.
void LightChoiceVariance(benchmark::State &state) {
    const int lights = static_cast<int>(state.range(0));
    const uint32_t seed = static_cast<uint32_t>(state.range(1));
    const DeviceResource &resource = Scene(lights);
    const std::unique_ptr<LightSampler> sampler =
        LightSampler::GetSampler(&BenchDevice(), &resource, LIGHT_SAMPLER_BVH_RIS);
    const auto generator = Sampler::GetSampler(SAMPLER_TYPE_PCG32, 0, &BenchDevice(), nullptr);
    constexpr int kPoints = 32, kSamples = 8192;
    constexpr double kInvPi = 0.318309886183790672;
    double relVariance = 0, samples = 0;
    std::vector<double> perPoint(kPoints);
    for (auto _ : state) {
        std::mt19937 rng(23u + seed);
        std::uniform_real_distribution<float> x(-50.0f, 50.0f);
        relVariance = 0;
        for (int i = 0; i < kPoints; ++i) {
            SamplerState s1 = generator->init(uint2{11u + i, 2u + 1000u * seed}, 0u, 1u);
            SamplerState s2 = generator->init(uint2{13u + i, 4u + 1000u * seed}, 1u, 1u);
            ShaderGlobals g;
            g.normal = g.geometricNormal = float3{0.0f, 1.0f, 0.0f};
            g.position = float3{x(rng), 0.0f, x(rng)};
            double sum = 0, sum2 = 0;
            for (int k = 0; k < kSamples; ++k) {
                LightSample s;
                sampler->SampleLightEmission(nullptr, s, g, s1, s2);
                const float cosL = dot(s.direction, g.normal);
                double f = 0;
                if (s.pdf > 0.0f && s.selectionPdf > 0.0f && cosL > 0.0f)
                    f = kInvPi * s.radiance.x * cosL / (static_cast<double>(s.pdf) * s.selectionPdf);
                sum += f;
                sum2 += f * f;
            }
            const double mean = sum / kSamples;
            const double var = (sum2 / kSamples - mean * mean) * kSamples / (kSamples - 1);
            perPoint[i] = mean > 0 ? var / (mean * mean) : 0;
            relVariance += perPoint[i];
        }
        relVariance /= kPoints;
        samples += static_cast<double>(kPoints) * kSamples;
    }
    std::nth_element(perPoint.begin(), perPoint.begin() + kPoints / 2, perPoint.end());
    state.counters["relVariance"] = relVariance;
    state.counters["relVarianceMedian"] = perPoint[kPoints / 2];
    state.counters["samples"] = samples;
    state.counters["efficiency"] = benchmark::Counter(samples / relVariance, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(static_cast<int64_t>(samples));
}

// A ray leaving the ground at a random point, into the upper hemisphere.
void GroundRay(std::mt19937 &rng, float3 &o, float3 &w) {
    std::uniform_real_distribution<float> x(-50.0f, 50.0f), u(0.0f, 1.0f);
    o = float3{x(rng), 0.0f, x(rng)};
    const float z = u(rng), phi = 6.2831853f * u(rng), r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    w = float3{r * std::cos(phi), z, r * std::sin(phi)};
}

void ScatterLightEmission(benchmark::State &state) {
    const DeviceResource &resource = Scene(static_cast<int>(state.range(0)), true);
    const std::unique_ptr<LightSampler> sampler =
        LightSampler::GetSampler(&BenchDevice(), &resource, LIGHT_SAMPLER_BVH_RIS);
    std::mt19937 rng(9u);
    ShaderGlobals g;
    float sink = 0.0f;
    size_t found = 0;
    for (auto _ : state) {
        float3 o, w;
        GroundRay(rng, o, w);
        sampler->EvaluateScatterLight(g, nullptr, o, w, 1e9f, 1.0f,
                                      [&](const float3 &d, const float3 &, uint) {
                                          sink += d.x;
                                          ++found;
                                      },
                                      0u, 0u, false, false);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["lightsPerRay"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

// The boxes the light table gives the rectangles of Scene(n, true): centred,
// of half size sqrt(3) x the longer side.
void LightBoxQuery(benchmark::State &state) {
    const DeviceResource &resource = Scene(static_cast<int>(state.range(0)), true);
    std::vector<LightBoxBVH::Box> boxes;
    for (uint32_t i = 0; i < resource.lighting.lights.size(); ++i) {
        const Light &l = *resource.lighting.lights[i];
        const float half = 1.7320508f * std::max(l.size.x, l.size.y);
        boxes.push_back({l.position - float3{half, half, half}, l.position + float3{half, half, half}, i});
    }
    LightBoxBVH bvh;
    bvh.Build(boxes);
    const bool hierarchy = state.range(1) != 0;
    std::mt19937 rng(9u);
    uint32_t sink = 0;
    for (auto _ : state) {
        float3 o, w;
        GroundRay(rng, o, w);
        if (hierarchy) {
            bvh.Query(o, w, 1e9f, [&](uint32_t light) { sink += light; });
        } else {
            const float3 inv{1.0f / w.x, 1.0f / w.y, 1.0f / w.z};
            for (const auto &b : boxes)
                if (SegmentMeetsBox(o, inv, 1e9f, b.lower, b.upper)) sink += b.light;
        }
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations());
}

void Arguments(benchmark::internal::Benchmark *b) {
    // candidates -1: the sampler as the factory makes it.
    b->ArgNames({"type", "lights", "rects", "candidates"});
    for (int type : {LIGHT_SAMPLER_UNIFORM, LIGHT_SAMPLER_ADAPTIVE, LIGHT_SAMPLER_BVH, LIGHT_SAMPLER_BVH_RIS})
        for (int lights : {1, 10, 1000, 100000}) b->Args({type, lights, 0, -1});
    for (int lights : {10, 1000}) b->Args({LIGHT_SAMPLER_BVH_RIS, lights, 1, -1});
}

void CandidateArguments(benchmark::internal::Benchmark *b) {
    b->ArgNames({"type", "lights", "rects", "candidates"});
    for (int lights : {1, 10, 1000})
        for (int candidates : {0, 1, 4, 8, 16, 32}) b->Args({LIGHT_SAMPLER_BVH_RIS, lights, 1, candidates});
}

} // namespace

BENCHMARK(LightSamples)->Apply(Arguments);
const bool kCandidatesRegistered = [] {
    benchmark::RegisterBenchmark("RISCandidates", LightSamples)->Apply(CandidateArguments);
    return true;
}();
BENCHMARK(ScatterLightEmission)->ArgName("lights")->Arg(1)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(LightBoxQuery)->ArgNames({"lights", "bvh"})->ArgsProduct({{1, 10, 1000, 100000}, {0, 1}});
BENCHMARK(LightTreeShape)->ArgName("lights")->Arg(1)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(LightChoiceVariance)
    ->ArgNames({"lights", "seed"})
    ->ArgsProduct({{10, 1000, 100000}, {0, 1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// The BVH-RIS sampler for about a second each (at the rates before the
// balanced tree), so that the whole process's time follows its speed.
const bool kFixedCountsRegistered = [] {
    const std::pair<int, int> runs[] = {{1, 1000000}, {10, 500000}, {1000, 80000}, {100000, 25000}};
    for (const auto &[lights, iterations] : runs)
        benchmark::RegisterBenchmark("LightSamplesFixed", LightSamples)
            ->ArgNames({"type", "lights", "rects", "candidates"})
            ->Args({LIGHT_SAMPLER_BVH_RIS, lights, 0, -1})
            ->Iterations(iterations);
    return true;
}();

BENCHMARK_MAIN();
