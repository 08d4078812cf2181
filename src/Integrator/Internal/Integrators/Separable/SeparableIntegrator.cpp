#include "Integrator/Internal/Integrators/Separable/SeparableIntegrator.h"

#include "Integrator/Internal/CameraModel/CameraModel.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/H2DPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/SeparableKernel.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceWalker.h"
#include "Integrator/Internal/SurfaceEvaluator/SurfaceEvaluator.h"
#include "Internal/InKernelProfiler.h"
#include "Scene/Camera.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <mutex>

namespace orvane {

using namespace compute;

namespace {

std::mutex mapperFactoryMutex;
SeparableIntegrator::PhotonMapperFactory mapperFactoryOverride;

std::unique_ptr<PhotonMapper> MakePhotonMapper(Device &device) {
    SeparableIntegrator::PhotonMapperFactory factory;
    {
        std::lock_guard lock{mapperFactoryMutex};
        factory = mapperFactoryOverride;
    }
    if (factory)
        if (std::unique_ptr<PhotonMapper> mapper = factory(device)) return mapper;
    return std::make_unique<H2DPhotonMapper>(device);
}

} // namespace

void SeparableIntegrator::OverridePhotonMapperFactory(PhotonMapperFactory factory) {
    std::lock_guard lock{mapperFactoryMutex};
    mapperFactoryOverride = std::move(factory);
}

SeparableIntegrator::SeparableIntegrator(Device *device)
    : IntegratorImpl{device}, photonMapper{MakePhotonMapper(*device)} {}

SeparableIntegrator::~SeparableIntegrator() {
    // The camera pass reads the mapper: it goes first.
    cameraPass.reset();
    photonMapper.reset();
}

SurfaceEvaluatorType SeparableIntegrator::SupportedEvaluator(SurfaceEvaluatorType) const {
    return SURFACE_EVALUATOR_UNIFORM;
}

void SeparableIntegrator::CompileShaders(Device &device, const DeviceResource *resource,
                                         const IntegratorOptions &options) {
    compiled = false;
    cameraPass.reset();
    aovShader.reset();
    CreateComponents(options, &device, resource);
    CompileResetKernel(&device, resource);
    CompileNormalizationKernels(&device, resource);
    // The camera pass does not regularise rough paths: the photons carry the
    // caustics that regularisation would blur.
    IntegratorOptions working = options;
    working.glossyFilter = 0.0f;
    // Photons are traced at one instant: the camera pass renders that
    // instant too, and the lobe-limited weights have no photon counterpart.
    working.motionBlur = false;
    working.arnoldStyle = false;
    photonCountWord.store(0u);
    photonMapper->Compile(device, resource, options, PhotonMapperComponents{lightSampler.get(), materialHandler.get()},
                          resolution);
    CompilePrimary(&device, resource, working);
    CompileAOVKernel(&device, resource, working);
    // No convergence mask and no variance pass: every pixel takes every pass.
    useAdaptiveSampling = false;
    compiled = true;
    ChooseSeedPair(options);
}

void SeparableIntegrator::CompilePrimary(Device *device, const DeviceResource *resource,
                                         const IntegratorOptions &options) {
    photonRange = static_cast<uint32_t>(std::max(0, options.photonRange));
    cameraPass = CreateSeparableKernel(*this, *photonMapper, *device, resource, options);
}

void SeparableIntegrator::VisualizeDensity(const AOVAccessor &aovs, const AOVAccessor::Slot &debug, uint32_t pixel,
                                           float density) {
    aovs.OverwriteValue(debug, pixel, DensityHeatColour(density), 1.0f);
}

void SeparableIntegrator::Sample(uint32_t firstSample, const KernelCamera *camera, Device &, Stream &stream,
                                 uint32_t count, uint32_t targetSamples, PostProcessor *) {
    if (count == 0u || camera == nullptr) return;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t f = firstSample + i;
        const uint4 frame{f, seedPair.x, seedPair.y, targetSamples};
        if (aovShader) stream << (*aovShader)(frame, *camera).dispatch(resolution);
        if ((f & 1u) != 0u) {
            photonMapper->BuildTree(stream);
        } else {
            photonCountWord.store(0u);
            stream << photonMapper->PhotonCountBuffer().copy_from(&photonCountWord);
            photonMapper->EmitPhotons(stream, f, *camera);
        }
        if (cameraModel) cameraModel->PreSampling(f, &stream, camera);
        if (surfaceEvaluator) surfaceEvaluator->PreSampling(stream);
        if (subsurfaceWalker) subsurfaceWalker->PreSampling(f, &stream);
        if (cameraPass) cameraPass->Run(stream, frame, *camera, photonRange);
        if (surfaceEvaluator) surfaceEvaluator->PostSampling(f, stream);
        if (subsurfaceWalker) subsurfaceWalker->PostSampling(f, &stream);
        // The images stay accumulated sums; a mapper's own normalisation
        // must leave them so too.
        if (photonMapper->UsesCustomNormalization()) photonMapper->ExecuteCustomNormalization(stream);
        if (lightSampler) lightSampler->PostSampling(f, &stream);
        if (cameraModel) cameraModel->PostSampling(f, &stream, camera);
        photonMapper->PostRender(stream);
    }
    stream.synchronize();
}

} // namespace orvane
