// Participating media against their plain counterparts, each pair on the
// same inputs, with the ratio printed once at the end:
// - shadow queries through a homogeneous box medium (VolumeHandler::
//   Visibility: the box query and ratio tracking, optical depth about 1 per
//   crossing) against plain shadow rays (Accel::trace_any) over the same
//   segments through a closed cube mesh of the same size;
// - density lookups of one NanoVDB float grid through NanovdbAccessor
//   against NanoVDB's own read accessor, the same voxels in the same order.
//
// Single-threaded. On a busy machine compare medians of interleaved runs:
//   volumes --benchmark_repetitions=12 --benchmark_enable_random_interleaving=true
//            --benchmark_report_aggregates_only=true

#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Integrator/Internal/Volume/VolumeHandler.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/VolumeClosure.h"
#include "Internal/Records/VolumeInstance.h"
#include "Internal/Utility/NanovdbAccessor.h"
#include "RenderCore/Internal/DeviceBuild/VolumeUpload.h"
#include "Scene/ShaderGraph/VolumeMaterialInstance.h"

#include <orvane/compute/Compute.h>

#include <benchmark/benchmark.h>
#include <nanovdb/util/GridBuilder.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace orvane;
using namespace orvane::compute;

// Segments per benchmark iteration, 16384. Both shadow benchmarks loop over this many and pass the
// same number to Record as the item count, so the rates stay comparable only while loop bound and
// item count agree.
constexpr size_t kSegments = size_t{1} << 14u;
// 262144 lookups per iteration, drawn from 128^3 = 2097152 voxels, so a voxel may come up more
// than once.
constexpr size_t kLookups = size_t{1} << 18u;

// A homogeneous medium of extinction 0.5 (majorant 1, density 0.5).
class Homogeneous final : public VolumeMaterialInstance {
public:
    // Each value below is a plan constant that ignores the shading point, which is what makes the
    // medium the same everywhere.
    Var<bool> IsEmissive(PlanBuilder &plan) const override { return plan.Constant(false); }
    Var<float3> Emission(PlanBuilder &plan, GlobalsRef) const override { return plan.Constant(float3{0.0f}); }
    Var<float> Density(PlanBuilder &plan, GlobalsRef) const override { return plan.Constant(0.5f); }
    Var<float> OpacityScale(PlanBuilder &plan) const override { return plan.Constant(1.0f); }
    Var<float> DistanceToSkip(PlanBuilder &plan, Var<float3>, Var<float3>) const override {
        return plan.Constant(0.0f);
    }
    void FillClosure(PlanBuilder &, GlobalsRef) const override {}
};

// Scene data for both shadow benchmarks. Member order matters: the default initializers of the
// stream, buffers and accel use device, so it has to be declared first. The handler is created
// from the address of resource and, being declared later, is destroyed before it.
struct MediumFixture {
    Device device = Context{"."}.create_device("cpu");
    Stream stream = device.create_stream();
    DeviceResource resource;
    Buffer<float3> cubeVertices = device.create_buffer<float3>(8);
    Buffer<Triangle> cubeTriangles = device.create_buffer<Triangle>(12);
    compute::Mesh cube;
    Accel surfaces = device.create_accel();
    std::unique_ptr<VolumeHandler> handler;
    std::vector<float3> origins;
    std::vector<float4> segments; // direction (xyz) and length (w)

