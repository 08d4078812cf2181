// Shading points per second on one thread for the two material handlers on
// the same table of standard-surface materials: the per-material handler
// (one compiled plan per material) and the uber handler (one record-driven
// closure fill). Hits cycle through the materials and a table of shading
// points, so every call changes material, as in a path tracer's bounces.
// Arguments: the material count, and whether shader constants are folded
// into the plans ("jit").


#include "Integrator/Internal/MaterialHandler/DefaultJITMaterialHandler.h"
#include "Integrator/Internal/MaterialHandler/UberMaterialHandler.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/StringUtils.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/ShaderNode.h"
#include "Scene/ShaderGraph/ShaderSettings.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace orvane;
using compute::float2;
using compute::float3;

namespace {

constexpr size_t kPoints = 256;

struct Table {
    ShaderSettings settings;
    DeviceResource resource;
    std::vector<std::shared_ptr<GraphMaterial>> materials;
    std::vector<ShaderGlobals> points;

    Table(int count, bool jit) {
        settings.jit = jit;
        ShaderNode::SetGlobalSettings(&settings);
        ShaderNode::ResetParameterBlock();
        resource.shading.materials = std::make_shared<Polymorphic<MaterialInstance>>();
        for (int i = 0; i < count; ++i) {
            std::shared_ptr<GraphMaterial> m = GraphMaterial::Create(utility::Numbered("m", i));
            GraphNode &s = *m->CreateNode("standard_surface", "s");
            const float t = static_cast<float>(i) / static_cast<float>(count);
            s.SetValue("base_color", float3{t, 0.5f, 1.0f - t}, false);
            s.SetValue("metalness", 0.5f * t, false);
            s.SetValue("specular_roughness", 0.1f + 0.5f * t, false);
            s.SetValue("coat", 0.25f, false);
            m->SetRoot("s");
            resource.shading.materialIndices[m->Name()] =
                resource.shading.materials->emplace(m->CreateInstance(&resource, m));
            materials.push_back(std::move(m));
        }
        points.resize(kPoints);
        for (size_t i = 0; i < kPoints; ++i) {
            ShaderGlobals &sg = points[i];
            const float a = 0.1f * static_cast<float>(i);
            sg.normal = compute::normalize(float3{std::sin(a), std::cos(a), 1.0f});
            sg.geometricNormal = sg.normal;
            sg.tangent = compute::normalize(compute::cross(sg.normal, float3{0.0f, 0.0f, 1.0f} + float3{0.3f}));
            sg.rayDirection = -sg.normal;
            sg.uv = float2{0.01f * static_cast<float>(i), 0.5f};
            sg.position = float3{a, 1.0f, 0.0f};
        }
    }
    ~Table() { ShaderNode::SetGlobalSettings(nullptr); }
};

template <typename Handler>
void Shade(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    Table table{count, state.range(1) != 0};
    Handler handler;
    compute::Device device;
    compute::Stream stream;
    {
        // The uber handler announces materials it does not cover; none here.
        std::ostringstream quiet;
        std::streambuf *old = std::cout.rdbuf(quiet.rdbuf());
        handler.Build(device, stream, &table.resource);
        std::cout.rdbuf(old);
    }
    uint32_t material = 0;
    size_t point = 0;
    for (auto _ : state) {
        SurfaceClosure closure{};
        closure.weight = 1.0f;
        const uint type = handler.FillSurfaceClosure(float2{0.3f, 0.7f}, table.points[point], material, &closure);
        benchmark::DoNotOptimize(type);
        benchmark::DoNotOptimize(closure);
        material = material + 1 == static_cast<uint32_t>(count) ? 0u : material + 1;
        point = (point + 1) % kPoints;
    }
    state.SetItemsProcessed(state.iterations());
}

void PerMaterialHandler(benchmark::State &state) { Shade<DefaultJITMaterialHandler>(state); }
void UberHandler(benchmark::State &state) { Shade<UberMaterialHandler>(state); }

void Arguments(benchmark::internal::Benchmark *b) {
    b->ArgNames({"materials", "jit"});
    for (const int count : {16, 129, 512})
        for (const int jit : {0, 1}) b->Args({count, jit});
}

} // namespace

BENCHMARK(PerMaterialHandler)->Apply(Arguments);
BENCHMARK(UberHandler)->Apply(Arguments);

BENCHMARK_MAIN();
