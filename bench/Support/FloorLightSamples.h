#pragma once
// The loop of a light-choice benchmark: one light sample a step, at shading
// points spread over the floor square [-half, half] x [-half, half] (y = 0,
// facing up), with a fixed PCG32 stream. Each step is one item.

#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/ShaderGlobals.h"

#include <orvane/compute/Device.h>

#include <benchmark/benchmark.h>

#include <random>

namespace orvane::bench {

inline void SampleLightsOverTheFloor(benchmark::State &state, compute::Device &device, LightSampler &sampler,
                                     const DeviceResource *resource, float half) {
    const auto generator = Sampler::GetSampler(SAMPLER_TYPE_PCG32, 0, &device, nullptr);
    SamplerState s1 = generator->init(compute::uint2{1u, 2u}, 0u, 1u);
    SamplerState s2 = generator->init(compute::uint2{3u, 4u}, 1u, 1u);
    std::mt19937 rng(5u);
    std::uniform_real_distribution<float> x(-half, half);
    ShaderGlobals g;
    g.normal = g.geometricNormal = compute::float3{0.0f, 1.0f, 0.0f};
    float sink = 0.0f;
    for (auto _ : state) {
        g.position = compute::float3{x(rng), 0.0f, x(rng)};
        LightSample sample;
        sampler.SampleLightEmission(resource, sample, g, s1, s2);
        sink += sample.pdf;
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations());
}

} // namespace orvane::bench
