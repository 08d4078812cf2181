// The kernel layer's floor: incoherent closest-hit rays per second through
// the layer (Accel::trace_closest inside a 1-D kernel dispatch) against Embree
// called directly on the same scene and rays, and the cost of an empty 2-D
// dispatch per thread.
//
// The scene is one bumpy sphere of 1,046,528 triangles. Rays start at random
// points of its bounding box and go in uniformly random directions. The
// direct path traces the layer's own Embree scene (the accel's instance of the
// mesh), and, for reference, a single-level scene of the same mesh built with
// the same flags, which shows what the instance level costs.

#include <orvane/compute/Accel.h>
#include <orvane/compute/Compute.h>
#include <orvane/compute/Mesh.h>

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace orvane::compute;

namespace {

// Rings 1 to 511 hold 1024 vertices each and a pole closes either end: 511 * 1024 + 2 = 523,266
// vertices.
constexpr uint longitudes = 1024, latitudes = 512;
// 2^22 = 4,194,304 rays: the count divides by four for the slices in main and fits the uint that
// dispatch takes.
constexpr size_t ray_count = size_t{1} << 22;

// Members initialise in declaration order, so device has to stay ahead of stream, which is created
// from it.
struct Scene {
    Device device = Context{"."}.create_device("cpu");
    Stream stream = device.create_stream();
    Buffer<float3> vertices;
    Buffer<Triangle> triangles;
    Mesh mesh;
    Accel accel;
    Buffer<Ray> rays;
    Buffer<CommittedHit> hits;
    RTCDevice embree = nullptr;
    RTCScene flat = nullptr;
    size_t triangle_count = 0;
    double layer_build_seconds = 0.0, flat_build_seconds = 0.0;
};

// Built once, on the first call, and never deleted, so the buffers, the accel and both Embree
// scenes stay valid until the process ends. Callers fetch it before their timed loop, which keeps
// the build out of the rates.
Scene &scene() {
    static Scene *s = [] {
        auto *sc = new Scene;
        // A UV sphere with pole vertices, radius modulated by a few waves so
        // that rays meet silhouettes and nearby folds.
        std::vector<float3> v;
        std::vector<Triangle> t;
        // The waves add at most 0.08 + 0.03, so the radius stays within 0.89 and 1.11; the box
        // that ray origins are drawn from relies on that upper bound.
        auto radius = [](float theta, float phi) {
            return 1.0f + 0.08f * std::sin(9.0f * theta) * std::sin(7.0f * phi) + 0.03f * std::sin(41.0f * phi);
        };
        v.push_back(float3{0.0f, radius(0.0f, 0.0f), 0.0f});
        for (uint j = 1; j < latitudes; ++j) {
            const float theta = pi * float(j) / float(latitudes);
            // The ring stops one step short of two_pi and stores no duplicate seam vertex; the
            // modulo in ring() closes it.
            for (uint i = 0; i < longitudes; ++i) {
                const float phi = two_pi * float(i) / float(longitudes);
                const float r = radius(theta, phi);
                v.push_back(float3{r * std::sin(theta) * std::cos(phi), r * std::cos(theta),
                                   r * std::sin(theta) * std::sin(phi)});
            }
        }
        const uint south = static_cast<uint>(v.size());
        v.push_back(float3{0.0f, -radius(pi, 0.0f), 0.0f});
        // Vertex index of column i on ring j, with j counted from 1 because index 0 is the north
        // pole. The column wraps: ring(1, 1024) is 1, the same as ring(1, 0), and ring(2, 0) is
        // 1025.
        auto ring = [](uint j, uint i) { return 1u + (j - 1u) * longitudes + i % longitudes; };
        // The caps list their ring vertices in opposite orders, north i + 1 before i and south i
        // before i + 1, so that every triangle winds the same way as the bands between them.
        for (uint i = 0; i < longitudes; ++i) t.push_back({0u, ring(1, i + 1), ring(1, i)});
        // The last band joins rings 510 and 511. That makes 510 bands of 2048 triangles, plus 1024
        // in each cap: 1,046,528.
        for (uint j = 1; j + 1 < latitudes; ++j)
            for (uint i = 0; i < longitudes; ++i) {
                t.push_back({ring(j, i), ring(j, i + 1), ring(j + 1, i + 1)});
                t.push_back({ring(j, i), ring(j + 1, i + 1), ring(j + 1, i)});
            }
        for (uint i = 0; i < longitudes; ++i) t.push_back({south, ring(latitudes - 1, i), ring(latitudes - 1, i + 1)});
        sc->triangle_count = t.size();

        sc->vertices = sc->device.create_buffer<float3>(v.size());
        sc->triangles = sc->device.create_buffer<Triangle>(t.size());
        // The copies read from v and t, which have to stay alive and unchanged until the
        // synchronize() after the builds.
        sc->stream << sc->vertices.copy_from(v.data()) << sc->triangles.copy_from(t.data());
        const auto t0 = std::chrono::steady_clock::now();
        sc->mesh = sc->device.create_mesh(sc->vertices.view(), sc->triangles.view());
        sc->accel = sc->device.create_accel();
        sc->accel.emplace_back(sc->mesh);
        // The mesh is built ahead of the accel that instances it, and synchronize() waits for
        // both, so t1 is taken with the work finished.
        sc->stream << sc->mesh.build() << sc->accel.build() << synchronize();
        const auto t1 = std::chrono::steady_clock::now();
        sc->layer_build_seconds = std::chrono::duration<double>(t1 - t0).count();

        // The same mesh in a single-level Embree scene, same quality and flags.
        sc->embree = rtcNewDevice(nullptr);
        RTCGeometry g = rtcNewGeometry(sc->embree, RTC_GEOMETRY_TYPE_TRIANGLE);
        // The stride is 16 bytes, three floats and one of padding, hence the 4 * i indexing below.
        // Copying by component keeps this independent of the size of float3.
        auto *pv = static_cast<float *>(
            rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 16, v.size()));
        for (size_t i = 0; i < v.size(); ++i) {
            pv[4 * i + 0] = v[i].x;
            pv[4 * i + 1] = v[i].y;
            pv[4 * i + 2] = v[i].z;
            pv[4 * i + 3] = 0.0f;
        }
        auto *pidx = static_cast<uint *>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 12, t.size()));
        // Relies on Triangle being exactly three packed 32-bit indices: the buffer has 12 bytes
        // per triangle, and a larger struct would write past its end.
        std::memcpy(pidx, t.data(), t.size() * sizeof(Triangle));
        rtcSetGeometryBuildQuality(g, RTC_BUILD_QUALITY_HIGH);
        rtcCommitGeometry(g);
        sc->flat = rtcNewScene(sc->embree);
        // The flag lets a filter function be passed in the intersect context. trace_direct passes
        // none, since rtcInitIntersectContext leaves the filter null.
        rtcSetSceneFlags(sc->flat, RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION);
        rtcSetSceneBuildQuality(sc->flat, RTC_BUILD_QUALITY_HIGH);
        rtcAttachGeometry(sc->flat, g);
        // The scene holds its own reference once the geometry is attached, so the local one can
        // go.
        rtcReleaseGeometry(g);
        rtcCommitScene(sc->flat);
        sc->flat_build_seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();

        // Incoherent rays: origins uniform in the bounds, directions uniform on the sphere.
        std::vector<Ray> host(ray_count);
        // The fixed seed gives every pass, and both paths, the same rays.
        std::mt19937 rng{12345u};
        std::uniform_real_distribution<float> box{-1.11f, 1.11f}, unit{0.0f, 1.0f};
        for (Ray &r : host) {
            // A height z uniform in [-1, 1] with a uniform angle covers the sphere evenly by area.
            // A draw of 0.25 gives z = 0.5 and a circle of radius s = 0.866. The max below keeps
            // rounding from putting a negative number under the root.
            const float z = 1.0f - 2.0f * unit(rng), phi = two_pi * unit(rng);
            const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
            r = make_ray(float3{box(rng), box(rng), box(rng)}, float3{s * std::cos(phi), s * std::sin(phi), z});
        }
        sc->rays = sc->device.create_buffer<Ray>(ray_count);
        sc->hits = sc->device.create_buffer<CommittedHit>(ray_count);
        sc->stream << sc->rays.copy_from(host.data()) << synchronize();
        return sc;
    }();
    return *s;
}

