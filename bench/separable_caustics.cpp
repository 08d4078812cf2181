// The separable photon-mapping integrator with each of its photon mappers
// (the default histogram-guided one, the mixture-guided one, the guided
// Markov-chain one, the Markov-chain one, the box-guided one and the
// learned-direction one) against the mega-kernel on the caustic box of the
// integrator's tests (a diffuse box of receivers, a mirror panel under a
// ceiling light that no camera ray sees), at 256 x 256: all run for the same
// wall-clock time, and their RMS error over the caustic is measured against
// one long mega-kernel reference. Printed: the errors and their ratios to
// the mega-kernel's, the photon paths traced per second, the chain mapper's
// chain steps per second against its bootstrap's paths per second, and the
// time of a 2^20-photon kd-tree build.
//
// SEPARABLE_BENCH_SECONDS (default 20) sets the equal time budget and
// SEPARABLE_BENCH_REFERENCE (default 512) the reference's samples.

#include "Support/BoxWalls.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidedMCMCPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/MCMCPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidedPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/OBBPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/vmfPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonTreeBuilder.h"
#include "Integrator/Internal/Integrators/Separable/SeparableIntegrator.h"
#include "Internal/RenderSettings.h"
#include "RenderCore/RenderCore.h"
#include "Scene/Camera.h"
#include "Scene/Geometry.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/GraphNode.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace orvane;
using compute::float3;
using compute::float4;
using bench::ForEachBoxWall;
using Clock = std::chrono::steady_clock;

// Side of the square image in pixels. The resize and the download buffer both use it, so they stay
// the same size.
constexpr uint32_t kSide = 256;

// The fallback applies only when the variable is unset. A set value goes through atof, which reads
// a leading number ("30s" gives 30) and returns 0 for text without one.
double EnvNumber(const char *name, double fallback) {
    const char *v = std::getenv(name);
    return v != nullptr ? std::atof(v) : fallback;
}

// Makes a material of one standard_surface node: a purely diffuse one, or with `mirror` a metal of
// zero roughness that reflects `colour`. The root name must match the node name built here.
void AddSurface(Scene &scene, const std::string &name, const float3 &colour, bool mirror) {
    std::shared_ptr<GraphMaterial> material = GraphMaterial::Create(name);
    const auto &node = material->CreateNode("standard_surface", name + "_surface");
    node->SetValue("base", 1.0f, false);
    node->SetValue("base_color", colour, false);
    node->SetValue("specular", mirror ? 1.0f : 0.0f, false);
    if (mirror) {
        node->SetValue("metalness", 1.0f, false);
        node->SetValue("specular_roughness", 0.0f, false);
    }
    material->SetRoot(name + "_surface");
    // The guard holds the scene's edit open until the function returns, after the material has
    // been added.
    auto guard = scene.BeginEditing();
    scene.AddMaterial(std::move(material));
}

// Adds one quad whose winding is made to agree with `facing`, so callers may list the corners in
// either direction around the edge. The corners are taken by value because they may be reordered.
void AddQuad(Scene &scene, const std::string &name, std::array<float3, 4> c, const float3 &facing,
             const std::string &material, uint32_t flags) {
    // Swapping corners 1 and 3 reverses the loop without changing the shape. Corners (0,0,0),
    // (1,0,0), (1,1,0), (0,1,0) have the normal (0,0,1); for a facing of (0,0,-1) the dot product
    // is -1, and the swapped order yields (0,0,-1).
    if (compute::dot(compute::cross(c[1] - c[0], c[2] - c[0]), facing) < 0.0f) std::swap(c[1], c[3]);
    auto mesh = std::make_shared<Mesh>(name);
    for (const float3 &v : c) mesh->vertices.push_back(v);
    mesh->faceVertexCounts = {4u};
    mesh->faceVertexIndices = {0u, 1u, 2u, 3u};
    // Goes with the right-handed cross product used for the winding test above.
    mesh->leftHanded = false;
    mesh->materialId = material;
    mesh->SetFlag(flags, true);
    auto guard = scene.BeginEditing();
    scene.AddMesh(std::move(mesh));
}

// One integrator with its own core and its own copy of the scene, so each render accumulates
// samples separately. `ready` stays false when the preparation fails, and callers check it before
// they sample.
struct CausticRender {
    std::unique_ptr<RenderCore> core;
    std::shared_ptr<Camera> camera;
    bool ready = false;

