// The mega-kernel and the wavefront integrator on the sample scene at
// 512 x 512, 16 bounces, one after the other in one run: paths per
// second and rays per second (camera, bounce and shadow rays: every trace the
// accels answer), printed with the kernel layer's raw incoherent ray rate on
// the same device scene from the same run (closest-hit traces of random rays
// between random points of the box, on every core). The render should keep
// at least half of the raw rate.
//
// Then the mega-kernel once more, built to split its time into stages
// (camera, trace, hit evaluation, light choice, BSDF, shadow, recording; a
// kernel object of its own, so the first run carries none of it): time per
// path in each stage, and their sum against the kernel's whole time (wall
// time times the worker threads, and the process's CPU time).
//
// The two images must agree: each integrator's image mean is printed with its
// standard error, and once both have run, the per-pixel z-scores of their
// difference. The errors come from the spread between the timed rounds (each
// round's estimate is recovered from the running mean before and after it),
// so that nothing but the render itself runs in the timed part.

#include "CornellBoxScene.h"

#include "Integrator/Internal/IntegratorImpl.h"
#include "Integrator/Internal/Kernels/Path/MegaKernel.h"
#include "Internal/InKernelProfiler.h"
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
#include <ctime>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvane;
using namespace orvane::compute;

constexpr uint32_t kSide = 512;
constexpr uint32_t kSamplesPerRound = 2;
constexpr int kRounds = 8;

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

// Per pixel (luminance-free: the three channels summed), the mean of the
// rounds' estimates and its squared standard error.
struct RoundStatistics {
    std::vector<double> sum, sumSquares;
    int rounds = 0;
    double previousWeight = 0.0;
    std::vector<float4> previous;

    // `mean` is the image after `samples` samples in all.
    void Add(const std::vector<float4> &mean, double samples) {
        if (sum.empty()) {
            sum.assign(mean.size(), 0.0);
            sumSquares.assign(mean.size(), 0.0);
            previous.assign(mean.size(), float4{0.0f});
        }
        const double w = samples - previousWeight;
        for (size_t i = 0; i < mean.size(); ++i) {
            const double now = double(mean[i].x) + mean[i].y + mean[i].z;
            const double before = double(previous[i].x) + previous[i].y + previous[i].z;
            const double round = (now * samples - before * previousWeight) / w;
            sum[i] += round;
            sumSquares[i] += round * round;
        }
        previous = mean;
        previousWeight = samples;
        ++rounds;
    }
    double Mean(size_t i) const { return sum[i] / rounds; }
    double ErrorSquared(size_t i) const {
        const double m = Mean(i);
        return std::max(0.0, (sumSquares[i] / rounds - m * m)) / (rounds - 1);
    }
    // The image mean and its standard error, from the rounds' image means.
    void ImageMean(double &mean, double &error) const {
        double s = 0.0, v = 0.0;
        for (size_t i = 0; i < sum.size(); ++i) {
            s += Mean(i);
            v += ErrorSquared(i);
        }
        mean = s / double(sum.size());
        error = std::sqrt(v) / double(sum.size());
    }
};

RoundStatistics &Statistics(INTEGRATOR_TYPE integrator) {
    static RoundStatistics mega, wavefront;
    return integrator == INTEGRATOR_MEGA_KERNEL ? mega : wavefront;
}

void PrintAgreement() {
    const RoundStatistics &a = Statistics(INTEGRATOR_MEGA_KERNEL), &b = Statistics(INTEGRATOR_WAVEFRONT);
    if (a.rounds < 2 || b.rounds < 2 || a.sum.size() != b.sum.size()) return;
    double sumZ = 0.0, sumZ2 = 0.0;
    size_t over4 = 0, n = 0;
    for (size_t i = 0; i < a.sum.size(); ++i) {
        const double e = a.ErrorSquared(i) + b.ErrorSquared(i);
        if (!(e > 0.0)) continue;
        const double z = (b.Mean(i) - a.Mean(i)) / std::sqrt(e);
        sumZ += z;
        sumZ2 += z * z;
        over4 += std::abs(z) > 4.0 ? 1u : 0u;
        ++n;
    }
    if (n == 0) return;
    // With few rounds the per-pixel errors are themselves noisy: z follows a
    // t distribution of (rounds - 1) degrees of freedom, whose variance is
    // (r - 1) / (r - 3).
    std::printf("agreement, per-pixel z of wavefront - mega-kernel over %zu pixels: mean %.3f, rms %.3f "
                "(t-distributed: %.3f expected), |z| > 4: %.3f %%\n",
                n, sumZ / n, std::sqrt(sumZ2 / n), std::sqrt((kRounds - 1.0) / (kRounds - 3.0)), 100.0 * over4 / n);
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
    RoundStatistics &statistics = Statistics(integrator);
    std::vector<float4> image(size_t{kSide} * kSide);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        render.core->Sample(kSamplesPerRound, kSamplesPerRound);
        renderSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        samples += kSamplesPerRound;
        state.PauseTiming();
        render.core->DownloadPixels(image.data(), "beauty");
        statistics.Add(image, double(render.core->AccumulatedSamples()));
        state.ResumeTiming();
    }
    double imageMean = 0.0, imageError = 0.0;
    if (statistics.rounds >= 2) statistics.ImageMean(imageMean, imageError);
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
    const double rawRate = RawRaysPerSecond(*resource->geometry.accels.front(), 4u << 20u);
    state.counters["paths/s"] = pathRate;
    state.counters["rays/s"] = rayRate;
    state.counters["rays/path"] = static_cast<double>(rays.total()) / paths;
    state.counters["raw rays/s"] = rawRate;
    state.counters["render/raw"] = rayRate / rawRate;
    std::printf("%s, cornell box 512x512, 16 bounces: %.3g paths/s, %.3g rays/s (%.2f closest + %.2f shadow per path); "
                "raw incoherent rays %.3g/s; render keeps %.0f %% of the raw rate\n",
                integrator == INTEGRATOR_WAVEFRONT ? "wavefront" : "mega-kernel", pathRate, rayRate,
                rays.closest / paths, rays.any / paths, rawRate, 100.0 * rayRate / rawRate);
    std::printf("%s image mean (r + g + b) %.5f +- %.5f (standard error over %d rounds)\n",
                integrator == INTEGRATOR_WAVEFRONT ? "wavefront" : "mega-kernel", imageMean, imageError,
                statistics.rounds);
    if (integrator == INTEGRATOR_WAVEFRONT) PrintAgreement();
}
// The mega-kernel's render with its time split by stage.
struct StagedCornellRender {
    std::unique_ptr<InKernelClockBasedProfiler> profiler;
    std::unique_ptr<CornellRender> render;