// The record the direct path stores per ray: the same work as the layer's.
inline CommittedHit from_embree(const RTCRayHit &rh, float t_max) {
    // A miss carries invalid indices and the ray's own far limit as its distance. On a hit, Embree
    // has shortened tfar to the hit distance, which the line below stores.
    if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) return CommittedHit{~0u, ~0u, float2{0, 0}, HitType::miss, t_max};
    return CommittedHit{rh.hit.instID[0], rh.hit.primID, float2{rh.hit.u, rh.hit.v}, HitType::surface, rh.ray.tfar};
}

// Both arrays must hold n elements. Each ray writes only its own slot of hits, so the tasks need
// no locking.
void trace_direct(RTCScene s, const Ray *rays, CommittedHit *hits, size_t n) {
    tbb::parallel_for(tbb::blocked_range<size_t>{0, n}, [&](const tbb::blocked_range<size_t> &r) {
        for (size_t i = r.begin(); i < r.end(); ++i) {
            const Ray &ray = rays[i];
            RTCIntersectContext ctx;
            rtcInitIntersectContext(&ctx);
            RTCRayHit rh;
            rh.ray.org_x = ray.compressed_origin[0];
            rh.ray.org_y = ray.compressed_origin[1];
            rh.ray.org_z = ray.compressed_origin[2];
            rh.ray.tnear = ray.compressed_t_min;
            rh.ray.dir_x = ray.compressed_direction[0];
            rh.ray.dir_y = ray.compressed_direction[1];
            rh.ray.dir_z = ray.compressed_direction[2];
            rh.ray.time = 0.0f;
            rh.ray.tfar = ray.compressed_t_max;
            // All mask bits are set, so that no geometry is skipped by its mask.
            rh.ray.mask = 0xffffffffu;
            rh.ray.id = 0;
            rh.ray.flags = 0;
            // Embree fills the hit only when it finds one, so this has to be reset for each ray:
            // from_embree tells a miss by it.
            rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            // A single-level scene enters no instance, so there the field is still invalid after a
            // hit.
            rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
            rtcIntersect1(s, &ctx, &rh);
            hits[i] = from_embree(rh, ray.compressed_t_max);
        }
    });
}

