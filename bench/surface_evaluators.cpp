// The surface evaluators on the sample scene at 128 x 128, 8 bounces: paths
// per second with each evaluator as a ratio to the uniform evaluator (the
// passes run past frame 214, where every mixing schedule has reached its
// cap), and the training time per pass of each learning evaluator on a
// pass's worth of records (1.5 per pixel) as a share of that pass.

#include "CornellBoxScene.h"

#include "Integrator/Internal/SurfaceEvaluator/FocalGuidingEvaluator.h"
#include "Integrator/Internal/SurfaceEvaluator/GuidedEvaluator.h"
#include "Integrator/Internal/SurfaceEvaluator/PolynomialG3DEvaluator.h"
#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/Logger.h"
#include "Internal/RenderSettings.h"
#include "RenderCore/RenderCore.h"
#include "Scene/Scene.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

using namespace orvane;
using namespace orvane::compute;

constexpr uint32_t kSide = 128;
constexpr uint32_t kWarmUp = 220; // past every schedule's cap
// Samples per pixel in one timed iteration. Three iterations trace 3 * 8 * 128 * 128 = 393,216
// paths.
constexpr uint32_t kSamplesPerRound = 8;

// Paths per second by evaluator setting, with the empty string for uniform. The evaluator runs
// write it and the training runs read it later in the same process.
std::map<std::string, double> &PathRates() {
    static std::map<std::string, double> rates;
    return rates;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Evaluator(benchmark::State &state, const std::string &evaluator) {
    // The learning evaluators log every pass.
    logger::default_logger().set_level(spdlog::level::warn);
    RenderCore::Initialize("", "cpu", -1);
    auto core = std::make_unique<RenderCore>(INTEGRATOR_MEGA_KERNEL);
    examples::BuildCornellBox(examples::ReadCornellBoxDescription(ORVANE_CORNELL_JSON), *core->GetScene());
    core->GetRenderSettingInterface().depth = 8;
    // An empty name leaves the setting untouched, and that run is the baseline for the ratios. The
    // setting is made before the rebuild below.
    if (!evaluator.empty()) core->GetRenderSettingInterface().setString("SurfaceEvaluator", evaluator);
    core->SetCamera(core->GetScene()->GetCamera(""));
    core->SetAOVs({});
    core->Resize(kSide, kSide);
    bool ready = core->FullyRebuild().success;
    // The work is in the condition: IsSamplingReady is asked up to three times and the loop ends
    // at the first success. A failed rebuild skips it altogether. The check below asks once more.
    for (int attempt = 0; attempt < 3 && ready && !core->IsSamplingReady(true); ++attempt) {}
    if (!ready || !core->IsSamplingReady(true)) {
        state.SkipWithError("the sample scene could not be prepared");
        // Returning here leaves no entry in PathRates, so the matching training run reports a
        // share of 0.
        return;
    }
    // Outside the timed loop, so the warm-up does not count towards the rate. With the three
    // rounds that follow, a run takes 220 + 24 = 244 samples, well below the 1,220 passed as
    // second argument.
    core->Sample(kWarmUp, kWarmUp + 1000);
    double seconds = 0.0;
    uint64_t samples = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        core->Sample(kSamplesPerRound, kWarmUp + 1000);
        seconds += SecondsSince(start);
        samples += kSamplesPerRound;
    }
    // Each sample is one path per pixel: 24 samples in 2 s give 24 * 16,384 / 2 = 196,608 paths/s.
    const double rate = static_cast<double>(samples) * kSide * kSide / seconds;
    PathRates()[evaluator] = rate;
    state.counters["paths/s"] = rate;
    const auto uniform = PathRates().find("");
    // The uniform run has just stored its own rate, so it finds itself and gets 1. If a filter
    // left it out, 1 is also what the others show.
    const double ratio = uniform != PathRates().end() ? rate / uniform->second : 1.0;
    state.counters["vs uniform"] = ratio;
    std::printf("evaluator %-8s %.3g paths/s, %.2f x the uniform evaluator\n",
                evaluator.empty() ? "uniform" : evaluator.c_str(), rate, ratio);
}