    // `mapper` makes the separable integrator's photon mapper (empty: its
    // default).
    explicit CausticRender(INTEGRATOR_TYPE integrator, SeparableIntegrator::PhotonMapperFactory mapper = {}) {
        RenderCore::Initialize("", "cpu", -1);
        // The factory override is static, shared by all separable integrators. It is set just
        // before the core is constructed and cleared right after, so the next render does not
        // inherit this mapper. Renders must therefore be constructed one at a time.
        SeparableIntegrator::OverridePhotonMapperFactory(std::move(mapper));
        core = std::make_unique<RenderCore>(integrator);
        SeparableIntegrator::OverridePhotonMapperFactory({});
        Scene &scene = *core->GetScene();
        RenderSettings &settings = core->GetRenderSettingInterface();
        // Both integrators get the same settings, so a difference in error comes from the
        // integrator or its mapper.
        settings.depth = 8;
        settings.glossyFilter = 0.0f;
        settings.indirectClamp = 0.0f;
        settings.filterType = FILM_FILTER_BOX;
        AddSurface(scene, "wall", float3{0.5f}, false);
        AddSurface(scene, "mirror", float3{0.9f}, true);
        ForEachBoxWall([&](const std::string &name, const std::array<float3, 4> &c, const float3 &inward) {
            AddQuad(scene, name, c, inward, "wall", GEOMETRY_FLAG_CAUSTIC_RECEIVER);
        });
        // The panel is a square of half-side 0.3, tilted 45 degrees about the x axis: v is (0,
        // 0.3, 0.3) scaled by 1/sqrt(2), again 0.3 long. In the corner order below, the normal
        // points along (0, -1, 1), against the requested facing, so AddQuad reverses it.
        const float3 centre{0.0f, -0.5f, 0.0f}, u{0.3f, 0.0f, 0.0f}, v = float3{0.0f, 0.3f, 0.3f} * 0.70710678f;
        AddQuad(scene, "mirror", {centre - u - v, centre + u - v, centre + u + v, centre - u + v},
                float3{0.0f, 1.0f, -1.0f}, "mirror", GEOMETRY_FLAG_CAUSTIC_CASTER);
        bench::AddCeilingLight(scene, 0.98f, 0.5f, 6.0f);
        camera = std::make_shared<Camera>();
        camera->name = "camera";
        camera->focalLength = 1.0f;
        camera->apertureSize = {1.0f, 1.0f};
        camera->clippingPlanes = {1e-4f, 1e7f};
        // Both entries of each camera array get the same pose, so the camera does not move between
        // them.
        for (int i = 0; i < 2; ++i) {
            camera->position[i] = float3{0.0f, 0.0f, 0.95f};
            camera->forward[i] = float3{0.0f, 0.0f, -1.0f};
            camera->right[i] = float3{1.0f, 0.0f, 0.0f};
            camera->up[i] = float3{0.0f, 1.0f, 0.0f};
        }
        {
            // The braces end the edit before the core takes the camera and rebuilds.
            auto guard = scene.BeginEditing();
            scene.AddCamera(camera);
        }
        core->SetCamera(static_cast<const CameraParameters *>(camera.get()));
        // Beauty() downloads this output by the same name.
        core->SetAOVs({"beauty"});
        core->Resize(kSide, kSide);
        if (!core->FullyRebuild().success) return;
        // Asks up to three times and stops at the first success; after three failures `ready` is
        // false and the benchmark reports an error.
        for (int attempt = 0; attempt < 3 && !ready; ++attempt) ready = core->IsSamplingReady(true);
    }

    std::vector<float4> Beauty() {
        std::vector<float4> pixels(size_t{kSide} * kSide);
        core->DownloadPixels(pixels.data(), "beauty");
        return pixels;
    }
    // Samples in pairs (a separable estimate needs both halves) until the
    // budget is spent; returns the samples taken.
    uint32_t RunFor(double seconds) {
        const auto start = Clock::now();
        uint32_t samples = 0;
        // The clock is read only between pairs, so a run overshoots its budget by up to one pair,
        // and a budget of zero takes no samples at all.
        while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
            core->Sample(2, 1u << 20);
            samples += 2;
        }
        return samples;
    }
};

