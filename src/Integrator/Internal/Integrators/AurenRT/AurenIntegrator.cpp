#include "Integrator/Internal/Integrators/AurenRT/AurenIntegrator.h"

#include "Integrator/Internal/BSDF/Gem.h"
#include "Integrator/Internal/BSDF/Glass.h"
#include "Integrator/Internal/BSDF/Hair.h"
#include "Integrator/Internal/BSDF/MultiscatteringDielectric.h"
#include "Integrator/Internal/BSDF/StandardSurfaceBSDF.h"
#include "Integrator/Internal/BSDF/VRayMtlBSDF.h"
#include "Integrator/Internal/CameraModel/CameraModel.h"
#include "Integrator/Internal/IntegratorImpl.h"
#include "Integrator/Internal/Integrators/AurenRT/AurenStageContext.h"
#include "Integrator/Internal/Integrators/AurenRT/AurenStreamlinePlugins.h"
#include "Integrator/Internal/Integrators/AurenRT/SecondaryRayFiltering.h"
#include "Integrator/Internal/Kernels/Film/ResetKernels.h"
#include "Integrator/Internal/Kernels/Path/DepthRecord.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"
#include "Integrator/Internal/RayTracer/RayTracer.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceWalker.h"
#include "Integrator/Internal/VisibilityTester/VisibilityTester.h"
#include "Integrator/Internal/Volume/VolumeHandler.h"
#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/Logger.h"
#include "Internal/MachineLearning/AdamOptimizer.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/Camera.h"
#include "Scene/ShaderGraph/ShaderNode.h"
#include "Scene/ShaderGraph/ShaderSettings.h"

#include <orvane/compute/CommandList.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace orvane {

using namespace compute;

namespace {

constexpr int32_t kAdaptiveLightSampler = 2;
// The optimiser's rate over the first training steps and from step 200 on.
constexpr float kStartLearningRate = 0.05f;
constexpr float kStartSteps = 32.0f;
constexpr float kSettledLearningRate = 0.02f;
// Training steps after which the probes have come within a few per cent of
// the light they fit (some 2.5 / rate steps of Adam), and the weight of the
// samples taken before, relative to later ones.
constexpr uint32_t kSettleSteps = 128u;
constexpr float kYoungCacheShare = 1e-3f;

// DLSS wants even render sizes; rounding up must not pass the display size,
// or the stages would write past the AOVs sized for it.
uint2 EvenRenderSize(uint2 wanted, uint2 output) {
    const auto even = [](uint32_t v, uint32_t limit) { return std::min((v + 1u) & ~1u, limit); };
    return uint2{even(wanted.x, output.x), even(wanted.y, output.y)};
}

} // namespace

AurenIntegrator::AurenIntegrator()
    : jitterGenerator{static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())} {}

AurenIntegrator::~AurenIntegrator() = default;

float AurenIntegrator::LearningRate(uint32_t frames) noexcept {
    // Adam moves every parameter by about the rate a step. The probes start
    // dark, so the first 32 steps take 0.05 to bring them to the light they
    // fit; the rate then eases (as 1 / sqrt(steps)) to 0.02 by step 200 and
    // stays: a rate that kept falling stopped the probes short of that light
    // (to 0.001, as the schedule once did: the indirect light came out about
    // 30 % low) and slowed their settling. What noise a constant rate leaves
    // in the parameters averages out in the picture (AccumulationWeight).
    const float steps = static_cast<float>(frames) + 1.0f;
    return std::max(kSettledLearningRate, kStartLearningRate * std::min(1.0f, std::sqrt(kStartSteps / steps)));
}

float AurenIntegrator::AccumulationWeight(uint32_t n, uint32_t trainingSteps) noexcept {
    // n^2: the first half of n samples holds 1/8 of the average, the first
    // quarter 1/64, so the picture follows the probes as they learn, at the
    // cost of an average worth 5/9 of n equal samples. The samples of a
    // cache that has not yet made kSettleSteps training steps (whose probes
    // are still on their way to the light they fit, up to 30 % short of it)
    // count a thousandth: once the settled cache's samples come, the
    // picture starts again from them.
    const float v = static_cast<float>(n);
    return v * v * (trainingSteps > kSettleSteps ? 1.0f : kYoungCacheShare);
}

float AurenIntegrator::MeanTrainingLoss() const {
    if (!trainingLoss || trainingLoss.size() == 0) return 0.0f;
    double sum = 0.0;
    for (size_t i = 0; i < trainingLoss.size(); ++i) sum += trainingLoss.read(i);
    return static_cast<float>(sum / static_cast<double>(trainingLoss.size()));
}

