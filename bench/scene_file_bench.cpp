// Throughput of scene description files: saving and loading a scene of one
// mesh with about one million triangles (a triangulated 708 x 708 grid with
// per-vertex normals and uvs), to memory and to a file. Reported as bytes of
// scene file per second.

#include "Scene/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/Files/SceneDescription.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include <unistd.h>

namespace {

using namespace orvane;
using compute::float2;
using compute::float3;

constexpr uint32_t kGrid = 708; // 2 x 708 x 708 = 1,002,528 triangles

// Builds the grid in two passes, first the vertices with their primvars, then the faces that index
// them by row and column.
std::unique_ptr<Scene> MakeScene() {
    auto scene = std::make_unique<Scene>("bench", true);
    auto mesh = std::make_shared<Mesh>("grid");
    const uint32_t side = kGrid + 1;
    mesh->vertices.reserve(size_t{side} * side);
    // The primvars are sized for every vertex up front and written by index, while positions are
    // appended. Both follow the same row-major order, so element i belongs to vertex i.
    Primvar normals(PrimvarVaryingType::PerVertex, PrimvarDataType::Float3, side * side);
    Primvar uvs(PrimvarVaryingType::PerVertex, PrimvarDataType::Float2, side * side);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const uint32_t i = y * side + x;
            // The heights repeat eleven steps from 0 to 0.10, so the grid is not flat: x = 2, y =
            // 1 gives 17 % 11 = 6 and a height of 0.06.
            mesh->vertices.push_back(float3{float(x), float(y), 0.01f * float((x * 7 + y * 3) % 11)});
            normals.Elements<float3>()[i] = float3{0.0f, 0.0f, 1.0f};
            uvs.Elements<float2>()[i] = float2{float(x) / kGrid, float(y) / kGrid};
        }
    }
    for (uint32_t y = 0; y < kGrid; ++y) {
        for (uint32_t x = 0; x < kGrid; ++x) {
            // The corners of one cell, split along the diagonal a-d. For x = 1, y = 0 and side =
            // 709 they are 1, 2, 710 and 711, giving triangles (1, 2, 711) and (1, 711, 710) with
            // the same winding.
            const uint32_t a = y * side + x, b = a + 1, c = a + side, d = c + 1;
            mesh->faceVertexIndices.insert(mesh->faceVertexIndices.end(), {a, b, d, a, d, c});
            mesh->faceVertexCounts.insert(mesh->faceVertexCounts.end(), {3u, 3u});
        }
    }
    mesh->primvars["normal"] = std::move(normals);
    mesh->primvars["uv"] = std::move(uvs);
    scene->AddMesh(mesh);
    return scene;
}

// Built once, on the first call, and shared read-only by the benchmarks. They call it before their
// timed loops, so building the scene is not measured.
const Scene &BenchScene() {
    static const std::unique_ptr<Scene> scene = MakeScene();
    return *scene;
}

// The process id keeps two benchmark processes apart. Within one process the file benchmarks share
// this path, which works because they run in turn and each removes the file at its end.
std::string TempPath() {
    return (std::filesystem::temp_directory_path() / ("orvane_scene_bench_" + std::to_string(::getpid()) + ".kss"))
        .string();
}

void SaveToMemory(benchmark::State &state) {
    const Scene &scene = BenchScene();
    size_t size = 0;
    for (auto _ : state) {
        std::vector<uint8_t> bytes;
        // `size` comes from the previous iteration, so the first one reserves nothing and later
        // ones reserve the full file size. The vector is new each time, which keeps its allocation
        // and release inside the measurement.
        if (state.range(0)) bytes.reserve(size);
        SceneDescription::SerializeScene(&scene, std::make_shared<MemoryDataStream>(bytes));
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    state.counters["file_MB"] = double(size) / (1 << 20);
}

void LoadFromMemory(benchmark::State &state) {
    std::vector<uint8_t> bytes;
    SceneDescription::SerializeScene(&BenchScene(), std::make_shared<MemoryDataStream>(bytes));
    Scene target("target", true);
    for (auto _ : state) {
        // Every round fills the same target, so after the first round the scene already holds the
        // content of the round before. The stream is new each time and starts on the same bytes.
        FillSceneContent(&target, std::make_shared<MemoryDataStream>(bytes));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void SaveToFile(benchmark::State &state) {
    const Scene &scene = BenchScene();
    const std::string path = TempPath();
    for (auto _ : state) {
        // Truncating on open means each iteration writes the file from empty, so the size read
        // after the loop is that of one saved scene and not a sum.
        auto stream = std::make_shared<FileDataStream>(path, std::ios::out | std::ios::binary | std::ios::trunc);
        SceneDescription::SerializeScene(&scene, stream);
        // Closing belongs to the timed work, and its result is checked because a write error may
        // only show up when buffered data is flushed.
        if (!stream->close_stream()) state.SkipWithError("closing the scene file failed");
    }
    const auto size = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void LoadFromFile(benchmark::State &state) {
    const std::string path = TempPath();
    {
        // The inner scope drops the writing stream before the file is measured and read back.
        auto stream = std::make_shared<FileDataStream>(path, std::ios::out | std::ios::binary | std::ios::trunc);
        SceneDescription::SerializeScene(&BenchScene(), stream);
        stream->close_stream();
    }
    const auto size = std::filesystem::file_size(path);
    Scene target("target", true);
    for (auto _ : state) {
        // Opening the file is part of each timed round.
        FillSceneContent(&target, std::make_shared<FileDataStream>(path, std::ios::in | std::ios::binary));
        benchmark::ClobberMemory();
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// reserved:0 writes into a fresh vector as the remote client does (its cost
// is mostly first touches of new pages); reserved:1 into one sized ahead.
BENCHMARK(SaveToMemory)->ArgName("reserved")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFromFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
