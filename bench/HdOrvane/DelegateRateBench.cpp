// The delegate's sampling rate against the core's own: one lit scene
// rendered interactively through the fake Hydra (render index, render
// thread, two bound buffers refreshed on the interactive schedule) and the
// same scene sampled directly with RenderCore::Sample, one sample per call.
// Reports both rates and their ratio; the delegate should keep at least 90 %.

#include "Support/HydraSession.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace orvane;
using namespace orvane::test;
using Clock = std::chrono::steady_clock;

constexpr int size = 128;
constexpr int samples = 256;

void Scene(HydraSession &s) {
    s.AddQuad("/World/wall", {GfVec3f(-2, -2, 0), GfVec3f(2, -2, 0), GfVec3f(2, 2, 0), GfVec3f(-2, 2, 0)});
    s.AddRectLight("/World/light", GfVec3f(0.0f, 1.0f, 1.0f), 1.0f, 1.0f, GfVec3f(1, 1, 1), 10.0f);
    s.AddCamera("/World/camera", GfVec3f(0, 0, 4), 1.0f, 0.8f);
}

void BM_DelegateAgainstDirectSampling(benchmark::State &state) {
    HydraEnvironment environment;
    // Samples per second of an interactive run, with or without the two
    // bound buffers (their refreshes are the delegate's own cost).
    auto throughDelegate = [](bool buffers) {
        HydraSession session;
        session.delegate->SetRenderSetting(TfToken("sampleCount"), VtValue(8));
        Scene(session);
        if (buffers) {
            session.Bind("color", session.AddBuffer("/Render/color", size, size));
            session.Bind("diffuse_direct", session.AddBuffer("/Render/diffuse", size, size));
        }
        session.SetViewport(size, size);
        // Prepared once before timing, as the direct run is.
        session.Frame();
        while (session.Core().AccumulatedSamples() == 0u) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const uint32_t first = session.Core().AccumulatedSamples();
        const auto start = Clock::now();
        session.RunToConvergence();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return double(session.Core().AccumulatedSamples() - first) / seconds;
    };
    for (auto _ : state) {
        const double delegateRate = throughDelegate(true);
        const double unboundRate = throughDelegate(false);
        double directRate = 0.0;
        {
            HydraSession session;
            Scene(session);
            session.index->SyncAll();
            RenderCore &core = session.Core();
            session.Thread().RenderStep(); // applies the prims' edits
            core.SetAOVs({"beauty", "diffuse_d_*"});
            core.Resize(size, size);
            core.FullyRebuild();
            while (!core.IsSamplingReady(true)) {
            }
            core.Sample(1, samples);
            const auto start = Clock::now();
            for (int i = 1; i < samples; ++i) core.Sample(1, samples);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            directRate = double(samples - 1) / seconds;
        }
        state.counters["delegate_spp_per_s"] = delegateRate;
        state.counters["unbound_spp_per_s"] = unboundRate;
        state.counters["direct_spp_per_s"] = directRate;
        state.counters["ratio"] = delegateRate / directRate;
    }
}
BENCHMARK(BM_DelegateAgainstDirectSampling)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