std::shared_ptr<bsdf::BSDF> AurenIntegrator::CreateBSDF(BSDF_TYPE type) {
    switch (type) {
    // The standard surface takes the "QVM_COMP" choice of the preparation's
    // shader settings, as the mega-kernel's does.
    case BSDF_STANDARD_SURFACE:
        return std::make_shared<StandardSurfaceBSDF>(ShaderNode::Settings().compensatedDiffuse);
    case BSDF_MICROFACET_SLAB: return std::make_shared<bsdf::GlassBSDF>();
    case BSDF_HAIR: return std::make_shared<bsdf::HairBSDF>();
    case BSDF_GEM: return std::make_shared<bsdf::GemBSDF>();
    case BSDF_VRAY_MATERIAL: return std::make_shared<bsdf::VRayMtlBSDF>();
    case BSDF_MULTISCATTER_DIELECTRIC: return std::make_shared<bsdf::MultiscatteringDielectric>();
    default: return nullptr;
    }
}

void AurenIntegrator::Resize(Device *device, uint2 resolution, bool) {
    if (device->backend_name() == "dx" && !streamline) {
        streamline = std::make_unique<AurenStreamlinePlugins>(*device);
        if (!streamline->DeviceSet())
            logger::warning("GI caching: Streamline did not take the device, so DLSS is off and the integrator "
                            "renders at the requested size");
    }
    dlssActive = streamline && streamline->DeviceSet();
    if (dlssActive) {
        renderResolution = EvenRenderSize(streamline->GetDLSSInputResolution(resolution), resolution);
        outputResolution = resolution;
    } else {
        renderResolution = resolution;
    }
    activeProbes = device->create_buffer<uint32_t>(PROBE_COUNT + 1u);
    probePositions = device->create_buffer<float3>(PROBE_COUNT);
    cellClaims = device->create_buffer<uint32_t>(PROBE_COUNT);
    slotChunks = device->create_buffer<uint32_t>(PROBE_COUNT + 2u);
    probeParameters = device->create_buffer<float>(size_t{PROBE_COUNT} * PROBE_PARAMETER_COUNT);
    optimizer = std::make_unique<AdamOptimizer>(probeParameters, device, false);
    AllocatePixelBuffers(device, renderResolution);
    // The active list is read before the first allocation of a sample could
    // fill it only if a caller samples without compiling; start it empty.
    for (size_t i = 0; i < activeProbes.size(); ++i) activeProbes.write(i, 0u);
    if (dlssActive) {
        dlssColor = device->create_image<float>(PixelStorage::FLOAT4, renderResolution, 1u);
        dlssDepth = device->create_image<float>(PixelStorage::FLOAT4, renderResolution, 1u);
        dlssMotionVectors = device->create_image<float>(PixelStorage::FLOAT4, renderResolution, 1u);
        dlssOutput = device->create_image<float>(PixelStorage::FLOAT4, outputResolution, 1u);
        resampleScratch = device->create_image<float>(PixelStorage::FLOAT4, renderResolution, 1u);
    } else {
        DropDLSS(device);
    }
}

void AurenIntegrator::AllocatePixelBuffers(Device *device, uint2 size) {
    const size_t pixels = size_t{size.x} * size.y;
    pixelClosures = device->create_buffer<PixelClosure>(pixels);
    primaryHits = device->create_buffer<CommittedHit>(pixels);
    primaryRays = device->create_buffer<Ray>(pixels);
    secondaryHits = device->create_buffer<CommittedHit>(pixels);
    secondaryRays = device->create_buffer<Ray>(pixels);
    secondaryRadiance = device->create_buffer<float4>(pixels);
    filterScratch = device->create_buffer<float4>(pixels);
    filteredRadiance = device->create_buffer<float4>(pixels);
    trainingLoss = device->create_buffer<float>(pixels);
    // Room for the paths of a step with the most probes there can be (a
    // pixel claims one cell at the most).
    const auto probes = static_cast<uint32_t>(std::min<size_t>(PROBE_COUNT, pixels));
    const size_t paths = pixels * TrainingPathsPerPixel(probes, static_cast<uint32_t>(pixels));
    const size_t chunks = TrainingChunkCapacity(paths, probes);
    trainingPaths = device->create_buffer<TrainingPath>(paths);
    trainingOrder = device->create_buffer<uint32_t>(paths);
    trainingChunks = device->create_buffer<uint32_t>(3u * chunks);
    chunkGradients = device->create_buffer<float>(chunks * PROBE_PARAMETER_COUNT);
    cameraChains = device->create_buffer<CameraChain>(pixels);
    cameraCoefficients = device->create_buffer<float>(pixels);
}