// One pass of every ray through the layer: a 1-D kernel over the rays.
void layer_pass(Scene &s, size_t first = 0, size_t count = ray_count) {
    // Compiled once, on the first call, and reused by every later pass; this fits because scene()
    // hands out the same device each time.
    static const auto kernel =
        s.device.compile<1>([](const Accel &accel, BufferView<Ray> rays, BufferView<CommittedHit> hits) {
            const uint i = dispatch_x();
            hits.write(i, accel.trace_closest(rays.read(i)));
        });
    // The dispatch index counts from 0 within the views, so a slice starting at ray 1,048,576
    // still runs indices 0 to count - 1. Waiting for the stream here makes a caller's wall time
    // cover the whole pass.
    s.stream << kernel(s.accel, s.rays.view(first, count), s.hits.view(first, count)).dispatch(static_cast<uint>(count))
             << synchronize();
}

void BM_LayerClosestHit(benchmark::State &state) {
    Scene &s = scene();
    for (auto _ : state) {
        layer_pass(s);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ray_count));
}

void BM_EmbreeDirectSameScene(benchmark::State &state) {
    Scene &s = scene();
    // The handle is the accel's top-level Embree scene, so these rays cross the same instance
    // level as the layer's. The buffers' data() pointers can be read directly because the device
    // is the CPU.
    auto *rtc = static_cast<RTCScene>(s.accel.native_handle());
    for (auto _ : state) {
        trace_direct(rtc, s.rays.data(), s.hits.data(), ray_count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ray_count));
}

void BM_EmbreeDirectSingleLevel(benchmark::State &state) {
    Scene &s = scene();
    for (auto _ : state) {
        trace_direct(s.flat, s.rays.data(), s.hits.data(), ray_count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ray_count));
}

void BM_EmptyDispatch2D(benchmark::State &state) {
    Scene &s = scene();
    // Compiled outside the loop, so that only dispatching is timed: 4096 * 4096 = 16,777,216 empty
    // calls per iteration.
    auto kernel = s.device.compile<2>([]() {});
    constexpr uint side = 4096;
    for (auto _ : state) s.stream << kernel().dispatch(side, side) << synchronize();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * side * side);
}

// The per-thread loop when the body does something: reads its index.
void BM_Dispatch2DReadingId(benchmark::State &state) {
    Scene &s = scene();
    auto kernel = s.device.compile<2>([]() {
        const uint3 id = dispatch_id();
        // Without this the unused index could be optimised away, leaving the empty body again.
        benchmark::DoNotOptimize(id);
    });
    constexpr uint side = 4096;
    for (auto _ : state) s.stream << kernel().dispatch(side, side) << synchronize();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * side * side);
}

