/*
 * Builds the parts and kernels of a renderer and queues its sample passes. Resize records the
 * resolution first, CompileShaders then creates the components and the kernels that refer to them,
 * Reset clears the film and the convergence mask, and Sample queues the passes and waits for them.
 * The kernels are kept in pointers that may be null, and the run methods skip a null one. The
 * resolution, the seed pair and the convergence mask are shared between compiling and sampling, so
 * a change to one of them has to respect that order.
 */
#include "Integrator/Internal/IntegratorImpl.h"

#include "Integrator/Internal/BSDF/BSDFFactory.h"
#include "Integrator/Internal/BSDF/StandardSurfaceBSDF.h"
#include "Integrator/Internal/CameraModel/CameraModel.h"
#include "Integrator/Internal/GaussianSplattingIntegrator/GaussianSplatObjectSet.h"
#include "Integrator/Internal/Kernels/Film/AdaptiveSampling.h"
#include "Integrator/Internal/Kernels/Film/AuxAOVKernel.h"
#include "Integrator/Internal/Kernels/Film/NormalizationKernels.h"
#include "Integrator/Internal/Kernels/Film/ResetKernels.h"
#include "Integrator/Internal/Kernels/Film/VarianceKernels.h"
#include "Integrator/Internal/LightSampler/LightBVHRISSampler.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Internal/AOVNames.h"
#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"
#include "Integrator/Internal/RayTracer/RayTracer.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceWalker.h"
#include "Integrator/Internal/SurfaceEvaluator/SurfaceEvaluator.h"
#include "Integrator/Internal/VisibilityTester/VisibilityTester.h"
#include "Integrator/Internal/Volume/VolumeHandler.h"
#include "Internal/ConfigFile.h"
#include "Internal/InKernelProfiler.h"
#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/ImageKernels/SharedKernels.h"
#include "Scene/ShaderGraph/ShaderNode.h"
#include "Scene/ShaderGraph/ShaderSettings.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>
#include <random>