// Training on a pass's worth of records, against the time of one pass.
template <typename Evaluator, typename Store, typename Train>
void BM_Training(benchmark::State &state, const std::string &evaluator, Store store, Train train) {
    logger::default_logger().set_level(spdlog::level::warn);
    Device device{"cpu", DeviceConfig{}};
    SharedKernels::Manager()->Init(&device);
    // Declared after the device, as is the stream, so both are destroyed before it.
    Evaluator e{device};
    Stream stream = device.create_stream();
    // 128 * 128 * 3 / 2 = 24,576. Multiplying first matters, since 3 / 2 alone is 1 in integers.
    const uint32_t records = kSide * kSide * 3 / 2;
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    double seconds = 0.0;
    uint64_t passes = 0;
    for (auto _ : state) {
        e.PreSampling(stream);
        // Every iteration refills slots 0 to records - 1 before setting the count, so each
        // training step gets a full set of new records.
        for (uint32_t i = 0; i < records; ++i) store(e, i, uni, rng);
        e.SetRecordCount(records);
        // Only training is timed here. The benchmark's own time column also includes filling the
        // records, so read the counters for the training cost.
        const auto start = std::chrono::steady_clock::now();
        train(e, stream);
        // Waits for the work queued by train. Without it the clock could stop while training is
        // still running.
        stream.synchronize();
        seconds += SecondsSince(start);
        ++passes;
    }
    const double perPass = seconds / static_cast<double>(passes);
    const auto rate = PathRates().find(evaluator);
    // Time of one sample per pixel: at 819,200 paths/s a pass takes 16,384 / 819,200 = 20 ms, so 5
    // ms of training is a share of 0.25. Without a stored rate this is 0, which the lines below
    // turn into a share of 0 instead of dividing by it.
    const double passSeconds = rate != PathRates().end() ? double(kSide) * kSide / rate->second : 0.0;
    state.counters["training ms/pass"] = perPass * 1e3;
    state.counters["share of pass"] = passSeconds > 0.0 ? perPass / passSeconds : 0.0;
    std::printf("training %-8s %.3g ms per pass of %u records, %.1f %% of a pass\n", evaluator.c_str(),
                perPass * 1e3, records, passSeconds > 0.0 ? 100.0 * perPass / passSeconds : 0.0);
}

float3 RandomDirection(std::uniform_real_distribution<float> &uni, std::mt19937 &rng) {
    // The small offset keeps three draws of exactly 0.5 from giving normalize a zero vector.
    return normalize(float3{uni(rng) - 0.5f, uni(rng) - 0.5f, uni(rng) - 0.5f} + float3{1e-6f});
}

void StoreGuided(GuidedEvaluator &e, uint32_t i, std::uniform_real_distribution<float> &uni, std::mt19937 &rng) {
    e.StoreRecord(i, TrainingRecord{float3{uni(rng), uni(rng), uni(rng)}, RandomDirection(uni, rng), 1.0f});
}
// Serves both the Focal and the G3D runs, whose evaluators are passed as this type. Positions fall
// in [0, 500) per axis and the last field in [0, 100).
void StoreGaussian(GaussianGuidingEvaluator &e, uint32_t i, std::uniform_real_distribution<float> &uni,
                   std::mt19937 &rng) {
    e.StoreRecord(i, GaussianTrainingRecord{float3{uni(rng), uni(rng), uni(rng)} * 500.0f, RandomDirection(uni, rng),
                                            1.0f, 100.0f * uni(rng)});
}

// Uniform is registered first because benchmarks run in order of registration by default, and the
// other three divide by its rate.
BENCHMARK_CAPTURE(BM_Evaluator, uniform, std::string{})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_Evaluator, guiding, std::string{"Guiding"})
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_Evaluator, focal, std::string{"Focal"})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_Evaluator, g3d, std::string{"G3D"})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_TrainGuided(benchmark::State &state) {
    // The name must equal the setting string captured above, as it is the key to that evaluator's
    // rate in PathRates. The same holds for the two functions below.
    BM_Training<GuidedEvaluator>(state, "Guiding", StoreGuided,
                                 [](GuidedEvaluator &e, Stream &s) { e.Train(s, 0.01f); });
}
void BM_TrainFocal(benchmark::State &state) {
    BM_Training<FocalGuidingEvaluator>(state, "Focal", StoreGaussian, [](FocalGuidingEvaluator &e, Stream &s) {
        e.Train(s, FocalGuidingEvaluator::kGradientScale, FocalGuidingEvaluator::kLearningRate);
    });
}
void BM_TrainG3D(benchmark::State &state) {
    BM_Training<PG3DEvaluator>(state, "G3D", StoreGaussian,
                               [](PG3DEvaluator &e, Stream &s) { e.Train(s, 1.0f, PG3DEvaluator::kLearningRate); });
}
// Registered after the evaluator runs, so their rates are already stored when the shares are
// worked out.
BENCHMARK(BM_TrainGuided)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_TrainFocal)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_TrainG3D)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

// The stock main is enough here, since the ratios are computed and printed inside the benchmarks.
BENCHMARK_MAIN();
