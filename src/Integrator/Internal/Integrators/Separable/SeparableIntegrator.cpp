/*
 * Chooses and owns a photon mapper, compiles it together with the shared components and the camera
 * pass, and drives them one sample pass at a time. CompileShaders settles the mapper first, since
 * the camera pass is recorded against that very object, and then fixes the photon range that
 * Sample hands to the pass. For each pass, Sample puts the photon work, the components' hooks and
 * the camera pass on one stream in a fixed order. The factory override is shared between
 * integrators and guarded by a mutex.
 */
#include "Integrator/Internal/Integrators/Separable/SeparableIntegrator.h"

#include "Integrator/Internal/CameraModel/CameraModel.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidedMCMCPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidedPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/H2DPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/MCMCPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/OBBPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/vmfPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/SeparableKernel.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceWalker.h"
#include "Integrator/Internal/SurfaceEvaluator/SurfaceEvaluator.h"
#include "Internal/InKernelProfiler.h"
#include "Internal/Logger.h"
#include "Scene/Camera.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <mutex>

namespace orvane {

using namespace compute;

namespace {

std::mutex mapperFactoryMutex;
SeparableIntegrator::PhotonMapperFactory mapperFactoryOverride;

// The mapper a test's factory makes, or null without one.
std::unique_ptr<PhotonMapper> MakeOverriddenMapper(Device &device) {
    SeparableIntegrator::PhotonMapperFactory factory;
    {
        // The factory is copied under the lock and called after its release, so a factory that
        // itself calls OverridePhotonMapperFactory does not deadlock on this non-recursive mutex.
        std::lock_guard lock{mapperFactoryMutex};
        factory = mapperFactoryOverride;
    }
    // An empty function and a factory that returns null both give null; the constructor then falls
    // back to H2D.
    return factory ? factory(device) : nullptr;
}

std::unique_ptr<PhotonMapper> MakeNamedMapper(Device &device, const std::string &name) {
    if (name == "Guided") return std::make_unique<GuidedPhotonMapper>(device);
    if (name == "GuidedMCMC") return GuidedMCMCPhotonMapper::Create(device);
    if (name == "MCMC") return std::make_unique<MCMCPhotonMapper>(device);
    if (name == "OBB") return std::make_unique<OBBPhotonMapper>(device);
    if (name == "VMF") return std::make_unique<vmfPhotonMapper>(device);
    // An empty name and "H2D" take the default silently. A name added to PhotonMapperNames needs
    // its own branch above, or it ends in this warning.
    if (!name.empty() && name != "H2D")
        logger::warning("unknown photon mapper \"{}\"; using the H2D photon mapper", name);
    return std::make_unique<H2DPhotonMapper>(device);
}

} // namespace

const std::vector<std::string> &SeparableIntegrator::PhotonMapperNames() {
    static const std::vector<std::string> names{"H2D", "Guided", "GuidedMCMC", "MCMC", "OBB", "VMF"};
    return names;
}

void SeparableIntegrator::OverridePhotonMapperFactory(PhotonMapperFactory factory) {
    std::lock_guard lock{mapperFactoryMutex};
    mapperFactoryOverride = std::move(factory);
}

SeparableIntegrator::SeparableIntegrator(Device *device) : IntegratorImpl{device} {
    // The override is settled here for the integrator's life. The default made below matches the
    // initial mapperName, so a first compile with default settings keeps this object.
    photonMapper = MakeOverriddenMapper(*device);
    mapperOverridden = photonMapper != nullptr;
    if (!photonMapper) photonMapper = std::make_unique<H2DPhotonMapper>(*device);
}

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
    // The flag stays false until the kernels below are recorded, so an exception on the way leaves
    // the integrator marked as not compiled. The old camera pass points at the mapper and has to
    // go before the mapper can be replaced.
    compiled = false;
    cameraPass.reset();
    aovShader.reset();
    // The settings choose the mapper, unless a test brought its own; a new
    // choice starts a fresh mapper.
    const std::string wanted = options.photonMapper.empty() ? std::string{"H2D"} : options.photonMapper;
    if (!mapperOverridden && wanted != mapperName) {
        photonMapper = MakeNamedMapper(device, wanted);
        // The name is stored as given, even an unknown one: compiling twice with "Foo" warns once
        // and keeps the H2D mapper it fell back to, while a change from "Foo" to "H2D" makes a new
        // one.
        mapperName = wanted;
    }
    CreateComponents(options, &device, resource);
    CompileResetKernel(&device, resource);
    CompileNormalizationKernels(&device, resource);
    // The camera pass does not regularise rough paths: the photons carry the
    // caustics that regularisation would blur.
    IntegratorOptions working = options;
    working.glossyFilter = 0.0f;
    // The camera pass follows the shutter as every integrator does (the
    // photons are traced at one instant: caustics of moving casters are not
    // blurred); the lobe-limited weights have no photon counterpart.
    working.arnoldStyle = false;
    // The mapper gets the unmodified options, the camera pass the working copy. This call precedes
    // CompilePrimary because the pass asks the mapper for its gather image while it is being
    // built.
    photonMapper->Compile(device, resource, options,
                          PhotonMapperComponents{lightSampler.get(), materialHandler.get(), GetVolumeHandler()},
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
    // Clamping comes before the conversion to unsigned, which would turn -1 into 4294967295.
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
        // The index is absolute, so the alternation carries over between calls: firstSample 3 with
        // count 2 builds the tree in pass 3 and emits in pass 4.
        const uint32_t f = firstSample + i;
        const uint4 frame{f, seedPair.x, seedPair.y, targetSamples};
        if (aovShader) stream << (*aovShader)(frame, *camera).dispatch(resolution);
        // The mapper's work enters the stream ahead of the camera pass, so an odd pass gathers
        // from the tree it has just built.
        if ((f & 1u) != 0u) photonMapper->BuildTree(stream);
        else photonMapper->EmitPhotons(stream, f, *camera);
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
    // One wait covers all the passes recorded above; the early return at the top skips it.
    stream.synchronize();
}

} // namespace orvane
