// Lookups per second through a "tex2d" plan against the kernel layer's raw
// sample of the same texture. The texture is a UDIM set of four mip-mapped
// 512 x 512 tiles (1001, 1002, 1011, 1012) bound as the texture build binds
// them (anisotropic filtering, edge addressing); the points spread over the
// four tiles with a small footprint, so lookups reach the first mip levels.
// The plan resolves the tile, wraps the uv and picks the level per point;
// the raw loop samples the right tile at a level it is given. The plan runs
// in batches of 64 points. The ratio of the rates is printed at the end
// (target: at least 0.5); use --benchmark_repetitions on a busy machine.

#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Scene/ShaderGraph/GraphEvaluation.h"
#include "Scene/ShaderGraph/ShaderNode.h"
#include "Scene/ShaderGraph/ShaderPlan.h"
#include "Internal/NodeRegistry.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Image.h>

#include "Support/RateReporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace orvane;

namespace {

constexpr uint32_t kSide = 512;
constexpr uint32_t kTiles[4] = {1001, 1002, 1011, 1012};

struct Setup {
    DeviceResource resource;
    std::vector<std::shared_ptr<compute::Image<float>>> images;
    NodeMap nodes;
    ShaderPlan plan;
    std::vector<ShaderGlobals> points;

    Setup() {
        resource.textures.textureBindless = std::make_shared<compute::BindlessArray>(16);
        const uint32_t levels = static_cast<uint32_t>(std::log2(kSide)) + 1u;
        for (uint32_t t = 0; t < 4; ++t) {
            auto image = std::make_shared<compute::Image<float>>(compute::PixelStorage::BYTE4,
                                                                 compute::uint2{kSide, kSide}, levels);
            for (uint32_t l = 0; l < levels; ++l) {
                const uint32_t n = kSide >> l;
                for (uint32_t y = 0; y < n; ++y)
                    for (uint32_t x = 0; x < n; ++x)
                        image->view(l).write(compute::uint2{x, y},
                                             float4{static_cast<float>(x ^ y) / n, static_cast<float>(t) / 4.0f,
                                                    static_cast<float>(y) / n, 1.0f});
            }
            resource.textures.textureBindless->emplace_on_update(t, *image,
                                                                 compute::TextureSampler::anisotropic_edge());
            resource.textures.textureSlots["wood." + std::to_string(kTiles[t]) + ".png"] = t;
            resource.textures.textureImages["wood." + std::to_string(kTiles[t]) + ".png"] = image;
            images.push_back(image);
        }
        resource.textures.textureBindless->update().execute();
        nodes["t"].reset(node_registry::CreateNode("tex2d", "t"));
        nodes["t"]->SetValue("texture", std::string{"wood.<UDIM>.png"}, false);
        ShaderDiagnostics diagnostics{"bench"};
        plan = BuildOutputPlan(nodes, "t", "out", diagnostics, &resource);
        points.resize(4096);
        uint32_t state = 12345u;
        const auto next = [&] {
            state = state * 1664525u + 1013904223u;
            return static_cast<float>(state >> 8) / 16777216.0f;
        };
        for (ShaderGlobals &p : points) {
            p.uv = float2{2.0f * next(), 2.0f * next()};
            p.coneWidth = 0.004f * next();
        }
    }
};

Setup &Get() {
    static Setup setup;
    return setup;
}

void BM_Tex2DPlan(benchmark::State &state) {
    Setup &s = Get();
    const std::vector<uint8_t> &block = ShaderNode::GetParameterBlockData();
    std::vector<const ShaderGlobals *> pointers(s.points.size());
    for (size_t i = 0; i < s.points.size(); ++i) pointers[i] = &s.points[i];
    constexpr uint32_t lanes = 64;
    std::vector<float4> results(lanes);
    PlanWorkspace workspace;
    ShadingBatch batch;
    batch.parameters = block.data();
    batch.parameterBytes = block.size();
    batch.resource = &s.resource;
    batch.results = results.data();
    batch.count = lanes;
    float sum = 0.0f;
    for (auto _ : state) {
        for (size_t first = 0; first < s.points.size(); first += lanes) {
            batch.globals = pointers.data() + first;
            s.plan.Run(batch, workspace);
            sum += results[0].x;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.points.size()));
}

// The raw sample: the tile's texture at the wrapped uv at a precomputed level.
void BM_RawSample(benchmark::State &state) {
    Setup &s = Get();
    const compute::BindlessArrayView view = s.resource.textures.textureBindless->view();
    std::vector<uint32_t> slots(s.points.size());
    std::vector<float> levels(s.points.size());
    for (size_t i = 0; i < s.points.size(); ++i) {
        const float2 uv = s.points[i].uv;
        const uint32_t u = static_cast<uint32_t>(uv.x), v = static_cast<uint32_t>(uv.y);
        slots[i] = u + 2u * v;
        levels[i] = std::log2(std::max(s.points[i].coneWidth * kSide, 1.0f));
    }
    float sum = 0.0f;
    for (auto _ : state) {
        for (size_t i = 0; i < s.points.size(); ++i) {
            const float2 uv = s.points[i].uv;
            const float4 c = view.tex2d(slots[i]).sample(compute::fract(uv), levels[i]);
            sum += c.x;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.points.size()));
}

BENCHMARK(BM_Tex2DPlan)->Name("plan/tex2d_udim");
BENCHMARK(BM_RawSample)->Name("raw/tex2d_udim");

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    orvane::bench::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto plan = reporter.rates.find("plan/tex2d_udim"), raw = reporter.rates.find("raw/tex2d_udim");
    if (plan != reporter.rates.end() && raw != reporter.rates.end())
        std::printf("tex2d plan: %.2f M lookups/s, raw sample %.2f M lookups/s, ratio %.3f (target >= 0.5)\n",
                    plan->second * 1e-6, raw->second * 1e-6, plan->second / raw->second);
    benchmark::Shutdown();
    return 0;
}
