// Post-processing at 1920 x 1080: the fast blur at radius 256 against radius
// 4 (its cost should hardly grow with the radius) and against a plain
// separable box blur of radius 256, and the post-process stack with
// denoising against the kernel layer's denoiser run on the same buffers.
#include "Internal/ImageKernels/FastBlur.h"
#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/Records/DeviceResource.h"
#include "RenderCore/Internal/PostProcess/PostProcessStack.h"

#include <orvane/compute/Compute.h>
#include <orvane/compute/Denoiser.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace orvane;
using namespace orvane::compute;

namespace {

constexpr uint W = 1920, H = 1080;
// Pixels per plane, 2,073,600, with pixel (x, y) at y * W + x. W is widened first so that the
// product is formed in size_t.
constexpr size_t N = size_t{W} * H;

// The device is created on the first call and then shared by all four benchmarks, so its start-up
// falls outside their timed loops.
Device &TheDevice() {
    static Device device = [] {
        Device d = Context{"."}.create_device("cuda");
        SharedKernels::Manager()->Init(&d);
        return d;
    }();
    return device;
}

Buffer<float4> NoiseImage() {
    Buffer<float4> b = TheDevice().create_buffer<float4>(N);
    // The fixed seed gives both blur benchmarks the same starting image on every run.
    std::mt19937 rng{5};
    std::uniform_real_distribution<float> u{0.0f, 2.0f};
    for (size_t i = 0; i < N; ++i) b.write(i, float4{u(rng), u(rng), u(rng), 1.0f});
    return b;
}

void FastBlurAtRadius(benchmark::State &state) {
    Device &device = TheDevice();
    Stream stream = device.create_stream();
    Buffer<float4> image = NoiseImage();
    FastBlur blur{device, uint2{W, H}};
    const float radius = static_cast<float>(state.range(0));
    for (auto _ : state) {
        CommandList list;
        blur.Execute(list, image.view(), W, H, radius);
        // Waiting here makes the iteration cover the blur itself; without it, mostly the recording
        // and submission would be timed.
        stream << list.commit() << synchronize();
    }
    // kIsRate divides by the elapsed time: 100 iterations are 207.36 MP, so a run of 2 s reports
    // 103.68 MP/s.
    state.counters["MP/s"] = benchmark::Counter(double(N) * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// A plain separable box blur: every pixel averages 2r + 1 pixels along x,
// then along y, clamped at the borders.
void SeparableBlurAtRadius(benchmark::State &state) {
    Device &device = TheDevice();
    Stream stream = device.create_stream();
    Buffer<float4> image = NoiseImage(), scratch = device.create_buffer<float4>(N);
    const int r = static_cast<int>(state.range(0));
    // One kernel serves both directions, chosen by the `horizontal` argument, and is compiled
    // before the loop so that compilation isn't timed.
    auto pass = device.compile<2>([](BufferView<float4> src, BufferView<float4> dst, int radius, int horizontal) {
        const int x = int(dispatch_x()), y = int(dispatch_y()), w = int(dispatch_size_x()), h = int(dispatch_size_y());
        float4 sum{0.0f};
        // The work grows linearly with the radius: at 256 each pixel takes 513 reads per pass.
        for (int k = -radius; k <= radius; ++k) {
            // Clamping repeats the border pixel instead of dropping samples: at x = 1, k = -3
            // reads column 0. The number of samples thus stays 2r + 1, which the division below
            // relies on.
            const int sx = horizontal ? std::clamp(x + k, 0, w - 1) : x;
            const int sy = horizontal ? y : std::clamp(y + k, 0, h - 1);
            sum += src.read(size_t(sy) * w + sx);
        }
        dst.write(size_t(y) * w + x, sum / float(2 * radius + 1));
    });
    for (auto _ : state) {
        // The passes need separate source and destination buffers, since a pixel still reads
        // neighbours that an in-place pass could already have overwritten. The result lands back
        // in `image`, so later iterations blur an already blurred image; the number of reads stays
        // the same.
        stream << pass(image.view(), scratch.view(), r, 1).dispatch(uint2{W, H})
               << pass(scratch.view(), image.view(), r, 0).dispatch(uint2{W, H}) << synchronize();
    }
    state.counters["MP/s"] = benchmark::Counter(double(N) * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// A noisy frame of 16 samples (sums, and weights of 16) with albedo and
// normal guides: "beauty", "albedo" and "normal" in that order.
std::unique_ptr<DeviceResource> NoisyFrame() {
    auto r = std::make_unique<DeviceResource>();
    const char *names[] = {"beauty", "albedo", "normal"};
    for (size_t k = 0; k < 3; ++k) {
        AOV aov;
        aov.name = names[k];
        // Offsets count elements, not bytes: the three planes start at 0, N and 2N of one shared
        // buffer.
        aov.offset = k * N;
        aov.normalization = AOV_NORMALIZATION::PIXEL_WEIGHT;
        r->film.aovs.emplace(aov.name, aov);
    }
    r->film.aovBuffer = std::make_unique<Buffer<float4>>(3 * N);
    r->film.pixelWeights = std::make_unique<Buffer<float>>(N);
    constexpr float samples = 16.0f;
    std::mt19937 rng{9};
    std::uniform_real_distribution<float> u{0.5f, 1.5f};
    for (uint y = 0; y < H; ++y)
        for (uint x = 0; x < W; ++x) {
            const size_t i = size_t{y} * W + x;
            // A checkerboard of 64-pixel squares: (64, 0) gives 1 % 2, so 0.8, while (64, 64)
            // gives 2 % 2, so 0.3.
            const float a = (x / 64 + y / 64) % 2 ? 0.8f : 0.3f;
            r->film.pixelWeights->write(i, samples);
            // The noise factor averages 1, so the beauty scatters around the albedo. Values are
            // stored as sums: 0.8 * 1.25 = 1.0 is written as 16, and dividing by the weight of 16
            // restores it.
            r->film.aovBuffer->write(i, float4{a * u(rng), a * u(rng), a * u(rng), 1.0f} * samples);
            r->film.aovBuffer->write(N + i, float4{a, a, a, 1.0f} * samples);
            // The guides carry no noise. The normal changes at x = 960, an edge that the albedo
            // pattern does not mark differently from its other square borders.
            r->film.aovBuffer->write(2 * N + i, float4{0.0f, x < W / 2 ? 0.0f : 0.7f, 1.0f, 1.0f} * samples);
        }
    return r;
}

void StackWithDenoising(benchmark::State &state) {
    Device &device = TheDevice();
    Stream stream = device.create_stream();
    const auto frame = NoisyFrame();
    PostProcessStack stack{device};
    PostProcessConfig config;
    config.denoise = true;
    stack.Initialize(0, device, frame.get(), W, H, config);
    for (auto _ : state) {
        // The sample count of 16 matches the weights that NoisyFrame writes.
        stream << stack.Execute(&stream, frame.get(), "beauty", 16u, COLOR_SPACE::LINEAR, COLOR_SPACE::LINEAR)
               << synchronize();
    }
    // Without this check, a stack that skipped denoising would report a misleadingly high rate.
    if (!stack.Denoised()) state.SkipWithError("the stack did not denoise");
    state.counters["MP/s"] = benchmark::Counter(double(N) * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The kernel layer's denoiser alone on the same frame, given the means as
// the stack gives them to OptiX.
void RawDenoiserExt(benchmark::State &state) {
    Device &device = TheDevice();
    Stream stream = device.create_stream();
    const auto frame = NoisyFrame();
    const DeviceResource &r = *frame;
    Buffer<float4> beauty = device.create_buffer<float4>(N), albedo = device.create_buffer<float4>(N),
                   normal = device.create_buffer<float4>(N), out = device.create_buffer<float4>(N);
    const SharedKernels *kernels = SharedKernels::Manager();
    // Each plane is copied out of the shared buffer and its sums are divided by the weights in the
    // copy, leaving the frame as it was. This happens once, before the timed loop.
    for (const auto &[name, buffer] : {std::pair{"beauty", &beauty}, std::pair{"albedo", &albedo}, std::pair{"normal", &normal}})
        stream << buffer->view().copy_from(r.film.aovBuffer->view(r.film.aovs.at(name).offset, N))
               << kernels->Normalize(buffer->view(), r.film.pixelWeights->view(), AOV_NORMALIZATION::PIXEL_WEIGHT);
    using Format = DenoiserExt::ImageFormat;
    DenoiserExt::DenoiserInput input{W, H};
    input.push_noisy_image(beauty.view(), out.view(), Format::float4);
    input.push_feature_image("albedo", albedo.view(), Format::float3);
    input.push_feature_image("normal", normal.view(), Format::float3);
    auto denoiser = device.extension<DenoiserExt>()->create(stream);
    // Must return before the loop: after SkipWithError the benchmark loop may not be entered.
    if (!denoiser->init(input)) {
        state.SkipWithError("denoiser init failed");
        return;
    }
    for (auto _ : state) denoiser->execute(false);
    state.counters["MP/s"] = benchmark::Counter(double(N) * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

// Each Arg arrives as state.range(0). Real time is used because the work runs on the device, which
// the host thread's CPU time would not show.
BENCHMARK(FastBlurAtRadius)->ArgName("radius")->Arg(4)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
// The iteration count is fixed at two because each iteration makes about 2.1 billion pixel reads
// (2 * 513 * N).
BENCHMARK(SeparableBlurAtRadius)->ArgName("radius")->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(StackWithDenoising)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RawDenoiserExt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