namespace orvane {

using namespace compute;

namespace {

// Guards the factory below, which is shared by the integrators of the whole process and may be
// replaced while another thread compiles.
std::mutex megaKernelFactoryMutex;
IntegratorImpl::MegaKernelFactory megaKernelFactoryOverride;

// The seed pair: from the settings' seed when there is one, so that the
// render repeats; else from a generator private to the integrators (the
// process-wide C generator stays untouched), seeded once from the clock, so
// that every compilation draws a new pair.
std::pair<uint32_t, uint32_t> DrawSeedPair(const std::optional<uint32_t> &seed) {
    // The generator is taken by reference so that each draw advances it. Both numbers lie in 0 to
    // 4095, and as 4096 divides 2^32 the remainder favours no value.
    const auto draw = [](std::mt19937 &generator) {
        const uint32_t first = generator() % 4096u;
        const uint32_t second = generator() % 4096u;
        return std::pair{first, second};
    };
    // Tests whether a seed is present, not its value, so a seed of 0 is a real seed. The generator
    // is local and starts afresh on each call, which is what makes the pair repeat.
    if (seed) {
        std::mt19937 seeded{*seed};
        return draw(seeded);
    }
    static std::mutex mutex;
    static std::mt19937 generator{static_cast<uint32_t>(
        std::chrono::system_clock::now().time_since_epoch().count())};
    // The generator is one static object for all unseeded integrators, and drawing changes its
    // state, so concurrent compilations take turns.
    std::lock_guard lock{mutex};
    return draw(generator);
}

// Names are compared exactly, case included. An empty or unknown name gives the uniform evaluator,
// and so does "NASGGuided" on a backend other than "cuda".
SurfaceEvaluatorType EvaluatorOf(const std::string &value, const Device &device) {
    if (value == "Guiding") return SURFACE_EVALUATOR_GUIDED;
    if (value == "Focal") return SURFACE_EVALUATOR_FOCAL_GUIDING;
    if (value == "G3D") return SURFACE_EVALUATOR_PG3D;
    if (value == "NASGGuided")
        return device.backend_name() == "cuda" ? SURFACE_EVALUATOR_NASG_GUIDED : SURFACE_EVALUATOR_UNIFORM;
    return SURFACE_EVALUATOR_UNIFORM;
}

} // namespace

// Affects later compilations only; an integrator that is already compiled keeps its kernel.
// Passing an empty factory brings CreateMegaKernel back.
void IntegratorImpl::OverrideMegaKernelFactory(MegaKernelFactory factory) {
    std::lock_guard lock{megaKernelFactoryMutex};
    megaKernelFactoryOverride = std::move(factory);
}

// The device is not used here: components are made in CompileShaders, so a new integrator has
// nothing to sample with until that has run.
IntegratorImpl::IntegratorImpl(Device *) {}

IntegratorImpl::~IntegratorImpl() = default;

// The BSDF table is made while the materials are built, with the shader
// settings of that preparation in place; the standard-surface BSDF takes the
// "QVM_COMP" choice from them.
std::shared_ptr<bsdf::BSDF> IntegratorImpl::CreateBSDF(BSDF_TYPE type) {
    if (type == BSDF_STANDARD_SURFACE)
        return std::make_shared<StandardSurfaceBSDF>(ShaderNode::Settings().compensatedDiffuse);
    return bsdf::CreateBSDF(type);
}

// ---- component set-up ----

void IntegratorImpl::CreateComponents(const IntegratorOptions &options, Device *device,
                                      const DeviceResource *resource) {
    // The factories upload on a stream of their own, released on return.
    Stream stream = device->create_stream();
    lcgSampler = Sampler::GetSampler(SAMPLER_TYPE_LCG, 0u, device, &stream);
    // Only the path sampler follows the options; the LCG sampler above is created in either case.
    pathSampler = Sampler::GetSampler(options.usePCG32Sampler ? SAMPLER_TYPE_PCG32 : SAMPLER_TYPE_PMJ02, 0u, device,
                                      &stream);
    const LightSamplerSettings lightSettings = LightSamplerSettings::From(options);
    lightSampler = LightSampler::GetSampler(device, resource, options.lightSamplerType, lightSettings);

    // A choice the settings make wins over the one of "renderer.ini".
    ConfigFile config{"renderer.ini"};
    // Read once, before the lambda that captures it. Without a valid file and without a setting, a
    // choice is the empty string, and the code that receives it picks the default.
    const bool configValid = config.Valid();
    const auto choice = [&](const std::string &set, const char *key) {
        return !set.empty() ? set : configValid ? config[key] : std::string{};
    };
    const CAMERA_MODEL cameraType = CameraModel::CameraTypeOf(choice(options.cameraType, "CameraType"));
    const SurfaceEvaluatorType evaluatorType =
        SupportedEvaluator(EvaluatorOf(choice(options.surfaceEvaluator, "SurfaceEvaluator"), *device));
    // The camera model and the evaluator's Setup both take the resolution as it stands now, so
    // Resize has to come before compilation.
    cameraModel = CameraModel::GetCameraModel(device, resolution, resource, cameraType, options.targetRatio,
                                              options.filterType, options.filterSize, lightSettings);
    materialHandler = MaterialHandler::Create(*device, stream, resource);
    surfaceEvaluator = SurfaceEvaluator::Create(evaluatorType, *device);
    if (surfaceEvaluator) surfaceEvaluator->Setup(resolution.x, resolution.y);
    rayTracer = RayTracer::CreateTracer(device, RAY_TRACER_LINEAR);
    subsurfaceWalker = SubsurfaceWalker::CreateSubsurfaceWalker(
        options.guidedSubsurfaceWalker ? SUBSURFACE_WALKER_GUIDED : SUBSURFACE_WALKER_UNIFORM, *device);
    // The linear tracer made above is the default; only the exact text "VectorField" replaces it
    // below.
    visibilityTester = VisibilityTester::CreateVisibilityTester(options, resource);
    if (choice(options.tracerType, "TracerType") == "VectorField")
        rayTracer = RayTracer::CreateTracer(device, RAY_TRACER_VECTOR_FIELD);
    // Empty when the scene holds no volume data.
    volumeHandler.reset();
    // The light sampler is given a pointer into this handler, so the handler is created first and
    // has to live as long as the sampler uses it. A null handler is passed on as a null pointer.
    volumeHandler = VolumeHandler::CreateVolumeHandler(resource);
    // Volume lights emit what their volume's material emits, which the
    // handler's material plans evaluate.
    if (lightSampler) lightSampler->SetVolumeLightEmission(volumeHandler ? &volumeHandler->Materials() : nullptr);
    // Gaussian-splat lights deliver what their objects send along a ray.
    splatObjects = std::make_unique<GaussianSplatObjectSet>(resource);
    if (lightSampler) {
        const GaussianSplatObjects objects = splatObjects->ForLights();
        lightSampler->SetGaussianSplatRadiance(objects.objects, objects.count);
    }
    profiler = std::make_unique<DummyInKernelProfiler>(*device);
}

// CreateComponents sends its choice through here before creating the evaluator, so the value
// returned, not the one requested, decides what is built.
SurfaceEvaluatorType IntegratorImpl::SupportedEvaluator(SurfaceEvaluatorType requested) const { return requested; }

// ---- shader compilation ----

void IntegratorImpl::CompileShaders(Device &device, const DeviceResource *resource,
                                    const IntegratorOptions &options) {
    // The per-pass kernels point at the components that are about to be
    // replaced: they go first, and should a step below throw, the integrator
    // reports itself not compiled instead of sampling with stale kernels.
    compiled = false;
    megaKernelShader.reset();
    aovShader.reset();
    // Comes before the kernel builders because the AOV and mega-kernel builders receive this
    // integrator and find its components there.
    CreateComponents(options, &device, resource);
    CompileResetKernel(&device, resource);
    CompileNormalizationKernels(&device, resource);
    CompileAOVKernel(&device, resource, options);
    // The flag and the convergence mask come before the mega-kernel, which
    // binds the mask when adaptive sampling is on; on the first preparation
    // Resize ran before the flag was known and allocated no mask.
    useAdaptiveSampling = options.adaptiveSampling;
    if (useAdaptiveSampling) EnsureConvergenceMask(&device);
    CompilePathKernels(&device, resource, options);
    // The adaptive kernel works from the beauty variance, so adaptive sampling turns variance on
    // even when Resize was told that it is not needed.
    varianceEnabled = varianceEnabled || useAdaptiveSampling;
    if (varianceEnabled) CompileVarianceShader(&device, resource, options);
    compiled = true;
    ChooseSeedPair(options);
}

// The pair is stored swapped: the second draw goes into x. With a seed of 5489 the draws are 2908
// and 3830, so seedPair is (3830, 2908), and Sample passes these as the second and third
// components of the frame.
void IntegratorImpl::ChooseSeedPair(const IntegratorOptions &options) {
    const auto [first, second] = DrawSeedPair(options.seed);
    seedPair = uint2{second, first};
}

void IntegratorImpl::CompileResetKernel(Device *device, const DeviceResource *resource) {
    ResetKernel kernel = BuildResetKernel(*device, &resource->film, resolution);
    // Kept beside the shader because Reset needs it at dispatch time. It is 64 bits wide here and
    // is checked against the 32-bit dispatch limit there.
    resetDispatchSize = kernel.dispatchSize;
    resetShader = std::make_shared<PlainShader>(std::move(kernel.shader));
}

void IntegratorImpl::CompileNormalizationKernels(Device *device, const DeviceResource *resource) {
    NormalizationKernels kernels = BuildNormalizationKernels(*device, &resource->film);
    beautyNormalizeShader = std::make_shared<PlainShader>(std::move(kernels.beauty));
    // The four image shaders share one type, which lets RunImageShader apply the same size check
    // to them all; the beauty shader takes no image.
    normalizeShader = std::make_shared<ImageShader>(std::move(kernels.normalize));
    unnormalizeShader = std::make_shared<ImageShader>(std::move(kernels.unnormalize));
    normalizeCryptomatteShader = std::make_shared<ImageShader>(std::move(kernels.normalizeCryptomatte));
    unnormalizeCryptomatteShader = std::make_shared<ImageShader>(std::move(kernels.unnormalizeCryptomatte));
}

void IntegratorImpl::CompileAOVKernel(Device *device, const DeviceResource *resource,
                                      const IntegratorOptions &options) {
    // A null shader makes Sample leave out the AOV pass, so a scene without need of it pays
    // nothing per sample.
    if (!AuxAOVKernelNeeded(*resource)) {
        aovShader.reset();
        return;
    }
    aovShader = BuildAuxAOVKernel(*this, *device, resource, options);
}

void IntegratorImpl::CompileMegaKernel(Device *device, const DeviceResource *resource,
                                       const IntegratorOptions &options) {
    // The evaluator takes what it needs of the scene before its hooks are
    // built into the kernel.
    if (surfaceEvaluator) surfaceEvaluator->PrepareRecording(resource);
    MegaKernelFactory factory;
    {
        // The factory is copied under the lock and called outside it. A long kernel build then
        // holds up no other thread, and a factory that itself calls OverrideMegaKernelFactory does
        // not deadlock.
        std::lock_guard lock{megaKernelFactoryMutex};
        factory = megaKernelFactoryOverride;
    }
    std::unique_ptr<MegaKernel> kernel = factory ? factory(*this, *device, resource, options)
                                                 : CreateMegaKernel(*this, *device, resource, options);
    // Assigned only once the build has succeeded. If a builder throws, the pointer stays null, as
    // CompileShaders left it, and RunPathKernels does nothing.
    megaKernelShader = std::move(kernel);
}

void IntegratorImpl::CompilePathKernels(Device *device, const DeviceResource *resource,
                                        const IntegratorOptions &options) {
    CompileMegaKernel(device, resource, options);
}

void IntegratorImpl::RunPathKernels(Stream &stream, uint4 frame, const KernelCamera &camera) {
    if (megaKernelShader) megaKernelShader->Run(stream, frame, camera);
}

void IntegratorImpl::CompileVarianceShader(Device *device, const DeviceResource *resource,
                                           const IntegratorOptions &options) {
    // Emptied first because the entries are appended, and leftovers from an earlier compilation
    // would run a second time in each pass.
    varianceShaders.clear();
    if (varianceEnabled) {
        for (auto &[size, targets] : CollectVarianceTargets(resource->film)) {
            // A size of (0, 0) stands for the render resolution. At 1920 x 1080 such a group is
            // dispatched over 1920 x 1080, while a group keyed (512, 256) keeps its own size. The
            // mask has one entry per render pixel, so only the first kind can use it.
            const bool atResolution = size.first == 0u && size.second == 0u;
            const Buffer<int32_t> *mask = atResolution && useAdaptiveSampling ? &convergenceMask : nullptr;
            varianceShaders.emplace_back(
                BuildVarianceKernel(*device, &resource->film, std::move(targets), atResolution, mask),
                atResolution ? resolution : uint2{size.first, size.second});
        }
    }
    if (useAdaptiveSampling) {
        // Clamped before the cast, since -1 would otherwise become 4294967295 and no pixel would
        // ever reach the minimum.
        adaptiveMinimumSample = static_cast<uint32_t>(std::max(0, options.minimumSample));
        adaptiveErrorThreshold = options.errorThreshold;
        const auto debug = resource->film.aovs.find(kAdaptiveDebugAOV);
        // The debug AOV is optional; without it the kernel is built with no debug offset.
        const std::optional<uint64_t> debugOffset =
            debug == resource->film.aovs.end() ? std::nullopt : std::optional<uint64_t>{debug->second.offset};
        adaptiveShader =
            BuildAdaptiveSamplingKernel(*device, &resource->film, BeautyVarianceOffset(resource->film), debugOffset);
    }
}

void IntegratorImpl::EnsureConvergenceMask(Device *device) {
    // Widened before multiplying: 65536 x 65536 in 32 bits would wrap to 0.
    const size_t pixels = size_t{resolution.x} * resolution.y;
    // A mask of the right size is kept with its contents, so repeated calls are cheap. Clearing it
    // is left to Reset.
    if (convergenceMask && convergenceMask.size() == pixels) return;
    convergenceMask = device->create_buffer<int32_t>(pixels);
}

// ---- sample loop ----

void IntegratorImpl::Sample(uint32_t firstSample, const KernelCamera *camera, Device &, Stream &stream, uint32_t count,
                            uint32_t targetSamples, PostProcessor *) {
    const uint2 size = resolution;
    // Guards the adaptive dispatch below, which covers the whole resolution and would run past a
    // mask allocated for a smaller one. Nothing in the loop changes either size, so one test is
    // enough.
    const bool maskUsable = convergenceMask && convergenceMask.size() == size_t{size.x} * size.y;
    for (uint32_t p = 0; p < count; ++p) {
        // Passes are numbered on from firstSample: 16 with a count of 4 runs passes 16 to 19. This
        // number goes to the kernels and to most of the hooks, so a render split over several
        // calls has to continue the count.
        const uint32_t f = firstSample + p;
        const uint4 frame{f, seedPair.x, seedPair.y, targetSamples};
        if (aovShader) stream << (*aovShader)(frame, *camera).dispatch(size);
        if (hairShader) stream << (*hairShader)(frame, *camera).dispatch(size);
        if (cameraModel) cameraModel->PreSampling(f, &stream, camera);
        if (surfaceEvaluator) surfaceEvaluator->PreSampling(stream);
        if (subsurfaceWalker) subsurfaceWalker->PreSampling(f, &stream);
        // Stays between the PreSampling and PostSampling calls, so that the components can prepare
        // for a pass and then take up its results.
        RunPathKernels(stream, frame, *camera);
        if (surfaceEvaluator) surfaceEvaluator->PostSampling(f, stream);
        if (subsurfaceWalker) subsurfaceWalker->PostSampling(f, &stream);
        if (lightSampler) lightSampler->PostSampling(f, &stream);
        if (cameraModel) cameraModel->PostSampling(f, &stream, camera);
        if (profiler) profiler->PrintProfilingResult(stream);
        // Runs after the path kernels, so that it sees this pass, and before the adaptive kernel,
        // which is built with the offset of the beauty variance.
        if (varianceEnabled)
            for (const VarianceShaderEntry &entry : varianceShaders)
                stream << entry.shader(f).dispatch(entry.dispatchSize);
        if (useAdaptiveSampling && adaptiveShader && maskUsable)
            stream << adaptiveShader(adaptiveMinimumSample, adaptiveErrorThreshold, f, convergenceMask.view())
                          .dispatch(size);
    }
    // Waits once for all queued passes, not after each; with a count of 0 this is all that
    // happens.
    stream.synchronize();
}

void IntegratorImpl::Reset(Stream &stream, const DeviceResource *) {
    // The mask is cleared together with the film, or pixels marked in the previous render would
    // still count as converged in the next.
    if (convergenceMask) stream << SharedKernels::Manager()->ZeroOut(convergenceMask);
    if (resetShader) {
        // A dispatch takes a 32-bit size, and the cast would turn 4294967296 elements into 0. In
        // that case the film is left uncleared and an error is logged, though the mask has already
        // been zeroed.
        if (resetDispatchSize > std::numeric_limits<uint32_t>::max())
            logger::error("cannot clear {} AOV elements in one dispatch", resetDispatchSize);
        else
            stream << (*resetShader)().dispatch(static_cast<uint32_t>(resetDispatchSize));
    }
    stream.synchronize();
}

// Updates only the mask and the evaluator. Kernels compiled for the old resolution stay in place
// until CompileShaders runs again.
void IntegratorImpl::Resize(Device *device, uint2 size, bool varianceNeeded) {
    resolution = size;
    varianceEnabled = varianceNeeded;
    if (useAdaptiveSampling) EnsureConvergenceMask(device);
    if (surfaceEvaluator) surfaceEvaluator->Setup(size.x, size.y);
}

// ---- image conversions ----

namespace {

void RunImageShader(const std::shared_ptr<IntegratorImpl::ImageShader> &shader, Stream &stream,
                    BufferView<float4> &image, uint2 size) {
    if (!shader) return;
    const size_t pixels = size_t{size.x} * size.y;
    // An image larger than the render is accepted, and only its first size.x * size.y entries are
    // dispatched. For 1920 x 1080 that is 2073600, and an image one entry shorter is refused
    // whole.
    if (image.size() < pixels) {
        logger::error("an image of {} pixels cannot hold the {} x {} render", image.size(), size.x, size.y);
        return;
    }
    // Only queued, with no wait: the caller has to synchronise the stream before reading the image
    // on the host.
    stream << (*shader)(image).dispatch(static_cast<uint32_t>(pixels));
}

} // namespace

// Before the first compilation the shader is null, and the image is left as it was without an
// error; the three conversions below behave alike.
void IntegratorImpl::NormalizeImage(Stream &stream, BufferView<float4> &image) {
    RunImageShader(normalizeShader, stream, image, resolution);
}
void IntegratorImpl::UnnormalizeImage(Stream &stream, BufferView<float4> &image) {
    RunImageShader(unnormalizeShader, stream, image, resolution);
}
// Cryptomatte images have shaders of their own, so the caller has to choose the method that fits
// the image; the size check cannot tell the two kinds apart.
void IntegratorImpl::NormalizeCryptomatteImage(Stream &stream, BufferView<float4> &image) {
    RunImageShader(normalizeCryptomatteShader, stream, image, resolution);
}
void IntegratorImpl::UnnormalizeCryptomatteImage(Stream &stream, BufferView<float4> &image) {
    RunImageShader(unnormalizeCryptomatteShader, stream, image, resolution);
}

} // namespace orvane