    MediumFixture() {
        // The box volume [-1, 1]^3: one record, one callback box.
        VolumeInstance record{};
        // Scaling by 2 takes a cube of side 1 centred on the origin, [-0.5, 0.5]^3, to [-1, 1]^3,
        // the extent of the box below.
        const float4x4 m = scaling(float3{2.0f});
        StoreVolumeTransform(m, record.transform);
        StoreVolumeTransform(inverse(m), record.invTransform);
        resource.geometry.volumeMaterials = std::make_shared<Polymorphic<VolumeMaterialInstance>>();
        resource.geometry.volumeMaterials->emplace(std::make_shared<Homogeneous>());
        resource.geometry.volumeInstances =
            std::make_shared<Buffer<VolumeInstance>>(device.create_buffer<VolumeInstance>(1));
        const AABB box{{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}};
        resource.geometry.volumeBoxes = std::make_shared<Buffer<AABB>>(device.create_buffer<AABB>(1));
        // The copies read the locals record and box, which stay alive past the synchronize()
        // further down.
        stream << resource.geometry.volumeInstances->copy_from(&record)
               << resource.geometry.volumeBoxes->copy_from(&box);
        // Boxes of the callback kind are reported to ray queries only; Accel::trace_any would
        // never see this volume.
        resource.geometry.volumePrimitive = std::make_shared<ProceduralPrimitive>(
            device.create_procedural_primitive(*resource.geometry.volumeBoxes, ProceduralKind::callback));
        // The primitive is built before the accel that instances it, since building an accel does
        // not build its geometries.
        stream << resource.geometry.volumePrimitive->build();
        resource.geometry.volumeAccel = std::make_shared<Accel>(device.create_accel());
        // Identity transform, because the box is already given in world coordinates.
        resource.geometry.volumeAccel->emplace_back(*resource.geometry.volumePrimitive, make_float4x4(1.0f), 0xffu,
                                                    true, 2u);
        stream << resource.geometry.volumeAccel->build() << synchronize();
        // Created only after the synchronize(), when records, boxes and accel are complete.
        handler = VolumeHandler::CreateVolumeHandler(&resource);

        // The same cube as a mesh for the plain shadow rays.
        std::vector<float3> v;
        // Bits 0, 1 and 2 of the index choose the sign of x, y and z: corner 5 (binary 101) is (1,
        // -1, 1).
        for (int i = 0; i < 8; ++i) v.push_back(float3{i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
        // Corners run around the perimeter of each face, so the diagonal from the first to the
        // third splits it into two triangles.
        const uint faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        std::vector<Triangle> t;
        // Face {0, 2, 3, 1} gives triangles (0, 2, 3) and (0, 3, 1). Six faces make 12 triangles,
        // the size of cubeTriangles.
        for (const auto &f : faces) {
            t.push_back({f[0], f[1], f[2]});
            t.push_back({f[0], f[2], f[3]});
        }
        stream << cubeVertices.copy_from(v.data()) << cubeTriangles.copy_from(t.data());
        cube = device.create_mesh(cubeVertices.view(), cubeTriangles.view());
        stream << cube.build() << synchronize();
        surfaces.emplace_back(cube);
        stream << surfaces.build() << synchronize();

        // Segments from outside the cube through it to the far side.
        std::mt19937 rng{99u};
        // The fixed seed gives the same segments in every run of one build.
        std::uniform_real_distribution<float> unit{-1.0f, 1.0f};
        for (size_t i = 0; i < kSegments; ++i) {
            // With origins within 1 and targets within 0.8 of the axis, x and y stay within 2/3 +
            // 0.8/3 = 0.93 at z = -1 and 0.87 at z = 1. So every segment enters by the near face
            // and leaves by the far one, covering at least 2 units inside: optical depth 0.5 * 2 =
            // 1 or slightly more.
            const float3 o{unit(rng), unit(rng), -3.0f};
            const float3 target{0.8f * unit(rng), 0.8f * unit(rng), 3.0f};
            const float3 d = target - o;
            origins.push_back(o);
            // As the direction is normalized, the length is also the ray parameter of the target
            // and serves as the far limit of both kinds of query.
            segments.push_back(float4{normalize(d), length(d)});
        }
    }
};

// Built on the first call and shared afterwards. The benchmarks call this before reading the
// clock, so construction is not timed.
MediumFixture &Media() {
    static MediumFixture fixture;
    return fixture;
}

// One grid held twice: the handle for NanoVDB's accessor and a byte copy for NanovdbAccessor, with
// one list of voxels for both.
struct GridFixture {
    nanovdb::GridHandle<nanovdb::HostBuffer> handle;
    ByteBuffer bytes;
    std::vector<int3> voxels;

    GridFixture() {
        nanovdb::GridBuilder<float> builder(0.0f);
        // Values lie in [0, 1]. The filled box spans 0 to 127 on each axis, matching the
        // coordinates drawn below, so no lookup falls outside it.
        builder([](const nanovdb::Coord &c) { return 0.5f + 0.5f * std::sin(0.1f * c[0] + 0.07f * c[1] * c[2]); },
                nanovdb::CoordBBox(nanovdb::Coord(0, 0, 0), nanovdb::Coord(127, 127, 127)));
        handle = builder.getHandle<>();
        bytes = ByteBuffer{handle.size()};
        // A NanoVDB grid is one block without absolute pointers, so a plain byte copy remains
        // readable.
        std::memcpy(bytes.data(), handle.data(), handle.size());
        std::mt19937 rng{7u};
        std::uniform_int_distribution<int> coordinate{0, 127};
        // Random order means consecutive lookups rarely share an 8^3 leaf (about 1 in 4096), so
        // cached nodes help little.
        for (size_t i = 0; i < kLookups; ++i) voxels.push_back(int3{coordinate(rng), coordinate(rng), coordinate(rng)});
    }
};

GridFixture &Grid() {
    static GridFixture fixture;
    return fixture;
}

std::map<std::string, double> &Rates() {
    static std::map<std::string, double> rates;
    return rates;
}

using Clock = std::chrono::steady_clock;

// Items per second of the run, kept for the ratios.
void Record(benchmark::State &state, const char *name, size_t items, Clock::time_point start) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(items));
    // A later run under the same name overwrites the earlier rate. For example, 10 iterations of
    // 16384 items in 0.02 s store 8.192 million per second. A zero duration stores nothing.
    if (seconds > 0.0) Rates()[name] = static_cast<double>(state.iterations()) * static_cast<double>(items) / seconds;
}

