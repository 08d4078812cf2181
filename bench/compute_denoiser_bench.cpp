// Throughput of the denoiser extension: megapixels per second for a beauty
// with albedo and normal guides, per filter quality.
#include <orvane/compute/Compute.h>
#include <orvane/compute/Denoiser.h>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace orvane::compute;

namespace {

// Builds a synthetic noisy image and matching guides on the host, uploads them, and times repeated
// denoiser runs on the CPU backend. Buffers, stream and denoiser are set up before the timed loop,
// so the loop measures execution alone. Width, height and filter quality come from the registered
// argument triples; the quality integer is cast straight to the enum.
void denoise(benchmark::State &state) {
    const uint width = static_cast<uint>(state.range(0)), height = static_cast<uint>(state.range(1));
    const auto quality = static_cast<DenoiserExt::FilterQuality>(state.range(2));
    const size_t pixels = size_t{width} * height;
    Device device = Context{"."}.create_device("cpu");
    Stream stream = device.create_stream();
    // The fixed seed gives each run of a given size the same noise.
    std::mt19937 rng{1u};
    std::normal_distribution<float> noise{0.0f, 0.1f};
    std::vector<float4> beauty(pixels), albedo(pixels), normal(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        // Runs of 64 pixels alternate between two greys: i = 70 gives 70 / 64 = 1, so 0.8. Both
        // registered widths are multiples of 128, so the runs line up from row to row as vertical
        // bars.
        const float a = (i / 64) % 2 ? 0.8f : 0.3f;
        albedo[i] = make_float4(a, a, a, 0.0f);
        normal[i] = make_float4(0.0f, (i % width) < width / 2 ? 0.0f : 0.7f, 1.0f, 0.0f);
        beauty[i] = make_float4(a + noise(rng), a + noise(rng), a + noise(rng), 1.0f);
    }
    Buffer<float4> noisy = device.create_buffer<float4>(pixels), out = device.create_buffer<float4>(pixels);
    Buffer<float4> albedo_buffer = device.create_buffer<float4>(pixels), normal_buffer = device.create_buffer<float4>(pixels);
    // The wait ends the uploads before setup goes on, keeping them out of the timing.
    stream << noisy.copy_from(beauty.data()) << albedo_buffer.copy_from(albedo.data())
           << normal_buffer.copy_from(normal.data()) << synchronize();

    using Format = DenoiserExt::ImageFormat;
    DenoiserExt::DenoiserInput input{width, height};
    input.push_noisy_image(noisy.view(), out.view(), Format::float3);
    input.push_feature_image("albedo", albedo_buffer.view(), Format::float3);
    input.push_feature_image("normal", normal_buffer.view(), Format::float3);
    input.filter_quality = quality;
    auto denoiser = device.extension<DenoiserExt>()->create(stream);
    if (!denoiser->init(input)) {
        state.SkipWithError("denoiser init failed");
        return;
    }
    for (auto _ : state) {
        denoiser->execute(false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pixels));
    // kIsRate divides by elapsed time: ten 512 x 512 runs in one second give about 2.62 MP/s.
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(pixels) * 1e-6 * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(denoise)
    ->ArgNames({"width", "height", "quality"})
    ->Args({512, 512, 2})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
