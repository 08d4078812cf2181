// The infinite lights of a sunlit courtyard (a sun of 0.53 degrees and a
// constant sky dome, no positional light) through the default light sampler,
// on one thread: InfiniteLightSamples times next-event estimation's
// SampleLightEmission from random points on the ground; InfiniteScatterLight
// the emission a scattered ray gathers (EvaluateScatterLight), for rays that
// leave the scene (escape:1, both lights evaluated) and for segments that
// end at a surface (escape:0, where no light can lie). The sun alone (sky:0)
// and the sky alone (sun:0) show each light's share.

#include "Support/BenchDevice.h"
#include "Support/FloorLightSamples.h"

#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Scene/Light.h"

#include <orvane/compute/Device.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <utility>

using namespace orvane;
using namespace orvane::compute;

namespace {

using bench::BenchDevice;

// The courtyard's lights (sun_sky.json), built once per combination.
const DeviceResource &Courtyard(bool sun, bool sky) {
    static std::map<std::pair<bool, bool>, std::unique_ptr<DeviceResource>> scenes;
    auto &slot = scenes[{sun, sky}];
    if (!slot) {
        slot = std::make_unique<DeviceResource>();
        if (sun) {
            auto l = Light::CreateLight("sun");
            l->type = Light::DIRECTIONAL;
            l->dir = normalize(float3{0.451984f, -0.615661f, 0.645501f});
            l->size = float3{0.53f, 0.0f, 1.0f};
            l->color = float4{3.2f, 3.0f, 2.7f, 0.0f};
            l->multipliers = float4{1.0f, 1.0f, 1.0f, 0.0f};
            slot->lighting.lights.push_back(l);
        }
        if (sky) {
            auto l = Light::CreateLight("dome");
            l->type = Light::DOME;
            l->color = float4{0.22f, 0.3f, 0.45f, 0.0f};
            l->multipliers = float4{1.0f, 1.0f, 1.0f, 1.0f};
            slot->lighting.lights.push_back(l);
        }
        slot->geometry.sceneLower = float3{-20.0f, 0.0f, -20.0f};
        slot->geometry.sceneUpper = float3{20.0f, 10.0f, 20.0f};
    }
    return *slot;
}

void InfiniteLightSamples(benchmark::State &state) {
    const DeviceResource &resource = Courtyard(state.range(0) != 0, state.range(1) != 0);
    const std::unique_ptr<LightSampler> sampler =
        LightSampler::GetSampler(&BenchDevice(), &resource, LIGHT_SAMPLER_AUTO);
    bench::SampleLightsOverTheFloor(state, BenchDevice(), *sampler, &resource, 20.0f);
}

void InfiniteScatterLight(benchmark::State &state) {
    const DeviceResource &resource = Courtyard(state.range(0) != 0, state.range(1) != 0);
    const bool escape = state.range(2) != 0;
    const std::unique_ptr<LightSampler> sampler =
        LightSampler::GetSampler(&BenchDevice(), &resource, LIGHT_SAMPLER_AUTO);
    std::mt19937 rng(9u);
    std::uniform_real_distribution<float> x(-20.0f, 20.0f), u(0.0f, 1.0f);
    ShaderGlobals g;
    float sink = 0.0f;
    for (auto _ : state) {
        const float3 o{x(rng), 0.0f, x(rng)};
        const float z = u(rng), phi = 6.2831853f * u(rng), r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const float3 w{r * std::cos(phi), z, r * std::sin(phi)};
        sampler->EvaluateScatterLight(g, &resource, o, w, escape ? 1e9f : 5.0f, 0.3f,
                                      [&](const float3 &d, const float3 &, uint) { sink += d.x; }, 0u, 0u, false,
                                      true);
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(InfiniteLightSamples)->ArgNames({"sun", "sky"})->Args({1, 1})->Args({1, 0})->Args({0, 1});
BENCHMARK(InfiniteScatterLight)
    ->ArgNames({"sun", "sky", "escape"})
    ->Args({1, 1, 1})
    ->Args({1, 1, 0})
    ->Args({1, 0, 1})
    ->Args({0, 1, 1});

BENCHMARK_MAIN();
