// The GI-caching integrator against the mega-kernel on a box room at
// 256 x 256 (grey walls, a rect light under the ceiling that no camera ray
// sees): each renders for the same wall-clock time, and the RMS error of its
// "beauty" against one long mega-kernel reference is printed with the ratio
// and each one's samples per second. The GI-caching image is the mean of
// the samples taken once its probes have trained for 100 samples (its
// "beauty" holds one sample at a time); that training time counts.

#include "Support/BoxWalls.h"
#include "Integrator/Internal/Integrators/AurenRT/AurenIntegrator.h"
#include "Internal/RenderSettings.h"
#include "RenderCore/RenderCore.h"
#include "Scene/Camera.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/ShaderGraph/GraphMaterial.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace orvane;
using compute::float3;
using compute::float4;
using bench::ForEachBoxWall;

// Renders the same room three times, as a long reference, a mega-kernel run and a GI-caching run,
// and compares the last two with the first. BoxRoom prepares a fresh core for each run, and the
// clocks start after it returns, so scene setup is not counted. MegaKernel and GICaching each
// return a Run, whose empty image signals failed preparation. The GI-caching integrator gets in
// through a process-wide factory override, which must be set before BoxRoom and cleared
// afterwards.
constexpr uint32_t kSide = 256;
constexpr double kSecondsEach = 8.0;
// 7.5 times the time of a compared run. At a steady sample rate this leaves the reference with
// about 0.37 times the noise of the short mega-kernel run, so it is close to converged but not
// exact.
constexpr double kReferenceSeconds = 60.0;
constexpr uint32_t kTrainingSamples = 100;

// Winds the quad so that its normal points towards `facing`. Swapping corners 1 and 3 turns the
// loop 0, 1, 2, 3 into 0, 3, 2, 1, which reverses the normal and keeps the outline. The mesh
// refers to its material by the name "walls", which BoxRoom adds first.
void AddQuad(Scene &scene, const std::string &name, std::array<float3, 4> c, const float3 &facing) {
    if (compute::dot(compute::cross(c[1] - c[0], c[2] - c[0]), facing) < 0.0f) std::swap(c[1], c[3]);
    auto mesh = std::make_shared<Mesh>(name);
    for (const float3 &v : c) mesh->vertices.push_back(v);
    mesh->faceVertexCounts = {4u};
    mesh->faceVertexIndices = {0u, 1u, 2u, 3u};
    mesh->leftHanded = false;
    mesh->materialId = "walls";
    auto guard = scene.BeginEditing();
    scene.AddMesh(std::move(mesh));
}

// Returns a core ready to sample, or null if the rebuild fails or sampling does not become ready.
// It always asks for the mega-kernel type; GICaching changes what that yields through the factory
// override.
std::unique_ptr<RenderCore> BoxRoom() {
    RenderCore::Initialize("", "cpu", -1);
    auto core = std::make_unique<RenderCore>(INTEGRATOR_MEGA_KERNEL);
    Scene &scene = *core->GetScene();
    core->GetRenderSettingInterface().depth = 6;
    {
        std::shared_ptr<GraphMaterial> material = GraphMaterial::Create("walls");
        const auto &node = material->CreateNode("standard_surface", "walls_surface");
        node->SetValue("base", 1.0f, false);
        node->SetValue("base_color", float3{0.6f}, false);
        node->SetValue("specular", 0.0f, false);
        material->SetRoot("walls_surface");
        // The inner scope ends this edit before AddQuad opens its own.
        auto guard = scene.BeginEditing();
        scene.AddMaterial(std::move(material));
    }
    ForEachBoxWall([&](const std::string &name, const std::array<float3, 4> &c, const float3 &inward) {
        AddQuad(scene, name, c, inward);
    });
    bench::AddCeilingLight(scene, 0.95f, 0.6f, 6.0f);
    auto camera = std::make_shared<Camera>();
    camera->name = "camera";
    camera->focalLength = 1.0f;
    camera->apertureSize = {1.6f, 1.6f};
    camera->clippingPlanes = {1e-4f, 1e7f};
    // Both entries get the same pose, so the camera stands still between them.
    for (int i = 0; i < 2; ++i) {
        camera->position[i] = float3{0.0f, 0.0f, -0.95f};
        camera->forward[i] = float3{0.0f, 0.0f, 1.0f};
        // Equals forward x up, so it must change along with those two vectors.
        camera->right[i] = float3{-1.0f, 0.0f, 0.0f};
        camera->up[i] = float3{0.0f, 1.0f, 0.0f};
    }
    {
        auto guard = scene.BeginEditing();
        scene.AddCamera(camera);
    }
    core->SetCamera(static_cast<const CameraParameters *>(camera.get()));
    core->SetAOVs({"beauty"});
    core->Resize(kSide, kSide);
    if (!core->FullyRebuild().success) return nullptr;
    bool ready = false;
    // Asks up to three times and stops at the first success.
    for (int attempt = 0; attempt < 3 && !ready; ++attempt) ready = core->IsSamplingReady(true);
    // The explicit move is needed: inside a conditional expression the local is not moved
    // implicitly, and a unique_ptr cannot be copied.
    return ready ? std::move(core) : nullptr;
}