void AurenIntegrator::DropDLSS(Device *device) {
    if (dlssActive) {
        // Rendering at the display size again: the per-pixel records follow.
        renderResolution = outputResolution;
        AllocatePixelBuffers(device, renderResolution);
    }
    dlssActive = false;
    dlssColor = {};
    dlssDepth = {};
    dlssMotionVectors = {};
    dlssOutput = {};
    resampleScratch = {};
    beautyView = depthView = depthDisplayView = {};
    resampledAOVs.clear();
}

bool AurenIntegrator::TakeDLSSViews(const DeviceResource *resource) {
    const size_t renderPixels = size_t{renderResolution.x} * renderResolution.y;
    const size_t displayPixels = size_t{outputResolution.x} * outputResolution.y;
    const auto window = [&](const char *name, size_t count, BufferView<float4> &view) {
        if (resource == nullptr || !resource->film.aovBuffer) return false;
        const auto it = resource->film.aovs.find(name);
        if (it == resource->film.aovs.end() || it->second.offset + count > resource->film.aovBuffer->size())
            return false;
        view = BufferView<float4>{resource->film.aovBuffer->data() + it->second.offset, count};
        return true;
    };
    for (const char *name : {"beauty", "depth"})
        if (BufferView<float4> unused; !window(name, displayPixels, unused)) {
            logger::warning("GI caching: DLSS needs a \"{}\" AOV and there is none, so DLSS is off and the "
                            "integrator renders at the requested size {} x {}",
                            name, outputResolution.x, outputResolution.y);
            return false;
        }
    window("beauty", displayPixels, beautyView);
    window("depth", renderPixels, depthView);
    window("depth", displayPixels, depthDisplayView);
    resampledAOVs.clear();
    for (const char *name : {"albedo", "diffuse indirect", "specular indirect", "background"}) {
        ResampledAOV aov;
        if (window(name, renderPixels, aov.render) && window(name, displayPixels, aov.display))
            resampledAOVs.push_back(aov);
    }
    return true;
}

