// Camera models: primary rays per second of the guided physical camera (rays
// traced through its lens, up to 16 attempts each) next to the thin-lens
// camera's (pinhole and with depth of field), over a 512 x 512 film on every
// core; and the time of the guided camera's statistics pass next to one
// 512 x 512 render pass of the sample scene (16 bounces, one sample per
// pixel) with the thin-lens camera and with the guided camera, whose pass
// includes its statistics pass.

#include "CornellBoxScene.h"

#include "Integrator/Internal/CameraModel/GuidedPhysicalCamera.h"
#include "Integrator/Internal/CameraModel/ThinLensCamera.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/Logger.h"
#include "Internal/RenderSettings.h"
#include "RenderCore/RenderCore.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Stream.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>

namespace {

using namespace orvane;
using namespace orvane::compute;

constexpr uint32_t kSide = 512;

compute::Device &BenchDevice() {
    static compute::Device device{"cpu", compute::DeviceConfig{}};
    static const bool shared = [] {
        SharedKernels::Manager()->Init(&device);
        return true;
    }();
    (void)shared;
    return device;
}

// The sample scene's camera: a 50 mm lens on a 35.7 mm square film back,
// focused 5 units away.
KernelCamera SampleCamera() {
    KernelCamera c;
    c.focalLength = 50.0f;
    c.apertureSize = float2{35.7f, 35.7f};
    for (int k = 0; k < 2; ++k) {
        c.position[k] = float3{278.0f, 273.0f, -800.0f};
        c.forward[k] = float3{0.0f, 0.0f, 1.0f};
        c.right[k] = float3{-1.0f, 0.0f, 0.0f};
        c.up[k] = float3{0.0f, 1.0f, 0.0f};
    }
    c.fstop = 2.8f;
    return c;
}

// Rays of one 512 x 512 film per iteration, through `camera`.
void RunCameraRays(benchmark::State &state, const CameraModel &camera, const KernelCamera &cam) {
    static const auto sampler = Sampler::GetSampler(SAMPLER_TYPE_PCG32, 0, &BenchDevice(), nullptr);
    std::atomic<uint64_t> passed{0};
    auto kernel = BenchDevice().compile<2>([&](uint32_t pass) {
        const uint2 p(dispatch_x(), dispatch_y());
        SamplerState s = sampler->init(p, pass, 1u);
        const float2 film{(p.x + 0.5f) / kSide, (p.y + 0.5f) / kSide};
        float3 o{0.0f}, d{0.0f};
        CameraPathState path;
        const float w = camera.GenerateCameraRay(pass, uint2{kSide, kSide}, cam, s, film, o, d, path);
        benchmark::DoNotOptimize(o);
        benchmark::DoNotOptimize(d);
        if (w > 0.0f) passed.fetch_add(1u, std::memory_order_relaxed);
    });
    Stream stream = BenchDevice().create_stream();
    uint32_t pass = 0;
    for (auto _ : state) stream << kernel(pass++).dispatch(kSide, kSide) << synchronize();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide);
    state.counters["passed"] = static_cast<double>(passed.load()) / (double(state.iterations()) * kSide * kSide);
}

void BM_CameraRays_ThinLensPinhole(benchmark::State &state) {
    const ThinLensCamera camera;
    RunCameraRays(state, camera, SampleCamera());
}
BENCHMARK(BM_CameraRays_ThinLensPinhole)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CameraRays_ThinLensDepthOfField(benchmark::State &state) {
    const ThinLensCamera camera;
    KernelCamera cam = SampleCamera();
    cam.depthOfField = 1u;
    cam.focusDistance = 1000.0f;
    RunCameraRays(state, camera, cam);
}
BENCHMARK(BM_CameraRays_ThinLensDepthOfField)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CameraRays_GuidedPhysical(benchmark::State &state) {
    const GuidedPhysicalCamera camera{&BenchDevice(), uint2{kSide, kSide}, nullptr};
    RunCameraRays(state, camera, SampleCamera());
}
BENCHMARK(BM_CameraRays_GuidedPhysical)->Unit(benchmark::kMillisecond)->UseRealTime();

// The statistics pass over a grid with bright, blurred cells in 64 square
// clusters of 12 x 12 cells (candidates in about 3.5 % of the grid), the
// rest recorded but dim.
void BM_StatisticsPass(benchmark::State &state) {
    GuidedPhysicalCamera camera{&BenchDevice(), uint2{kSide, kSide}, nullptr};
    for (uint32_t y = 0; y < guided_camera::kGridSize; ++y)
        for (uint32_t x = 0; x < guided_camera::kGridSize; ++x) {
            const bool cluster = (x % 64u) < 12u && (y % 64u) < 12u;
            DoFRecordP r{};
            r.accumulation = cluster ? float2{0.05f, 50.0f} : float2{0.001f, 12.0f};
            r.position = float4{static_cast<float>(x), static_cast<float>(y), 100.0f, 0.5f};
            const uint32_t i = y * guided_camera::kGridSize + x;
            camera.DoFRecords().write(i, r);
            camera.RecordCounts().write(i, 1u);
        }
    const KernelCamera cam = SampleCamera();
    Stream stream = BenchDevice().create_stream();
    logger::set_log_level(3); // not a "gaussians: N" line per pass
    uint32_t frame = 1;
    for (auto _ : state) camera.PostSampling(frame++, &stream, &cam);
    state.counters["components"] = camera.ComponentCount().read(0);
}
BENCHMARK(BM_StatisticsPass)->Unit(benchmark::kMillisecond)->UseRealTime();

// One render pass of the sample scene at 512 x 512, 16 bounces.
struct CornellRender {
    std::unique_ptr<RenderCore> core;
    bool ready = false;

    explicit CornellRender(const std::string &cameraType) {
        RenderCore::Initialize("", "cpu", -1);
        core = std::make_unique<RenderCore>(INTEGRATOR_MEGA_KERNEL);
        examples::BuildCornellBox(examples::ReadCornellBoxDescription(ORVANE_CORNELL_JSON), *core->GetScene());
        RenderSettings &settings = core->GetRenderSettingInterface();
        settings.depth = 16;
        if (!cameraType.empty()) settings.setString("CameraType", cameraType);
        core->SetCamera(core->GetScene()->GetCamera(""));
        core->SetAOVs({});
        core->Resize(kSide, kSide);
        if (!core->FullyRebuild().success) return;
        for (int attempt = 0; attempt < 3 && !ready; ++attempt) ready = core->IsSamplingReady(true);
    }
};

void RunCornellPass(benchmark::State &state, const std::string &cameraType) {
    CornellRender render{cameraType};
    if (!render.ready) {
        state.SkipWithError("the sample scene could not be prepared");
        return;
    }
    logger::set_log_level(3);
    render.core->Sample(1, 1); // the first pass of an accumulation only clears the camera's grid
    for (auto _ : state) render.core->Sample(1, 1u << 20u);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide);
}

void BM_CornellPass512_ThinLens(benchmark::State &state) { RunCornellPass(state, ""); }
BENCHMARK(BM_CornellPass512_ThinLens)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

void BM_CornellPass512_GuidedPhysical(benchmark::State &state) { RunCornellPass(state, "Physical"); }
BENCHMARK(BM_CornellPass512_GuidedPhysical)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