// The work is spread over worker threads, so the rates are taken from wall time; the calling
// thread's CPU time would not account for it.
BENCHMARK(BM_LayerClosestHit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_EmbreeDirectSameScene)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_EmbreeDirectSingleLevel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_EmptyDispatch2D)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_Dispatch2DReadingId)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

// Keeps items per second of every run for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by the full benchmark name, which includes suffixes for options such as the minimum
    // time and real time.
    std::map<std::string, double> rate;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs) {
            const auto it = r.counters.find("items_per_second");
            if (it != r.counters.end()) rate[r.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    // A filter on the command line may leave benchmarks out. Their summary lines are then skipped,
    // while the paired ratios below are still measured, as scene() builds on demand.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The ratio itself from alternating passes over quarters of the rays, so
    // that changes of machine load between the benchmarks above do not enter
    // it: the median over rounds of (direct time / layer time) in each round.
    Scene &s = scene();
    auto seconds = [](auto &&f) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    auto *same_scene = static_cast<RTCScene>(s.accel.native_handle());
    // 24 is a multiple of both the 4 slices and the 3 starting orders, so each combination of the
    // two occurs exactly twice.
    constexpr int rounds = 24;
    constexpr size_t slice = ray_count / 4;
    std::vector<double> paired_same, paired_flat;
    for (int r = 0; r < rounds; ++r) {
        const size_t first = (r % 4) * slice;
        const Ray *rays = s.rays.data() + first;
        CommittedHit *hits = s.hits.data() + first;
        // The order rotates, so that no path always finds the caches as another left them.
        double t[3];
        for (int k = 0; k < 3; ++k) {
            // Round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0. Times are stored by path rather than
            // by position, so t[0] is the layer's in every round.
            const int which = (k + r) % 3;
            t[which] = seconds([&] {
                if (which == 0) layer_pass(s, first, slice);
                else trace_direct(which == 1 ? same_scene : s.flat, rays, hits, slice);
            });
        }
        const double tl = t[0], ts = t[1], tf = t[2];
        // Direct time over layer time equals layer rate over direct rate: 90 ms against 100 ms
        // gives 0.9, the layer reaching 90 % of Embree's speed.
        paired_same.push_back(ts / tl);
        paired_flat.push_back(tf / tl);
    }
    // Takes its own copy to sort and needs at least one value. For the 24 rounds it returns
    // element 12, the upper of the two middle ones.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };

    // Matches by prefix because the recorded names carry option suffixes. A benchmark that did not
    // run yields 0, which the prints below test before dividing or printing.
    auto get = [&](const char *name) {
        for (const auto &[k, v] : reporter.rate)
            if (k.rfind(name, 0) == 0) return v;
        return 0.0;
    };
    const double layer = get("BM_LayerClosestHit"), same = get("BM_EmbreeDirectSameScene"),
                 flat = get("BM_EmbreeDirectSingleLevel"), empty = get("BM_EmptyDispatch2D"),
                 reading = get("BM_Dispatch2DReadingId");
    std::printf("\n== kernel layer floor ==\n");
    std::printf("scene: %zu triangles, %zu incoherent rays; build %.2f s (layer: mesh + accel), %.2f s (single level)\n",
                s.triangle_count, ray_count, s.layer_build_seconds, s.flat_build_seconds);
    if (layer > 0.0) std::printf("layer closest-hit rays/s:          %.1f M\n", layer * 1e-6);
    if (same > 0.0) std::printf("embree direct rays/s (same scene): %.1f M\n", same * 1e-6);
    if (flat > 0.0) std::printf("embree direct rays/s (one level):  %.1f M\n", flat * 1e-6);
    std::printf("layer/embree ratio: %.3f (same scene; median of %d alternating rounds)\n", median(paired_same),
                rounds);
    std::printf("layer/embree single-level ratio: %.3f (the instance level included)\n", median(paired_flat));
    // Items per second turned into nanoseconds per item: 2e9 per second prints 0.500. A thread
    // here is one dispatch index, and the time is wall time with all workers sharing the load.
    if (empty > 0.0) std::printf("empty 2-D dispatch: %.3f ns/thread\n", 1e9 / empty);
    if (reading > 0.0) std::printf("2-D dispatch reading dispatch_id(): %.3f ns/thread\n", 1e9 / reading);
    return 0;
}
