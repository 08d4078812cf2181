// Device build throughput of a render core on the CPU backend, for a scene of
// 1,000 plain meshes of 1,000 triangles each (a 20 x 25 quad grid per mesh,
// placed apart by a single time-0 transform):
//  - FullRebuild: every mesh marked with a data change, so FullyRebuild
//    re-uploads all geometry and rebuilds the acceleration structures.
//    Reported as triangles per second.
//  - InPlaceTransformUpdate: one mesh's transform changed, so FullyRebuild
//    takes the in-place path (new instance matrix, refit). Reported as
//    updates per second.
// Both share one render core; the first rebuild (materials, the first
// geometry upload) runs once before timing. Rates use wall-clock time: the
// build may spread over worker threads.

#include "RenderCore/BuildResult.h"
#include "Internal/Records/DeviceResource.h"
#include "RenderCore/RenderCore.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/Math.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvane;
using compute::float3;

constexpr uint32_t kMeshes = 1000;
constexpr uint32_t kQuadsX = 20;
constexpr uint32_t kQuadsY = 25;
constexpr uint64_t kTrianglesPerMesh = uint64_t{2} * kQuadsX * kQuadsY; // 1,000
constexpr uint64_t kTriangles = kTrianglesPerMesh * kMeshes;          // 1,000,000

std::string MeshId(uint32_t i) { return "grid" + std::to_string(i); }

// Where mesh i sits: a 40 x 25 layout of grids, each 20 x 25 units, with
// one unit of gap, plus `lift` along z.
TransformMatrix Placement(uint32_t i, float lift) {
    TransformMatrix t;
    t.translation = float3{float(i % 40) * 21.0f, float(i / 40) * 26.0f, lift};
    t.matrix = compute::translation(t.translation);
    return t;
}

std::shared_ptr<Mesh> MakeGrid(uint32_t i) {
    auto mesh = std::make_shared<Mesh>(MeshId(i));
    const uint32_t side = kQuadsX + 1;
    mesh->vertices.reserve(size_t{side} * (kQuadsY + 1));
    for (uint32_t y = 0; y <= kQuadsY; ++y)
        for (uint32_t x = 0; x <= kQuadsX; ++x)
            mesh->vertices.push_back(float3{float(x), float(y), 0.05f * float((x * 7 + y * 3 + i) % 5)});
    mesh->faceVertexCounts.assign(size_t{kQuadsX} * kQuadsY, 4u);
    mesh->faceVertexIndices.reserve(size_t{4} * kQuadsX * kQuadsY);
    for (uint32_t y = 0; y < kQuadsY; ++y) {
        for (uint32_t x = 0; x < kQuadsX; ++x) {
            const uint32_t a = y * side + x;
            mesh->faceVertexIndices.insert(mesh->faceVertexIndices.end(), {a, a + 1, a + side + 1, a + side});
        }
    }
    mesh->leftHanded = false;
    mesh->motionTransforms.emplace(0.0f, Placement(i, 0.0f));
    return mesh;
}

// The render core with the scene filled and built once.
RenderCore &BenchCore() {
    static const std::unique_ptr<RenderCore> core = [] {
        RenderCore::Initialize("", "fallback", -1);
        auto made = std::make_unique<RenderCore>(INTEGRATOR_MEGA_KERNEL);
        Scene &scene = *made->GetScene();
        {
            auto guard = scene.BeginEditing();
            for (uint32_t i = 0; i < kMeshes; ++i) scene.AddMesh(MakeGrid(i));
        }
        made->FullyRebuild();
        return made;
    }();
    return *core;
}

void FullRebuild(benchmark::State &state) {
    RenderCore &core = BenchCore();
    Scene &scene = *core.GetScene();
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto guard = scene.BeginEditing();
            for (uint32_t i = 0; i < kMeshes; ++i) scene.MarkGeometryModified(MeshId(i), Scene::GEOM_DATA);
        }
        state.ResumeTiming();
        const BuildResult result = core.FullyRebuild();
        const DeviceResource &resource = *core.GetDeviceResource();
        if (!result.success || resource.geometry.accels.empty() ||
            resource.geometry.meshInstanceIds.size() != kMeshes) {
            state.SkipWithError("the rebuild failed or did not build every mesh");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kTriangles));
    state.counters["triangles"] = static_cast<double>(kTriangles);
}

void InPlaceTransformUpdate(benchmark::State &state) {
    RenderCore &core = BenchCore();
    Scene &scene = *core.GetScene();
    const DeviceResource &resource = *core.GetDeviceResource();
    if (resource.geometry.accels.empty()) {
        state.SkipWithError("no accel was built");
        return;
    }
    // Held, so a rebuilt accel cannot take this one's address.
    const std::shared_ptr<compute::Accel> before = resource.geometry.accels.front();
    uint64_t n = 0;
    for (auto _ : state) {
        const uint32_t i = static_cast<uint32_t>(n % kMeshes);
        const float lift = (n / kMeshes) % 2 == 0 ? 0.5f : 0.0f; // every pass moves each mesh
        ++n;
        {
            auto guard = scene.BeginEditing();
            scene.GetMesh(MeshId(i))->motionTransforms[0.0f] = Placement(i, lift);
            scene.MarkGeometryModified(MeshId(i), Scene::GEOM_TRANSFORM);
        }
        core.FullyRebuild();
    }
    // A geometry rebuild replaces the accels; the in-place path keeps them.
    if (resource.geometry.accels.empty() || resource.geometry.accels.front() != before)
        state.SkipWithError("the update took the geometry rebuild, not the in-place path");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

BENCHMARK(FullRebuild)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(InPlaceTransformUpdate)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