void BM_PlainShadowRays(benchmark::State &state) {
    const MediumFixture &f = Media();
    const Clock::time_point start = Clock::now();
    for (auto _ : state)
        for (size_t i = 0; i < kSegments; ++i) {
            const float4 s = f.segments[i];
            // DoNotOptimize keeps the otherwise unused result, and with it the trace, from being
            // removed.
            benchmark::DoNotOptimize(f.surfaces.trace_any(make_ray(f.origins[i], s.xyz(), 0.0f, s.w), 0xffu));
        }
    Record(state, "plain", kSegments, start);
}

void BM_ShadowThroughBoxMedium(benchmark::State &state) {
    const MediumFixture &f = Media();
    SamplerState sampler{LCGGenerator{3, {}}};
    ShaderGlobals sg{SHADER_GLOBAL_VOLUME};
    const Clock::time_point start = Clock::now();
    for (auto _ : state)
        for (size_t i = 0; i < kSegments; ++i) {
            const float4 s = f.segments[i];
            benchmark::DoNotOptimize(f.handler->Visibility(f.origins[i], s.xyz(), sg, s.w, sampler));
        }
    Record(state, "medium", kSegments, start);
}

void BM_NanoVDBReadAccessor(benchmark::State &state) {
    const GridFixture &g = Grid();
    const auto *grid = g.handle.grid<float>();
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        // The accessor caches the nodes it last visited, so it is made once per pass and reused
        // for all its lookups.
        auto acc = grid->getAccessor();
        for (const int3 &v : g.voxels) benchmark::DoNotOptimize(acc.getValue(nanovdb::Coord(v.x, v.y, v.z)));
    }
    Record(state, "nanovdb", kLookups, start);
}

void BM_NanovdbAccessor(benchmark::State &state) {
    const GridFixture &g = Grid();
    // Reads the byte copy, which lives in the static fixture and so outlasts this reader.
    const NanovdbAccessor reader{g.bytes.view()};
    const Clock::time_point start = Clock::now();
    for (auto _ : state)
        for (const int3 &v : g.voxels) benchmark::DoNotOptimize(reader.get_value(v));
    Record(state, "accessor", kLookups, start);
}

BENCHMARK(BM_PlainShadowRays)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ShadowThroughBoxMedium)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_NanoVDBReadAccessor)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_NanovdbAccessor)->Unit(benchmark::kMillisecond)->MinTime(0.5);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Items per second of the last run of each, as ratios of the pairs.
    std::map<std::string, double> &r = Rates();
    auto ratio = [&](const char *a, const char *b) {
        // Gives 0 when either benchmark did not run, for instance when filtered out. The count
        // checks come first, so operator[] never inserts a missing name.
        return r.count(a) && r.count(b) && r[b] > 0.0 ? r[a] / r[b] : 0.0;
    };
    // Below 1 means the medium is slower: 2 million against 8 million queries per second prints
    // 0.250.
    std::printf("shadow queries through a box medium / plain shadow rays: %.3f\n", ratio("medium", "plain"));
    std::printf("NanovdbAccessor lookups / NanoVDB read accessor lookups: %.3f\n", ratio("accessor", "nanovdb"));
    return 0;
}