    StagedCornellRender() {
        RenderCore::Initialize("", "cpu", -1);
        auto *device = static_cast<Device *>(RenderCore::GetDevice());
        if (device == nullptr) return;
        profiler = std::make_unique<InKernelClockBasedProfiler>(*device);
        IntegratorImpl::OverrideMegaKernelFactory(
            [stages = profiler.get()](const IntegratorImpl &integrator, Device &d, const DeviceResource *resource,
                                      const IntegratorOptions &options) {
                return CreateStageProfiledMegaKernel(integrator, d, resource, options, *stages);
            });
        render = std::make_unique<CornellRender>(INTEGRATOR_MEGA_KERNEL);
        IntegratorImpl::OverrideMegaKernelFactory(nullptr);
    }
};

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void BM_CornellBox512Stages(benchmark::State &state) {
    static StagedCornellRender staged;
    if (!staged.render || !staged.render->ready) {
        state.SkipWithError("the sample scene could not be prepared");
        return;
    }
    Stream stream = static_cast<Device *>(RenderCore::GetDevice())->create_stream();
    (void)staged.profiler->TakeResults(stream); // what the preparation's passes left
    std::vector<std::pair<std::string, double>> stages;
    double wallSeconds = 0.0, cpuSeconds = 0.0;
    uint64_t samples = 0;
    for (auto _ : state) {
        const double cpu0 = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        staged.render->core->Sample(kSamplesPerRound, kSamplesPerRound);
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds += ProcessCpuSeconds() - cpu0;
        samples += kSamplesPerRound;
        state.PauseTiming();
        const auto round = staged.profiler->TakeResults(stream);
        if (stages.empty()) stages = round;
        else
            for (size_t i = 0; i < stages.size() && i < round.size(); ++i) stages[i].second += round[i].second;
        state.ResumeTiming();
    }
    const double paths = static_cast<double>(samples) * kSide * kSide;
    const int threads = thread_limit();
    double sum = 0.0;
    for (const auto &stage : stages) sum += stage.second;
    // The clock runs on while a thread waits for a core: on a loaded machine
    // the stages hold the waits too, which the CPU column spreads back out in
    // proportion.
    std::printf("mega-kernel by stage, cornell box 512x512, 16 bounces: %.3g paths/s with the split; "
                "time per path (one thread; and its share of the process CPU):\n",
                paths / wallSeconds);
    for (const auto &[name, seconds] : stages) {
        std::printf("  %-15s %8.3f us  %5.1f %%  %8.3f us of CPU\n", name.c_str(), 1e6 * seconds / paths,
                    sum > 0.0 ? 100.0 * seconds / sum : 0.0, sum > 0.0 ? 1e6 * cpuSeconds * seconds / sum / paths : 0.0);
        state.counters[name + " us"] = 1e6 * seconds / paths;
    }
    std::printf("  stages in all   %8.3f us; the kernel's whole time %.3f us (wall x %d threads), "
                "%.3f us of process CPU: the stages cover %.0f %% and %.0f %% of them\n",
                1e6 * sum / paths, 1e6 * wallSeconds * threads / paths, threads, 1e6 * cpuSeconds / paths,
                100.0 * sum / (wallSeconds * threads), 100.0 * sum / cpuSeconds);
}

BENCHMARK_CAPTURE(BM_CornellBox512, MegaKernel, INTEGRATOR_MEGA_KERNEL)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRounds)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_CornellBox512, Wavefront, INTEGRATOR_WAVEFRONT)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRounds)
    ->UseRealTime();
BENCHMARK(BM_CornellBox512Stages)->Name("BM_CornellBox512/MegaKernelStages")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRounds)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