void AurenIntegrator::CompileShaders(Device &device, const DeviceResource *resource, const IntegratorOptions &options) {
    // The kernels point at the components about to be replaced: should a
    // step below throw, the integrator reports itself not compiled.
    compiled = false;
    // With a seed the sub-pixel jitter starts over from it at every
    // compilation, so that the render repeats; without one it goes on from
    // the clock's start.
    if (options.seed) jitterGenerator.seed(*options.seed);
    {
        // The factories upload on a stream of their own, released on return.
        Stream stream = device.create_stream();
        lcgSampler = Sampler::GetSampler(SAMPLER_TYPE_LCG, 0u, &device, &stream);
        pmjSampler = Sampler::GetSampler(SAMPLER_TYPE_PMJ02, 0u, &device, &stream);
        lightSampler =
            LightSampler::GetSampler(&device, resource, kAdaptiveLightSampler, LightSamplerSettings::From(options));
        rayTracer = RayTracer::CreateTracer(&device, RAY_TRACER_LINEAR);
        materialHandler = MaterialHandler::Create(device, stream, resource);
        visibilityTester = VisibilityTester::CreateVisibilityTester(options, resource);
        subsurfaceWalker = SubsurfaceWalker::CreateSubsurfaceWalker(
            options.guidedSubsurfaceWalker ? SUBSURFACE_WALKER_GUIDED : SUBSURFACE_WALKER_UNIFORM, device);
        volumeHandler = VolumeHandler::CreateVolumeHandler(resource);
        // Volume lights emit what their volume's material emits.
        if (lightSampler) lightSampler->SetVolumeLightEmission(volumeHandler ? &volumeHandler->Materials() : nullptr);
    }
    // A fresh optimiser: its step count restarts with the probes, which the
    // first sample initialises again (Adam's bias correction counts from the
    // moments' last reset; an old count made the first steps three times too
    // long).
    if (probeParameters) optimizer = std::make_unique<AdamOptimizer>(probeParameters, &device, false);
    boundResource = resource;
    if (dlssActive && !TakeDLSSViews(resource)) DropDLSS(&device);
    if (dlssActive) outputResampleShader = BuildOutputResampleShader(device);
    // The camera rays are the scene's camera model's, made at the render
    // size, with the pixel filter its learning models sample from.
    cameraModel = CameraModel::GetCameraModel(&device, renderResolution, resource,
                                              CameraModel::ChosenCameraType(options.cameraType),
                                              options.targetRatio, options.filterType, options.filterSize,
                                              LightSamplerSettings::From(options));
    cameraPaths.assign(size_t{renderResolution.x} * renderResolution.y * cameraModel->PathStateBytes(),
                       std::byte{0});

    auto ctx = std::make_shared<AurenStageContext>(resource, renderResolution.x, renderResolution.y);
    ctx->lightingAvailable = lightSampler && lightSampler->LightingAvailable();
    ctx->shadowBias = options.shadowBias;
    ctx->depthLimit = static_cast<uint32_t>(std::max(0, options.depth));
    ctx->dielectricChainLimit = AuxiliaryBounceLimit(ctx->depthLimit);
    ctx->glossyFilter = options.glossyFilter;
    ctx->motionBlur = options.motionBlur;
    ctx->sampleSeed = options.seed.value_or(0u);
    ctx->pixelFilter = IntegratorImpl::ImportanceSampleFilter(options.filterType, options.filterSize);
    ctx->lightSampler = lightSampler.get();
    ctx->lcgSampler = lcgSampler.get();
    ctx->pmjSampler = pmjSampler.get();
    ctx->rayTracer = rayTracer.get();
    ctx->materials = materialHandler.get();
    ctx->visibility = visibilityTester.get();
    ctx->optimizer = optimizer.get();
    ctx->cameraModel = cameraModel.get();
    ctx->volumes = volumeHandler.get();
    ctx->walker = subsurfaceWalker.get();
    ctx->pixelClosures = pixelClosures.data();
    ctx->primaryHits = primaryHits.data();
    ctx->primaryRays = primaryRays.data();
    ctx->secondaryRays = secondaryRays.data();
    ctx->secondaryHits = secondaryHits.data();
    ctx->probeParameters = probeParameters.data();
    ctx->cellClaims = cellClaims.data();
    ctx->probePositions = probePositions.data();
    ctx->secondaryRadiance = secondaryRadiance.data();
    ctx->filteredRadiance = filteredRadiance.data();
    ctx->filterScratch = filterScratch.data();
    ctx->activeProbes = activeProbes.data();
    ctx->trainingPaths = trainingPaths.data();
    ctx->trainingOrder = trainingOrder.data();
    ctx->slotChunks = slotChunks.data();
    ctx->trainingChunks = trainingChunks.data();
    ctx->chunkGradients = chunkGradients.data();
    ctx->trainingLoss = trainingLoss.data();
    ctx->cameraChains = cameraChains.data();
    ctx->cameraCoefficients = cameraCoefficients.data();
    ctx->cameraPaths = cameraPaths.empty() ? nullptr : cameraPaths.data();
    ctx->cameraPathBytes = cameraModel->PathStateBytes();
    ctx->coefficientInBeauty = dlssActive;
    context = ctx;

    if (resource != nullptr) {
        // The film has the requested size (the display size under DLSS).
        ResetKernel reset = BuildResetKernel(device, &resource->film, dlssActive ? outputResolution : renderResolution);
        resetShader = std::move(reset.shader);
        resetDispatchSize = reset.dispatchSize;
    } else {
        resetShader = {};
        resetDispatchSize = 0;
    }
    CompilePrimaryHit(&device, resource, options);
    CompileDirectLighting(&device, resource, options);
    CompileProbeInitialization(&device, resource, options);
    CompileProbeTraining(&device, resource, options);
    CompileGIShading(&device, resource, options);
    CompileSecondaryFilter(&device, resource, options);
    compiled = true;
    frameCount = 0;
}

void AurenIntegrator::Reset(Stream &stream, const DeviceResource *) {
    if (!resetShader || resetDispatchSize == 0) return;
    if (resetDispatchSize > std::numeric_limits<uint32_t>::max()) {
        logger::error("GI caching: cannot clear {} AOV elements in one dispatch", resetDispatchSize);
        return;
    }
    stream << resetShader().dispatch(static_cast<uint32_t>(resetDispatchSize));
    stream.synchronize();
}