// Root mean square over the red, green and blue values of the masked pixels; the fourth component
// is ignored. A single masked pixel that is off by 0.3 in red alone gives sqrt(0.09 / 3) = 0.173.
// An empty mask gives 0, since the divisor is at least 1.
double RmsError(const std::vector<float4> &image, const std::vector<float4> &reference, const std::vector<int> &mask) {
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = 0; i < image.size(); ++i)
        if (mask[i]) {
            for (int k = 0; k < 3; ++k) sum += (image[i][k] - reference[i][k]) * (image[i][k] - reference[i][k]);
            n += 3;
        }
    return std::sqrt(sum / static_cast<double>(std::max<size_t>(n, 1)));
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Prepares every render first, then takes the reference, gives each contender its time, and
// compares the images over the caustic. The speed measurements come last because they add passes
// to the renders, so every image must have been downloaded before them.
void BM_SeparableCaustics(benchmark::State &state) {
    const double budget = EnvNumber("SEPARABLE_BENCH_SECONDS", 20.0);
    const uint32_t referenceSamples = static_cast<uint32_t>(EnvNumber("SEPARABLE_BENCH_REFERENCE", 512.0));
    for (auto _ : state) {
        // The reference and the contender are separate renders of the same integrator, so the
        // mega-kernel's measured image does not contain the reference's samples.
        CausticRender reference{INTEGRATOR_MEGA_KERNEL};
        CausticRender mega{INTEGRATOR_MEGA_KERNEL};
        CausticRender separable{INTEGRATOR_SEPARABLE};
        CausticRender guided{INTEGRATOR_SEPARABLE, [](compute::Device &device) {
                                 return std::make_unique<GuidedPhotonMapper>(device);
                             }};
        CausticRender chains{INTEGRATOR_SEPARABLE,
                             [](compute::Device &device) { return GuidedMCMCPhotonMapper::Create(device); }};
        // A quarter of the default bootstrap (268 M paths take minutes on
        // the CPU): as many bootstrap paths as the guided chains trace.
        const MCMCPhotonMapper::Sizes mcmcSizes{32768u, 2048u, 1u << 22, 32u};
        // The sizes are captured by value and used again below to turn pass times into rates, so
        // both places agree on the number of chains and dispatches.
        CausticRender mcmcChains{INTEGRATOR_SEPARABLE, [mcmcSizes](compute::Device &device) {
                                     return MCMCPhotonMapper::Create(device, mcmcSizes);
                                 }};
        CausticRender boxes{INTEGRATOR_SEPARABLE,
                            [](compute::Device &device) { return std::make_unique<OBBPhotonMapper>(device); }};
        CausticRender learned{INTEGRATOR_SEPARABLE,
                              [](compute::Device &device) { return std::make_unique<vmfPhotonMapper>(device); }};
        if (!reference.ready || !mega.ready || !separable.ready || !guided.ready || !chains.ready ||
            !mcmcChains.ready || !boxes.ready || !learned.ready) {
            state.SkipWithError("the caustic box could not be prepared");
            return;
        }
        reference.core->Sample(referenceSamples, referenceSamples);
        const std::vector<float4> ref = reference.Beauty();

        // The caustic: where the separable integrator's photon passes add
        // light, found from one pair of passes (pass 0 has no photons).
        separable.core->Sample(1, 2);
        // Must be downloaded before the next pass, which adds photon light to the same image. It
        // serves as the caustic-free picture for the mask.
        const std::vector<float4> withoutPhotons = separable.Beauty();
        const auto photonStart = Clock::now();
        const uint32_t separableSamples = 1u + separable.RunFor(budget);
        // The separable run sets the budget of the others: its real duration, overshoot included,
        // is what they get. With a budget of 20 s and pairs of 3 s, the last pair starts at 18 s
        // and ends at 21 s, so the others run for 21 s.
        const double seconds = Seconds(photonStart);
        const std::vector<float4> sep = separable.Beauty();
        // The remaining contenders run one after another, so none competes with another for the
        // processor during its time.
        const uint32_t megaSamples = mega.RunFor(seconds);
        const std::vector<float4> meg = mega.Beauty();
        const uint32_t guidedSamples = guided.RunFor(seconds);
        const std::vector<float4> gui = guided.Beauty();
        const uint32_t boxSamples = boxes.RunFor(seconds);
        const std::vector<float4> box = boxes.Beauty();
        const uint32_t learnedSamples = learned.RunFor(seconds);
        const std::vector<float4> vmf = learned.Beauty();
        // The chain mapper's first pass bootstraps: timed apart, and counted
        // in its budget.
        const auto bootstrapStart = Clock::now();
        chains.core->Sample(1, 1u << 20);
        const double firstPass = Seconds(bootstrapStart);
        // Completes the pair begun by the bootstrap pass, so that RunFor starts on a whole pair.
        chains.core->Sample(1, 1u << 20);
        // The two passes already taken count as samples, and their time is subtracted. If they
        // used up the whole budget, the clamp leaves 0 and RunFor adds nothing.
        const uint32_t chainSamples = 2u + chains.RunFor(std::max(0.0, seconds - Seconds(bootstrapStart)));
        const std::vector<float4> mcmc = chains.Beauty();
        const auto mcmcStart = Clock::now();
        mcmcChains.core->Sample(1, 1u << 20);
        const double mcmcFirstPass = Seconds(mcmcStart);
        mcmcChains.core->Sample(1, 1u << 20);
        // Same accounting as for the guided chains: two passes taken by hand, then whatever time
        // is left.
        const uint32_t mcmcSamples = 2u + mcmcChains.RunFor(std::max(0.0, seconds - Seconds(mcmcStart)));
        const std::vector<float4> mcmcImage = mcmcChains.Beauty();

        std::vector<int> mask(ref.size(), 0);
        float peak = 0.0f;
        // Red alone decides, which is enough for a mask in a scene with grey surfaces. Starting
        // from 0 keeps the peak from going negative, and with a peak of 0 no pixel passes the
        // strict test below.
        for (size_t i = 0; i < ref.size(); ++i) peak = std::max(peak, ref[i].x - withoutPhotons[i].x);
        // Keeps pixels that gain more than a quarter of the peak: at a peak of 2.0 a gain of 0.6
        // is in and 0.4 is out. This leaves out the faint surroundings, where the error would say
        // little about the caustic.
        for (size_t i = 0; i < ref.size(); ++i) mask[i] = ref[i].x - withoutPhotons[i].x > 0.25f * peak;
        // Every image is measured against the same reference and mask, which makes the ratios
        // comparable.
        const double megaError = RmsError(meg, ref, mask), separableError = RmsError(sep, ref, mask);
        const double guidedError = RmsError(gui, ref, mask), chainError = RmsError(mcmc, ref, mask);
        const double mcmcError = RmsError(mcmcImage, ref, mask);
        const double boxError = RmsError(box, ref, mask), learnedError = RmsError(vmf, ref, mask);

        // Photon paths per second: an emission pass (with its camera pass)
        // timed apart; chain steps likewise. The bootstrap's paths take the
        // first pass's time beyond that of a later emission pass.
        // After an odd number of passes the next is a gather.
        separable.core->Sample(1, 1u << 20);
        const auto emitStart = Clock::now();
        separable.core->Sample(1, 1u << 20); // an even pass: emission, then the camera pass
        const double emitPass = Seconds(emitStart);
        if ((chainSamples & 1u) != 0u) chains.core->Sample(1, 1u << 20);
        const auto stepStart = Clock::now();
        chains.core->Sample(1, 1u << 20); // an even pass: one step of every chain
        const double stepPass = Seconds(stepStart);
        if ((mcmcSamples & 1u) != 0u) mcmcChains.core->Sample(1, 1u << 20);
        const auto mcmcStepStart = Clock::now();
        mcmcChains.core->Sample(1, 1u << 20); // an even pass: 32 steps of every chain
        const double mcmcStepPass = Seconds(mcmcStepStart);
        // All chains advance in every tracing dispatch, so one pass makes 32768 * 32 = 1,048,576
        // steps.
        const double mcmcSteps = static_cast<double>(mcmcSizes.chains) * mcmcSizes.tracingDispatches / mcmcStepPass;
        // 32768 * 2048 is about 67.1 million paths; with a first pass of 12 s and a step pass of 2
        // s they take 10 s, or 6.7 million a second. The floor of 1e-9 keeps the divisor positive
        // when timing noise makes the first pass look no longer than the step pass.
        const double mcmcBootstrapPaths = static_cast<double>(mcmcSizes.chains) * mcmcSizes.bootstrapDispatches /
                                          std::max(1e-9, mcmcFirstPass - mcmcStepPass);
        // The guided chains were created without explicit sizes, so their counts are read from the
        // default ones.
        const GuidedMCMCPhotonMapper::Sizes sizes{};
        // Here a pass advances every chain once, so no dispatch count enters, unlike the rate of
        // the other chain mapper.
        const double chainSteps = static_cast<double>(sizes.chains) / stepPass;
        const double bootstrapPaths = static_cast<double>(sizes.chains) * sizes.bootstrapDispatches /
                                      std::max(1e-9, firstPass - stepPass);

        // The tree build gets a device and stream of its own, apart from those of the renders.
        compute::Device device = compute::Context{"."}.create_device("cpu");
        compute::Stream stream = device.create_stream();
        PhotonKdTreeBuilder builder;
        // Compiled before the clock starts, so the reported time is that of the build alone.
        builder.CompileShaders(device);
        std::vector<PhotonTreeNode> nodes(1u << 20);
        // The fixed seed gives the same 2^20 points on every run, so build times can be compared
        // between runs.
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (uint32_t i = 0; i < nodes.size(); ++i) nodes[i] = PhotonTreeNode::Of(float3{u(rng), u(rng), u(rng)}, i);
        compute::Buffer<PhotonTreeNode> buffer = device.create_buffer<PhotonTreeNode>(nodes.size());
        stream << buffer.copy_from(nodes.data());
        const auto treeStart = Clock::now();
        builder.GPUBuildTreeInPlace(stream, buffer, static_cast<uint32_t>(nodes.size()));
        // The build is submitted to the stream, so the clock may be read only after waiting for
        // it.
        stream.synchronize();
        const double treeSeconds = std::chrono::duration<double>(Clock::now() - treeStart).count();

        state.counters["mega RMS"] = megaError;
        state.counters["separable RMS"] = separableError;
        state.counters["guided RMS"] = guidedError;
        state.counters["chain RMS"] = chainError;
        // Ratios put the mega-kernel's error on top, so a value above 1 means the mapper did
        // better in equal time: 0.04 against 0.02 gives 2. As Monte Carlo noise falls with the
        // square root of the sample count, a ratio of 2 is worth roughly four times the
        // mega-kernel's time.
        state.counters["RMS ratio"] = megaError / separableError;
        state.counters["guided RMS ratio"] = megaError / guidedError;
        state.counters["chain RMS ratio"] = megaError / chainError;
        state.counters["MCMC RMS"] = mcmcError;
        state.counters["MCMC RMS ratio"] = megaError / mcmcError;
        state.counters["OBB RMS"] = boxError;
        state.counters["OBB RMS ratio"] = megaError / boxError;
        state.counters["vMF RMS"] = learnedError;
        state.counters["vMF RMS ratio"] = megaError / learnedError;
        state.counters["MCMC chain steps/s"] = mcmcSteps;
        state.counters["MCMC bootstrap paths/s"] = mcmcBootstrapPaths;
        // The photon count of an emission pass is written out here and in the printed report, so
        // both must follow a change of the default mapper's count.
        state.counters["photon paths/s"] = static_cast<double>(1u << 20) / emitPass;
        state.counters["chain steps/s"] = chainSteps;
        state.counters["bootstrap paths/s"] = bootstrapPaths;
        state.counters["tree build s"] = treeSeconds;
        // The arguments must stay in the order of the format string. The mask holds only 0 and 1,
        // so counting the ones gives the number of caustic pixels.
        std::printf("caustic box 256x256, %.0f s each (caustic: %zu pixels, reference %u samples):\n"
                    "  mega-kernel     %5u samples, RMS %.4g\n"
                    "  separable H2D   %5u samples, RMS %.4g, mega / it %.2f\n"
                    "  guided          %5u samples, RMS %.4g, mega / it %.2f\n"
                    "  guided MCMC     %5u samples, RMS %.4g, mega / it %.2f\n"
                    "photon paths %.3g/s (an emission pass with its camera pass); chain steps %.3g/s against "
                    "bootstrap paths %.3g/s (ratio %.2f); 2^20-photon tree build %.3f s\n",
                    seconds, static_cast<size_t>(std::count(mask.begin(), mask.end(), 1)), referenceSamples,
                    megaSamples, megaError, separableSamples, separableError, megaError / separableError,
                    guidedSamples, guidedError, megaError / guidedError, chainSamples, chainError,
                    megaError / chainError, static_cast<double>(1u << 20) / emitPass, chainSteps, bootstrapPaths,
                    chainSteps / bootstrapPaths, treeSeconds);
        std::printf("  MCMC            %5u samples, RMS %.4g, mega / it %.2f; chain steps %.3g/s against "
                    "bootstrap paths %.3g/s (ratio %.2f)\n",
                    mcmcSamples, mcmcError, megaError / mcmcError, mcmcSteps, mcmcBootstrapPaths,
                    mcmcSteps / mcmcBootstrapPaths);
        std::printf("  OBB             %5u samples, RMS %.4g, mega / it %.2f\n"
                    "  vMF             %5u samples, RMS %.4g, mega / it %.2f\n",
                    boxSamples, boxError, megaError / boxError, learnedSamples, learnedError,
                    megaError / learnedError);
    }
}
// One iteration already runs every contender for its full budget. The counters are assigned and
// not summed, so a further iteration would just replace them. Real time is used because the
// budgets are wall-clock times.
BENCHMARK(BM_SeparableCaustics)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
