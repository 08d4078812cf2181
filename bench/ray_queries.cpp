// Closest-hit and shadow queries of the tracing functions against the kernel
// layer's own traces on the same rays: AccelClosestHit versus
// Accel::trace_closest, and the shadow walk Visibility (no transparent-shadow
// material: one query per ray) versus Accel::trace_any. The wrappers should
// keep at least 80 % of the raw rates.
//
// Scene: a soup of 262,144 small random triangles in the unit cube, in one
// top-level accel; rays start at random points of the cube in random
// directions (incoherent), shadow rays end at random points of the cube.
// Single-threaded. On a busy machine compare medians of interleaved runs:
//   ray_queries --benchmark_repetitions=12 --benchmark_enable_random_interleaving=true
//               --benchmark_report_aggregates_only=true

#include "Integrator/Internal/Kernels/Hit/TracingUtility.h"
#include "Integrator/Internal/Kernels/Hit/Visibility.h"
#include "Integrator/Internal/RayTracer/LinearRayTracer.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Internal/Records/DeviceResource.h"

#include <orvane/compute/Compute.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace orvane;
using namespace orvane::compute;

constexpr size_t kTriangles = size_t{1} << 18u;
constexpr size_t kRays = size_t{1} << 16u;

struct Fixture {
    Device device = Context{"."}.create_device("cpu");
    Stream stream = device.create_stream();
    Buffer<float3> vertices = device.create_buffer<float3>(3 * kTriangles);
    Buffer<Triangle> triangles = device.create_buffer<Triangle>(kTriangles);
    Mesh mesh;
    DeviceResource resource;
    std::vector<Ray> rays;       // closest-hit rays, unbounded
    std::vector<float4> shadows; // shadow segments: direction (xyz) and length (w)
    std::vector<float3> shadowOrigins;
    LinearRayTracer tracer;
    std::unique_ptr<Sampler> sampler = Sampler::GetSampler(SAMPLER_TYPE_LCG, 0, &device, nullptr);
    ShadowOpacity opacity; // empty: every surface blocks

    Fixture() {
        std::mt19937 rng{1234u};
        std::uniform_real_distribution<float> unit{0.0f, 1.0f};
        std::uniform_real_distribution<float> offset{-0.015f, 0.015f};
        std::vector<float3> v(3 * kTriangles);
        std::vector<Triangle> t(kTriangles);
        for (size_t i = 0; i < kTriangles; ++i) {
            const float3 c{unit(rng), unit(rng), unit(rng)};
            for (size_t k = 0; k < 3; ++k) v[3 * i + k] = c + float3{offset(rng), offset(rng), offset(rng)};
            t[i] = Triangle{uint(3 * i), uint(3 * i + 1), uint(3 * i + 2)};
        }
        stream << vertices.copy_from(v.data()) << triangles.copy_from(t.data());
        mesh = device.create_mesh(vertices.view(), triangles.view());
        stream << mesh.build() << synchronize();
        resource.geometry.accels.push_back(std::make_shared<Accel>(device.create_accel()));
        resource.geometry.accels[0]->emplace_back(mesh);
        stream << resource.geometry.accels[0]->build() << synchronize();

        auto direction = [&] {
            for (;;) {
                const float3 d{2 * unit(rng) - 1, 2 * unit(rng) - 1, 2 * unit(rng) - 1};
                const float l = length(d);
                if (l > 1e-3f && l <= 1.0f) return d / l;
            }
        };
        for (size_t i = 0; i < kRays; ++i) {
            const float3 o{unit(rng), unit(rng), unit(rng)};
            rays.push_back(make_ray(o, direction()));
            const float3 target{unit(rng), unit(rng), unit(rng)};
            const float3 d = target - o;
            const float l = std::max(length(d), 1e-3f);
            shadowOrigins.push_back(o);
            shadows.push_back(float4{d / l, l});
        }
    }
};

Fixture &Scene() {
    static Fixture fixture;
    return fixture;
}

void BM_RawTraceClosest(benchmark::State &state) {
    const Fixture &f = Scene();
    const Accel &accel = *f.resource.geometry.accels[0];
    for (auto _ : state) {
        for (const Ray &r : f.rays) benchmark::DoNotOptimize(accel.trace_closest(r, 0xFFu));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRays));
}

void BM_AccelClosestHit(benchmark::State &state) {
    const Fixture &f = Scene();
    const AccelTraceOptions options = MakeTraceOptions(&f.resource, 0xFFu);
    for (auto _ : state) {
        for (const Ray &r : f.rays)
            benchmark::DoNotOptimize(AccelClosestHit(&f.resource, r, kNoSkip, kNoSkip, options, false, 0.0f));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRays));
}

void BM_RawTraceAny(benchmark::State &state) {
    const Fixture &f = Scene();
    const Accel &accel = *f.resource.geometry.accels[0];
    for (auto _ : state) {
        for (size_t i = 0; i < kRays; ++i) {
            const float4 s = f.shadows[i];
            benchmark::DoNotOptimize(accel.trace_any(make_ray(f.shadowOrigins[i], s.xyz(), 0.0f, s.w), 2u));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRays));
}

void BM_Visibility(benchmark::State &state) {
    const Fixture &f = Scene();
    SamplerState sampler = f.sampler->init(uint2{0u, 0u}, 0u, 1u);
    for (auto _ : state) {
        for (size_t i = 0; i < kRays; ++i) {
            const float4 s = f.shadows[i];
            benchmark::DoNotOptimize(Visibility(&f.tracer, kNoSkip, kNoSkip, &f.resource, f.opacity, sampler,
                                                f.shadowOrigins[i], s.xyz(), s.w, uint4{0u}));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRays));
}

// The same with a surface to skip (as shadow rays leaving a surface pass
// one): an occluded ray then also needs the closest-hit query with the skip.
void BM_VisibilityWithSkip(benchmark::State &state) {
    const Fixture &f = Scene();
    SamplerState sampler = f.sampler->init(uint2{0u, 0u}, 0u, 1u);
    const uint32_t noSuchPrimitive = uint32_t(kTriangles) + 1u;
    for (auto _ : state) {
        for (size_t i = 0; i < kRays; ++i) {
            const float4 s = f.shadows[i];
            benchmark::DoNotOptimize(Visibility(&f.tracer, 0u, noSuchPrimitive, &f.resource, f.opacity, sampler,
                                                f.shadowOrigins[i], s.xyz(), s.w, uint4{0u}));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRays));
}

BENCHMARK(BM_RawTraceClosest)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_AccelClosestHit)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_RawTraceAny)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Visibility)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_VisibilityWithSkip)->Unit(benchmark::kMillisecond)->MinTime(0.5);

} // namespace

BENCHMARK_MAIN();