void AurenIntegrator::Sample(uint32_t firstSample, const KernelCamera *camera, Device &, Stream &stream,
                             uint32_t count, uint32_t, PostProcessor *) {
    if (!compiled || context == nullptr) return;
    const uint2 size = renderResolution;
    const size_t pixels = size_t{size.x} * size.y;
    if (pixels == 0 || primaryHits.size() != pixels) return;
    float *weights = boundResource != nullptr && boundResource->film.pixelWeights
                         ? boundResource->film.pixelWeights->data()
                         : nullptr;
    // With DLSS the AOVs are written at the display size.
    const size_t displayPixels = dlssActive ? size_t{outputResolution.x} * outputResolution.y : pixels;
    const size_t weightCount =
        weights != nullptr ? std::min(displayPixels, boundResource->film.pixelWeights->size()) : 0;
    const float *coefficients = cameraCoefficients.data();
    for (uint32_t s = 0; s < count; ++s) {
        const uint32_t f = firstSample + s;
        CommandList list;
        const uint32_t r1 = jitterGenerator();
        const uint32_t r2 = jitterGenerator();
        jitter.y = (static_cast<float>(r1 % 4096u) * 0x1p-12f - 0.5f) * 0.5f;
        jitter.x = (static_cast<float>(r2 % 4096u) * 0x1p-12f - 0.5f) * 0.5f;
        list << primaryHitShader(f, *camera, jitter).dispatch(size);
        if (frameCount == 0u) InitializeProbes(list);
        AllocateProbes(list);
        list << optimizer->ZeroGrad();
        list << probeTrainingShader(f).dispatch(size);
        GatherTrainingGradients(list);
        list << optimizer->Step(LearningRate(frameCount));
        ++frameCount;
        list << directLightingShader(f).dispatch(size);
        list << secondaryFilterPass1Shader(size).dispatch(SecondaryFilterDispatchSize(size, true));
        list << secondaryFilterPass2Shader(size).dispatch(SecondaryFilterDispatchSize(size, false));
        // The f-th sample since the last Reset is the (f + 1)-th of the
        // average, taken with a cache of frameCount steps.
        const float weight = AccumulationWeight(f + 1u, frameCount);
        list << giShadingShader(f, *camera, weight).dispatch(size);
        // Each pixel's weight gathers its samples' camera coefficients,
        // weighted as their AOV values are (under DLSS, where each sample
        // replaces the AOVs, 1 per display pixel, the coefficient being in
        // the beauty already).
        const bool perPixel = !dlssActive;
        list << Command{[weights, weightCount, coefficients, perPixel, weight] {
                            if (!perPixel) std::fill(weights, weights + weightCount, 1.0f);
                            else
                                for (size_t i = 0; i < weightCount; ++i) weights[i] += weight * coefficients[i];
                        },
                        "pixel weights"};
        // Whatever the light sampler enqueues reaches the stream ahead of
        // this sample's list; the camera model's learning pass follows it.
        if (lightSampler) lightSampler->PostSampling(f, &stream);
        cameraModel->PreSampling(f, &stream, camera);
        if (subsurfaceWalker) subsurfaceWalker->PreSampling(f, &stream);
        stream << list.commit();
        if (subsurfaceWalker) subsurfaceWalker->PostSampling(f, &stream);
        cameraModel->PostSampling(f, &stream, camera);
        if (dlssActive) EnqueueDLSS(stream);
    }
}

void AurenIntegrator::EnqueueDLSS(Stream &stream) {
    const SharedKernels &kernels = *SharedKernels::Manager();
    CommandList list;
    list << kernels.FillImage(dlssColor, beautyView);
    list << kernels.FillImage(dlssDepth, depthView);
    list << kernels.ClearImage(dlssMotionVectors);
    list << streamline->StreamCommand(
        streamline->SuperSampling(jitter, dlssColor, dlssOutput, dlssMotionVectors, dlssDepth));
    list << kernels.CopyImageToBuffer(dlssOutput, beautyView);
    const TextureSampler bilinear = TextureSampler::linear_point_edge();
    list << outputResampleShader(Tex2D{dlssDepth, bilinear}, depthDisplayView).dispatch(outputResolution);
    // One scratch image serves the others in turn: the list runs in order.
    for (const ResampledAOV &aov : resampledAOVs) {
        list << kernels.FillImage(resampleScratch, aov.render);
        list << outputResampleShader(Tex2D{resampleScratch, bilinear}, aov.display).dispatch(outputResolution);
    }
    stream << list.commit();
}

} // namespace orvane