// The buffer holds kSide x kSide pixels and so relies on the Resize call in BoxRoom using the same
// size.
std::vector<float4> Download(RenderCore &core) {
    std::vector<float4> pixels(size_t{kSide} * kSide);
    core.DownloadPixels(pixels.data(), "beauty");
    return pixels;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Run {
    std::vector<float4> image;
    uint32_t samples = 0;
    double seconds = 0.0;
};

// The clock is checked between batches of four samples, so a run can overshoot its time by up to
// one batch. The measured time is stored for the rate, and the image is downloaded after the clock
// is read.
Run MegaKernel(double seconds) {
    Run run;
    std::unique_ptr<RenderCore> core = BoxRoom();
    if (!core) return run;
    const auto start = std::chrono::steady_clock::now();
    while (Seconds(start) < seconds) {
        core->Sample(4, 1u << 20);
        run.samples += 4;
    }
    run.seconds = Seconds(start);
    run.image = Download(*core);
    return run;
}

Run GICaching(double seconds) {
    Run run;
    // The factory ignores the requested type, so BoxRoom's mega-kernel request produces an
    // AurenIntegrator.
    Integrator::OverrideFactory(
        [](compute::Device *, INTEGRATOR_TYPE) { return std::make_unique<AurenIntegrator>(); });
    std::unique_ptr<RenderCore> core = BoxRoom();
    // Cleared before the null check, so a failed setup cannot leave the override active for later
    // cores.
    Integrator::OverrideFactory({});
    if (!core) return run;
    const auto start = std::chrono::steady_clock::now();
    std::vector<double> sum(size_t{kSide} * kSide * 3, 0.0);
    uint32_t averaged = 0;
    // At least one image must be averaged, or the division below would be by zero. A slow machine
    // therefore runs past the time limit until training is done.
    while (Seconds(start) < seconds || averaged == 0) {
        core->Sample(1, 1u << 20);
        ++run.samples;
        // The 100th sample is the first one averaged, so 250 samples give a mean over 151 images.
        if (run.samples < kTrainingSamples) continue;
        // Each averaged sample needs its own download, and that cost falls within the timed span.
        const std::vector<float4> image = Download(*core);
        for (size_t i = 0; i < image.size(); ++i)
            for (int c = 0; c < 3; ++c) sum[3 * i + c] += image[i][c];
        ++averaged;
    }
    run.seconds = Seconds(start);
    run.image.resize(size_t{kSide} * kSide);
    for (size_t i = 0; i < run.image.size(); ++i)
        run.image[i] = float4{static_cast<float>(sum[3 * i] / averaged), static_cast<float>(sum[3 * i + 1] / averaged),
                              static_cast<float>(sum[3 * i + 2] / averaged), 1.0f};
    return run;
}

// Root of the mean squared difference over the three colour channels, ignoring the fourth. An
// error of 0.1 in every channel gives 0.1. Both images must have the same size and must not be
// empty; the caller checks for empty ones first.
double RmsError(const std::vector<float4> &a, const std::vector<float4> &b) {
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 3; ++c) sum += (double(a[i][c]) - b[i][c]) * (double(a[i][c]) - b[i][c]);
    return std::sqrt(sum / (3.0 * a.size()));
}

void BM_GICachingAgainstMegaKernel(benchmark::State &state) {
    for (auto _ : state) {
        const Run reference = MegaKernel(kReferenceSeconds);
        const Run mega = MegaKernel(kSecondsEach);
        const Run gi = GICaching(kSecondsEach);
        if (reference.image.empty() || mega.image.empty() || gi.image.empty()) {
            state.SkipWithError("the box room could not be prepared");
            return;
        }
        const double megaError = RmsError(mega.image, reference.image);
        const double giError = RmsError(gi.image, reference.image);
        state.counters["mega-kernel RMS"] = megaError;
        state.counters["GI-caching RMS"] = giError;
        // Below 1 means the GI-caching image is nearer the reference.
        state.counters["RMS ratio GI/mega"] = giError / megaError;
        state.counters["mega-kernel samples/s"] = mega.samples / mega.seconds;
        // Counts the training samples too, since their time is in gi.seconds.
        state.counters["GI-caching samples/s"] = gi.samples / gi.seconds;
        std::printf("box room %ux%u, %.0f s each (reference %u samples): mega-kernel RMS %.4g (%u samples, %.3g/s), "
                    "GI-caching RMS %.4g (%u samples, %.3g/s); GI/mega RMS ratio %.3g\n",
                    kSide, kSide, kSecondsEach, reference.samples, megaError, mega.samples,
                    mega.samples / mega.seconds, giError, gi.samples, gi.samples / gi.seconds, giError / megaError);
    }
}
// One iteration already renders for at least 60 + 8 + 8 = 76 seconds plus setup, so the count is
// fixed at one.
BENCHMARK(BM_GICachingAgainstMegaKernel)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
