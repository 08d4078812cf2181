// Light samples per second of each light sampler (uniform, adaptive, BVH,
// BVH with RIS) for scenes of 1, 10, 1,000 and 100,000 small point lights
// scattered over a 100 x 100 area, from random shading points on the
// ground: one SampleLightEmission per item, on one thread, as next-event
// estimation calls it. The BVH-RIS sampler also over 10 and 1,000 unit
// rectangle lights facing the ground at the same places (rects:1).

#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/Light.h"

#include <orvane/compute/Device.h>

#include <benchmark/benchmark.h>

#include <map>
#include <utility>
#include <memory>
#include <random>

using namespace orvane;
using namespace orvane::compute;

namespace {

compute::Device &BenchDevice() {
    static compute::Device device{"cpu", compute::DeviceConfig{}};
    return device;
}

// One scene per light count and kind, built once.
const DeviceResource &Scene(int lightCount, bool rects) {
    static std::map<std::pair<int, bool>, std::unique_ptr<DeviceResource>> scenes;
    auto &slot = scenes[{lightCount, rects}];
    if (!slot) {
        slot = std::make_unique<DeviceResource>();
        std::mt19937 rng(17u);
        std::uniform_real_distribution<float> x(-50.0f, 50.0f), y(0.5f, 10.0f), e(-2.0f, 1.0f);
        for (int i = 0; i < lightCount; ++i) {
            auto l = Light::CreateLight("l" + std::to_string(i));
            l->type = rects ? Light::RECT : Light::POINT;
            l->position = float3{x(rng), y(rng), x(rng)};
            l->size = rects ? float3{1.0f, 1.0f, 0.0f} : float3{0.0f, 0.0f, 0.0f};
            if (rects) {
                l->dir = float3{0.0f, -1.0f, 0.0f};
                l->up = float3{0.0f, 0.0f, 1.0f};
            }
            l->intensity = std::pow(10.0f, e(rng));
            slot->lights.push_back(l);
        }
        slot->sceneLower = float3{-50.0f, 0.0f, -50.0f};
        slot->sceneUpper = float3{50.0f, 10.0f, 50.0f};
    }
    return *slot;
}

void LightSamples(benchmark::State &state) {
    const int type = static_cast<int>(state.range(0));
    const int lights = static_cast<int>(state.range(1));
    const DeviceResource &resource = Scene(lights, state.range(2) != 0);
    const std::unique_ptr<LightSampler> sampler = LightSampler::GetSampler(&BenchDevice(), &resource, type);
    const auto generator = Sampler::GetSampler(SAMPLER_TYPE_PCG32, 0, &BenchDevice(), nullptr);
    SamplerState s1 = generator->init(uint2{1u, 2u}, 0u, 1u);
    SamplerState s2 = generator->init(uint2{3u, 4u}, 1u, 1u);
    std::mt19937 rng(5u);
    std::uniform_real_distribution<float> x(-50.0f, 50.0f);
    ShaderGlobals g;
    g.normal = g.geometricNormal = float3{0.0f, 1.0f, 0.0f};
    float sink = 0.0f;
    for (auto _ : state) {
        g.position = float3{x(rng), 0.0f, x(rng)};
        LightSample sample;
        sampler->SampleLightEmission(nullptr, sample, g, s1, s2);
        sink += sample.pdf;
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations());
}

void Arguments(benchmark::internal::Benchmark *b) {
    b->ArgNames({"type", "lights", "rects"});
    for (int type : {LIGHT_SAMPLER_UNIFORM, LIGHT_SAMPLER_ADAPTIVE, LIGHT_SAMPLER_BVH, LIGHT_SAMPLER_BVH_RIS})
        for (int lights : {1, 10, 1000, 100000}) b->Args({type, lights, 0});
    for (int lights : {10, 1000}) b->Args({LIGHT_SAMPLER_BVH_RIS, lights, 1});
}

} // namespace

BENCHMARK(LightSamples)->Apply(Arguments);

BENCHMARK_MAIN();
