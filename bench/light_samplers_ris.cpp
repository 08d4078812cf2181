// Light samples per second of the uniform, RIS and tree light samplers with
// 10, 1,000 and 100,000 small lights (point and sphere lights over a floor,
// plus one sun). The uniform and RIS samplers run full next-event sampling
// (choice, shape and emission); the tree sampler only chooses, as it leaves
// sampling the light to a derived sampler.


#include "Integrator/Internal/LightSampler/LightRISSampler.h"
#include "Integrator/Internal/LightSampler/LightTreeSampler.h"
#include "Integrator/Internal/LightSampler/LightUniformSampler.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Utility/StringUtils.h"
#include "Scene/Light.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace orvane {
namespace {

using compute::float3;

// Builds the list for a count on first use and keeps it for the benchmarks to share. The sun is
// added even for a count of 0, so a built list is never empty and the empty test singles out
// counts not seen yet. Returned references stay valid as other counts are added, since std::map
// does not move its elements.
const std::vector<std::shared_ptr<Light>> &Lights(int count) {
    static std::map<int, std::vector<std::shared_ptr<Light>>> cache;
    auto &lights = cache[count];
    if (!lights.empty()) return lights;
    // With a fixed seed and four draws per light, the 10 lights of the smallest scene are also the
    // first 10 of the larger ones.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    for (int i = 0; i < count; ++i) {
        auto l = Light::CreateLight(utility::Numbered("l", i));
        l->type = Light::POINT;
        l->position = float3{-50.0f + 100.0f * uni(rng), -50.0f + 100.0f * uni(rng), 1.0f + 10.0f * uni(rng)};
        l->size = float3{i % 2 == 1 ? 0.05f : 0.0f, 0.0f, 0.0f};
        l->intensity = 0.5f + uni(rng);
        lights.push_back(l);
    }
    auto sun = Light::CreateLight("sun");
    sun->type = Light::DIRECTIONAL;
    sun->dir = float3{0, 0, -1};
    sun->size = float3{0.5f, 0, 0};
    lights.push_back(sun);
    return lights;
}

SamplerState MakeState(uint32_t seed) {
    PCG32Generator g{PCG32Generator::Seed(compute::uint2{seed, 1u}, seed), {}};
    return SamplerState{g};
}

// At z = 0 and facing +z, the point has the local lights (heights 1 to 11) and the sun, shining
// along -z, on its front side.
ShaderGlobals FloorPoint() {
    ShaderGlobals g;
    g.position = float3{1.0f, -2.0f, 0.0f};
    g.normal = g.geometricNormal = float3{0, 0, 1};
    return g;
}

// Both random states carry on across iterations, so the shading point stays fixed while the
// samples vary.
void RunNee(benchmark::State &state, const LightSampler &sampler) {
    SamplerState s1 = MakeState(1u), s2 = MakeState(2u);
    const ShaderGlobals g = FloorPoint();
    for (auto _ : state) {
        LightSample s;
        sampler.SampleLightEmission(nullptr, s, g, s1, s2);
        benchmark::DoNotOptimize(s.pdf);
        benchmark::DoNotOptimize(s.radiance);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_UniformSample(benchmark::State &state) {
    static std::map<int, std::unique_ptr<LightUniformSampler>> samplers;
    const int n = static_cast<int>(state.range(0));
    auto &sampler = samplers[n];
    // Google Benchmark may call this function several times to settle the iteration count; keeping
    // the sampler avoids a rebuild each time, and the build stays outside the timed loop.
    if (!sampler) {
        sampler = std::make_unique<LightUniformSampler>();
        sampler->BuildFromLights(Lights(n), nullptr);
    }
    RunNee(state, *sampler);
}

void BM_RISSample(benchmark::State &state) {
    static std::map<int, std::unique_ptr<LightRISSampler>> samplers;
    const int n = static_cast<int>(state.range(0));
    auto &sampler = samplers[n];
    if (!sampler) {
        sampler = std::make_unique<LightRISSampler>();
        // The bounds enclose the positions drawn in Lights and reach down to the floor at z = 0.
        sampler->BuildFromLights(Lights(n), nullptr, float3{-50, -50, 0}, float3{50, 50, 11});
    }
    RunNee(state, *sampler);
}


// The tree returns an index and a pdf, not a LightSample, so this has its own loop in place of
// RunNee, with the same seeds and shading point.
void BM_TreeChoice(benchmark::State &state) {
    static std::map<int, std::unique_ptr<LightTreeChoice>> samplers;
    const int n = static_cast<int>(state.range(0));
    auto &sampler = samplers[n];
    if (!sampler) {
        sampler = std::make_unique<LightTreeChoice>();
        sampler->BuildFromLights(Lights(n));
    }
    SamplerState s1 = MakeState(1u), s2 = MakeState(2u);
    const ShaderGlobals g = FloorPoint();
    for (auto _ : state) {
        float pdf = 0.0f;
        benchmark::DoNotOptimize(sampler->SampleLightIndex(g, s1, s2, pdf));
        benchmark::DoNotOptimize(pdf);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_UniformSample)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_RISSample)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_TreeChoice)->Arg(10)->Arg(1000)->Arg(100000);

} // namespace
} // namespace orvane

BENCHMARK_MAIN();
