// Splat radiance queries (GaussianSplattingIntegrator::Radiance: gather the
// 32 nearest proxies, alpha tests, compositing) against the kernel layer's
// own any-hit traversal of the same proxies, which reports every candidate
// and commits none: the floor under the radiance query. Printed after the
// runs: both rates and their ratio.
//
// Object: one million splats of random orientation and extent (0.01 to 0.05)
// and opacity in the cube [-5, 5]^3, where a ray through it meets about 500
// proxy faces (some 260 splats); rays from random points of the sphere of radius 9 toward
// random points of the cube. Single-threaded.

#include "Integrator/Internal/GaussianSplattingIntegrator/GaussianSplattingIntegrator.h"
#include "Internal/Records/DeviceResource.h"
#include "RenderCore/Internal/DeviceBuild/SplatUpload.h"
#include "Support/RateReporter.h"

#include <orvane/compute/Compute.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace orvane;
using namespace orvane::compute;

// 1,048,576 splats, and 1,024 rays for each benchmark iteration. Counters and item counts are
// therefore scaled by kRays.
constexpr size_t kSplats = size_t{1} << 20u;
constexpr size_t kRays = size_t{1} << 10u;
constexpr float kHalf = 5.0f;
// The one key under which the fixture files its buffers, mesh and accel, and which both benchmarks
// look up. Filling and reading must use the same string.
const std::string kObject = "bench_splats";

struct Fixture {
    // Members are built in this order and destroyed in reverse, so the stream and the resource's
    // buffers, mesh and accel are gone before the device that made them.
    Device device = Context{"."}.create_device("cpu");
    Stream stream = device.create_stream();
    DeviceResource resource;
    std::vector<float3> origins, directions;

    // The fixed seed gives the same splats and rays on every run with a given standard library.
    // Adding or moving a draw changes everything drawn after it.
    Fixture() {
        std::mt19937 rng{99u};
        std::uniform_real_distribution<float> unit{0.0f, 1.0f};
        std::vector<SplatGaussian> splats(kSplats);
        for (SplatGaussian &s : splats) {
            // A draw u in [0, 1) becomes 2u - 1 in [-1, 1), then is scaled by 5: u = 0.75 gives
            // 2.5.
            s.position = float3{2 * unit(rng) - 1, 2 * unit(rng) - 1, 2 * unit(rng) - 1} * kHalf;
            s.scale = float3{0.01f + 0.04f * unit(rng), 0.01f + 0.04f * unit(rng), 0.01f + 0.04f * unit(rng)};
            float4 q{2 * unit(rng) - 1, 2 * unit(rng) - 1, 2 * unit(rng) - 1, 2 * unit(rng) - 1};
            // The floor keeps the division finite when all four draws land near zero. Such a
            // quaternion stays shorter than unit length.
            const float l = std::max(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w), 1e-3f);
            s.quat = float4{q.x / l, q.y / l, q.z / l, q.w / l};
            s.radiance = float4{unit(rng), unit(rng), unit(rng), 0.05f + 0.9f * unit(rng)};
        }
        auto &triangles = resource.geometry.splatTriangles[kObject] =
            device.create_buffer<Triangle>(kSplatProxyTriangles.size());
        auto &vertices = resource.geometry.splatVertices[kObject] =
            device.create_buffer<float3>(kSplatProxyVertices.size());
        stream << triangles.copy_from(kSplatProxyTriangles.data()) << vertices.copy_from(kSplatProxyVertices.data());
        auto &mesh = resource.geometry.splatMeshes[kObject] = device.create_mesh(vertices, triangles);
        // The mesh build is queued after the copies it reads, and waited for before the accel
        // places instances of that mesh.
        stream << mesh.build() << synchronize();
        auto &accel = resource.geometry.splatAccels[kObject] = device.create_accel();
        // One instance of the shared proxy mesh per splat, added in the order of the vector, so
        // instance i and record i of splatData describe the same splat.
        for (const SplatGaussian &s : splats) accel.emplace_back(mesh, SplatProxyTransform(s), 0xffu, false, 0u);
        auto &bytes = resource.geometry.splatData[kObject] =
            device.create_byte_buffer(splats.size() * sizeof(SplatGaussian));
        // splats is local to this constructor, so the wait must come before it goes out of scope
        // with the copy still queued.
        stream << bytes.copy_from(splats.data()) << accel.build() << synchronize();

        for (size_t i = 0; i < kRays; ++i) {
            float3 d;
            // Redraws until the point lies in the unit ball, so directions do not crowd towards
            // the cube's corners: (0.9, 0.9, 0.9) has length 1.56 and is rejected. The lower bound
            // keeps normalize away from zero.
            do d = float3{2 * unit(rng) - 1, 2 * unit(rng) - 1, 2 * unit(rng) - 1};
            while (length(d) < 1e-3f || length(d) > 1.0f);
            // 1.8 * 5 = 9, beyond the cube's corners at about 8.66, so every ray starts outside
            // the splats and target - o cannot be zero.
            const float3 o = normalize(d) * (1.8f * kHalf);
            const float3 target = float3{2 * unit(rng) - 1, 2 * unit(rng) - 1, 2 * unit(rng) - 1} * kHalf;
            origins.push_back(o);
            directions.push_back(normalize(target - o));
        }
    }
};

Fixture &Scene() {
    // Built on the first call, which both benchmarks make ahead of their timed loop. Later calls,
    // including repeated runs of one benchmark, reuse it.
    static Fixture fixture;
    return fixture;
}

void BM_RawAnyHitEnumeration(benchmark::State &state) {
    const Fixture &f = Scene();
    const Accel &accel = f.resource.geometry.splatAccels.at(kObject);
    uint64_t candidates = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < kRays; ++i) {
            // The handler only counts. With nothing committed, no hit shortens the ray and
            // candidates are gathered along its full length.
            accel.query_all(make_ray(f.origins[i], f.directions[i], 1e-6f, 1e10f), 255u)
                .on_surface_candidate([&candidates](SurfaceCandidate &) { ++candidates; })
                .trace();
        }
    }
    benchmark::DoNotOptimize(candidates);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRays));
    // The count runs over all iterations, hence the division by iterations times rays.
    state.counters["candidates_per_ray"] = static_cast<double>(candidates) / double(state.iterations() * kRays);
}

void BM_SplatRadiance(benchmark::State &state) {
    const Fixture &f = Scene();
    const GaussianSplattingIntegrator splats{kObject, &f.resource};
    for (auto _ : state) {
        for (size_t i = 0; i < kRays; ++i) {
            // Set anew for each ray, to the same far distance the raw query uses.
            float d = 1e10f;
            benchmark::DoNotOptimize(splats.Radiance(f.origins[i], f.directions[i], d, d, true));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRays));
}

BENCHMARK(BM_RawAnyHitEnumeration)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_SplatRadiance)->Unit(benchmark::kMillisecond)->MinTime(0.5);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    orvane::bench::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto raw = reporter.rates.find("BM_RawAnyHitEnumeration");
    const auto radiance = reporter.rates.find("BM_SplatRadiance");
    // A filter may leave one of the two out, and then there is no ratio to print. A ratio of 0.25
    // means a radiance query costs four raw traversals.
    if (raw != reporter.rates.end() && radiance != reporter.rates.end())
        std::printf("splat radiance: %.0f rays/s, raw any-hit enumeration: %.0f rays/s, ratio %.3f\n",
                    radiance->second, raw->second, radiance->second / raw->second);
    benchmark::Shutdown();
    return 0;
}
