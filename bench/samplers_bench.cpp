// Samples per second of each per-thread generator in a 2-D dispatch: every
// thread of a 512 x 512 dispatch starts its generator and draws 32 2-D
// samples. "SamplerState" goes through the type-tagged state that kernels
// use; "typed" calls the generator directly, as a kernel written for one
// type would, to show what the tag switch costs.

#include "Integrator/Internal/Sampler/LCGSampler.h"
#include "Integrator/Internal/Sampler/PCG32Sampler.h"
#include "Integrator/Internal/Sampler/PMJ02Sampler.h"
#include "Internal/Utility/Pmj02Table.h"

#include <benchmark/benchmark.h>

using namespace orvane;
using namespace orvane::compute;

namespace {

// Side of the square dispatch and row length of the output buffer, so the buffer size, the write
// index and the reported sample count all change with it.
constexpr uint32_t kSize = 512;
constexpr uint32_t kDraws = 32;

// The stream and the buffer are made from the device by member initializers, which run in
// declaration order, so the device must stay first. Destruction runs the other way and releases
// the device last.
struct Setup {
    Device device = Context{"."}.create_device("cpu");
    Stream stream = device.create_stream();
    Buffer<float> out = device.create_buffer<float>(size_t{kSize} * kSize);
};

// `start` maps a pixel to a generator with a get2D(). Passing it as a template parameter lets the
// same loop time the tagged state and the concrete types, so the runs differ only in the
// generator.
template <typename Start>
void run(benchmark::State &state, Setup &setup, Start start) {
    // The callable is copied into the kernel, but the sampler pointer inside it is not owned. The
    // caller keeps the sampler alive until this function returns.
    auto shader = setup.device.compile<2>([start](BufferView<float> out) {
        const uint2 p = dispatch_id().xy();
        auto g = start(p);
        float sum = 0.0f;
        for (uint32_t i = 0; i < kDraws; ++i) {
            const float2 u = g.get2D();
            sum += u.x * u.y;
        }
        // Writing the sum makes every draw count towards an output, so none can be dropped as dead
        // code. Rows are contiguous: p = (3, 2) writes element 2 * 512 + 3 = 1027.
        out.write(size_t{p.y} * kSize + p.x, sum);
    });
    for (auto _ : state) {
        // Synchronizing inside the timed loop makes an iteration cover the finished dispatch and
        // not just its submission.
        setup.stream << shader(setup.out.view()).dispatch(uint2{kSize, kSize}) << synchronize();
        benchmark::ClobberMemory();
    }
    // One iteration draws 512 * 512 * 32 = 8,388,608 samples. The cast comes first so the product
    // is formed in 64 bits; 512 iterations already reach 2^32.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize * kDraws);
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSize * kSize * kDraws,
                                                     benchmark::Counter::kIsRate);
}

std::unique_ptr<Sampler> make(SAMPLER_TYPE type, Setup &setup) {
    return Sampler::GetSampler(type, 0, &setup.device, &setup.stream);
}

void BM_SamplerState(benchmark::State &state) {
    const auto type = static_cast<SAMPLER_TYPE>(state.range(0));
    if (type == SAMPLER_TYPE_PMJ02 && Pmj02bnPoints().empty()) {
        state.SkipWithError("library built without the PMJ02 tables");
        return;
    }
    Setup setup;
    // Declared after the setup, so the sampler is destroyed before the device and stream it was
    // given.
    auto sampler = make(type, setup);
    const Sampler *s = sampler.get();
    run(state, setup, [s](uint2 p) { return s->init(p, 0, 64); });
}

void BM_LcgTyped(benchmark::State &state) {
    Setup setup;
    LCGSampler sampler{0, &setup.device};
    const LCGSampler *s = &sampler;
    run(state, setup, [s](uint2 p) { return s->Start(p, 0); });
}

void BM_Pcg32Typed(benchmark::State &state) {
    Setup setup;
    PCG32Sampler sampler{0, &setup.device};
    const PCG32Sampler *s = &sampler;
    run(state, setup, [s](uint2 p) { return s->Start(p, 0); });
}

void BM_Pmj02Typed(benchmark::State &state) {
    if (Pmj02bnPoints().empty()) {
        state.SkipWithError("library built without the PMJ02 tables");
        return;
    }
    Setup setup;
    PMJ02Sampler sampler{0, &setup.device, &setup.stream};
    const PMJ02Sampler *s = &sampler;
    run(state, setup, [s](uint2 p) { return s->Start(p, 0, 64); });
}

} // namespace

BENCHMARK(BM_SamplerState)->ArgName("type")->Arg(SAMPLER_TYPE_LCG)->Arg(SAMPLER_TYPE_PCG32)->Arg(SAMPLER_TYPE_PMJ02)->UseRealTime();
BENCHMARK(BM_LcgTyped)->UseRealTime();
BENCHMARK(BM_Pcg32Typed)->UseRealTime();
BENCHMARK(BM_Pmj02Typed)->UseRealTime();
BENCHMARK_MAIN();
