// The mega-kernel and the wavefront integrator on the sample scene at
// 512 x 512, 16 bounces, one after the other in one run: paths per
// second and rays per second (camera, bounce and shadow rays: every trace the
// accels answer), printed with the kernel layer's raw incoherent ray rate on
// the same device scene from the same run (closest-hit traces of random rays
// between random points of the box, on every core). The render should keep
// at least half of the raw rate.

#include "CornellBoxScene.h"

#include "Internal/Records/DeviceResource.h"
#include "RenderCore/RenderCore.h"
#include "Internal/RenderSettings.h"
#include "Scene/Scene.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/RayStatistics.h>
#include <orvane/compute/Tasks.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using namespace orvane;
using namespace orvane::compute;

constexpr uint32_t kSide = 512;
constexpr uint32_t kSamplesPerRound = 4;

struct CornellRender {
    std::unique_ptr<RenderCore> core;
    bool ready = false;

    explicit CornellRender(INTEGRATOR_TYPE integrator) {
        RenderCore::Initialize("", "cpu", -1);
        core = std::make_unique<RenderCore>(integrator);
        examples::BuildCornellBox(examples::ReadCornellBoxDescription(ORVANE_CORNELL_JSON), *core->GetScene());
        core->GetRenderSettingInterface().depth = 16;
        core->SetCamera(core->GetScene()->GetCamera(""));
        core->SetAOVs({});
        core->Resize(kSide, kSide);
        if (!core->FullyRebuild().success) return;
        for (int attempt = 0; attempt < 3 && !ready; ++attempt) ready = core->IsSamplingReady(true);
    }
};

CornellRender &Render(INTEGRATOR_TYPE integrator) {
    static CornellRender mega{INTEGRATOR_MEGA_KERNEL};
    if (integrator == INTEGRATOR_MEGA_KERNEL) return mega;
    static CornellRender wavefront{INTEGRATOR_WAVEFRONT};
    return wavefront;
}

// Random rays from points inside the box to other points inside it: rays as
// incoherent as a path tracer's bounces, all of which end on a wall.
double RawRaysPerSecond(const Accel &accel, uint64_t rays) {
    std::atomic<uint64_t> hits{0};
    const auto start = std::chrono::steady_clock::now();
    parallel_for(0, rays, 4096, [&](size_t first, size_t last) {
        uint64_t state = 0x9E3779B97F4A7C15ull * (first + 1);
        auto next = [&state] {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<float>(state >> 40) * (1.0f / 16777216.0f);
        };
        uint64_t local = 0;
        for (size_t i = first; i != last; ++i) {
            const float3 o{1.0f + 554.0f * next(), 1.0f + 546.0f * next(), 1.0f + 557.0f * next()};
            const float3 d = normalize(float3{next() - 0.5f, next() - 0.5f, next() - 0.5f} + float3{1e-6f});
            if (!accel.trace_closest(make_ray(o, d, 0.0f, 1e12f)).miss()) ++local;
        }
        hits += local;
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(hits.load());
    return static_cast<double>(rays) / seconds;
}

void BM_CornellBox512(benchmark::State &state, INTEGRATOR_TYPE integrator) {
    CornellRender &render = Render(integrator);
    if (!render.ready) {
        state.SkipWithError("the sample scene could not be prepared");
        return;
    }
    const DeviceResource *resource = render.core->GetDeviceResource();
    double renderSeconds = 0.0;
    uint64_t samples = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        render.core->Sample(kSamplesPerRound, kSamplesPerRound);
        renderSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        samples += kSamplesPerRound;
    }
    // The rays of the same passes, counted apart so that counting costs the
    // timed rounds nothing.
    reset_ray_counts();
    set_ray_counting(true);
    render.core->Sample(kSamplesPerRound, kSamplesPerRound);
    set_ray_counting(false);
    const RayCounts counted = ray_counts();
    RayCounts rays;
    rays.closest = static_cast<uint64_t>(counted.closest * (double(samples) / kSamplesPerRound));
    rays.any = static_cast<uint64_t>(counted.any * (double(samples) / kSamplesPerRound));
    const double paths = static_cast<double>(samples) * kSide * kSide;
    const double pathRate = paths / renderSeconds;
    const double rayRate = static_cast<double>(rays.total()) / renderSeconds;
    const double rawRate = RawRaysPerSecond(*resource->accels.front(), 4u << 20u);
    state.counters["paths/s"] = pathRate;
    state.counters["rays/s"] = rayRate;
    state.counters["rays/path"] = static_cast<double>(rays.total()) / paths;
    state.counters["raw rays/s"] = rawRate;
    state.counters["render/raw"] = rayRate / rawRate;
    std::printf("%s, cornell box 512x512, 16 bounces: %.3g paths/s, %.3g rays/s (%.2f closest + %.2f shadow per path); "
                "raw incoherent rays %.3g/s; render keeps %.0f %% of the raw rate\n",
                integrator == INTEGRATOR_WAVEFRONT ? "wavefront" : "mega-kernel", pathRate, rayRate,
                rays.closest / paths, rays.any / paths, rawRate, 100.0 * rayRate / rawRate);
}
BENCHMARK_CAPTURE(BM_CornellBox512, MegaKernel, INTEGRATOR_MEGA_KERNEL)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_CornellBox512, Wavefront, INTEGRATOR_WAVEFRONT)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
