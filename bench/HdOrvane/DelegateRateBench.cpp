// The delegate's sampling rate against the core's own: one lit scene
// rendered interactively through the fake Hydra (render index, render
// thread, two bound buffers refreshed on the interactive schedule) and the
// same scene sampled directly with RenderCore::Sample, one sample per call.
// The two take turns, run after run, in one process, so that a machine whose
// speed drifts moves both alike; the ratio of each pair is taken and the
// median reported ("ratio"; the delegate should keep at least 90 %). The
// cost of one refresh (both downloads) and of one sample on the direct core
// are reported beside it, and the rate of a run without bound buffers.

#include "Support/HydraSession.h"

#include "hd/HdCamera.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <tuple>
#include <vector>

namespace {

using namespace orvane;
using namespace orvane::test;
using Clock = std::chrono::steady_clock;

constexpr int size = 128;
constexpr int sampleExponent = 7; // 128 samples a run
constexpr uint32_t samples = 1u << sampleExponent;
constexpr int rounds = 3;
const SdfPath cameraPath("/World/camera");

void Scene(HydraSession &s) {
    s.AddQuad("/World/wall", {GfVec3f(-2, -2, 0), GfVec3f(2, -2, 0), GfVec3f(2, 2, 0), GfVec3f(-2, 2, 0)});
    s.AddRectLight("/World/light", GfVec3f(0.0f, 1.0f, 1.0f), 1.0f, 1.0f, GfVec3f(1, 1, 1), 10.0f);
    s.AddCamera(cameraPath.GetString(), GfVec3f(0, 0, 4), 1.0f, 0.8f);
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// An interactive session through the delegate; every run after the first
// restarts the accumulation the way a camera edit does (no rebuild).
class DelegateRun {
public:
    explicit DelegateRun(bool buffers) {
        session.delegate->SetRenderSetting(TfToken("sampleCount"), VtValue(sampleExponent));
        Scene(session);
        if (buffers) {
            session.Bind("color", session.AddBuffer("/Render/color", size, size));
            session.Bind("diffuse_direct", session.AddBuffer("/Render/diffuse", size, size));
        }
        session.SetViewport(size, size);
        session.RunToConvergence(); // prepares the core, as the direct run is prepared before timing
    }
    // Samples per second of one run to the target.
    double Run() {
        session.index->MarkSprimDirty(cameraPath, HdCamera::DirtyParams);
        const auto start = Clock::now();
        session.RunToConvergence();
        return double(session.Core().AccumulatedSamples()) / Seconds(start);
    }

private:
    HydraSession session;
};

// The same scene on a core of its own, sampled by hand.
class DirectRun {
public:
    DirectRun() {
        Scene(session);
        session.index->SyncAll();
        session.Thread().RenderStep(); // applies the prims' edits
        RenderCore &core = session.Core();
        core.SetAOVs({"beauty", "diffuse_d_*"});
        core.Resize(size, size);
        core.FullyRebuild();
        while (!core.IsSamplingReady(true)) {
        }
        Run();
    }
    double Run() {
        RenderCore &core = session.Core();
        const auto start = Clock::now();
        core.RestartAccumulation();
        for (uint32_t i = 0; i < samples; ++i) core.Sample(1, samples);
        return double(core.AccumulatedSamples()) / Seconds(start);
    }
    // Milliseconds of one refresh (both AOVs downloaded) and of one sample.
    std::pair<double, double> RefreshAndSampleMs() {
        RenderCore &core = session.Core();
        std::vector<compute::float4> pixels(size_t{size} * size);
        constexpr int n = 16;
        auto start = Clock::now();
        for (int i = 0; i < n; ++i) {
            core.DownloadPixels(pixels.data(), "beauty");
            core.DownloadPixels(pixels.data(), "diffuse_d_*");
        }
        const double refresh = 1000.0 * Seconds(start) / n;
        start = Clock::now();
        for (int i = 0; i < n; ++i) core.Sample(1, 1u << 20);
        return {refresh, 1000.0 * Seconds(start) / n};
    }

private:
    HydraSession session;
};

void BM_DelegateAgainstDirectSampling(benchmark::State &state) {
    HydraEnvironment environment;
    for (auto _ : state) {
        std::vector<double> delegateRates, directRates, ratios;
        double refreshMs = 0.0, sampleMs = 0.0;
        {
            // The direct core first: prims authored later raise their bits
            // for every live render thread, and the direct one never runs.
            DirectRun direct;
            DelegateRun delegate(true);
            for (int r = 0; r < rounds; ++r) {
                delegateRates.push_back(delegate.Run());
                directRates.push_back(direct.Run());
                ratios.push_back(delegateRates.back() / directRates.back());
            }
            std::tie(refreshMs, sampleMs) = direct.RefreshAndSampleMs();
        }
        // After the bound session: the buffers bound are the process's.
        DelegateRun unbound(false);
        state.counters["delegate_spp_per_s"] = Median(delegateRates);
        state.counters["direct_spp_per_s"] = Median(directRates);
        state.counters["ratio"] = Median(ratios);
        state.counters["unbound_spp_per_s"] = unbound.Run();
        state.counters["refresh_ms"] = refreshMs;
        state.counters["sample_ms"] = sampleMs;
    }
}
BENCHMARK(BM_DelegateAgainstDirectSampling)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
