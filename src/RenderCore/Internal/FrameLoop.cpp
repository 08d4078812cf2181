// RenderCore's readiness test, preparation and sampling step.
#include "RenderCore/RenderCore.h"

#include "Integrator/IntegratorOptions.h"
#include "Integrator/Internal/LightSampler/LightCameraVisibility.h"
#include "Internal/AOVNames.h"
#include "Internal/Logger.h"
#include "Internal/Utility/MurmurHash3.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/SettingReads.h"
#include "RenderCore/Internal/GraphSums.h"
#include "RenderCore/Internal/PostProcess/PostProcessStack.h"
#include "RenderCore/Internal/PreparationSlot.h"
#include "RenderCore/PostProcessor.h"
#include "Scene/Scene.h"
#include "Scene/ShaderGraph/ParameterBlock.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <string>
#include <unordered_set>

namespace orvane {

namespace {

// Holds the scene lock for a scope, also when the scope is left by an
// exception, so that hosts never wait for a lock nobody will release.
class SceneLockGuard {
public:
    explicit SceneLockGuard(Scene &scene) : scene(scene) { scene.SetLock(true); }
    ~SceneLockGuard() { scene.SetLock(false); }
    SceneLockGuard(const SceneLockGuard &) = delete;
    SceneLockGuard &operator=(const SceneLockGuard &) = delete;

private:
    Scene &scene;
};

} // namespace

bool RenderCore::IsSamplingReady(bool synchronous) {
    // While a preparation runs nothing is recorded: a settings change made
    // meanwhile must still differ from the stored hashes afterwards, so that
    // the next call prepares again.
    if (busy) return false;
    if (!integrator) return false; // CreateIntegrator logged why
    const uint32_t recordHash = settings->RecordHash();
    if (recordHash != settingsHash) {
        settingsHash = recordHash;
        needsPreparation = true;
        preparationFailed = false;
    }
    const uint32_t documentHash = settings->hash();
    if (documentHash != configurationHash) {
        configurationHash = documentHash;
        needsPreparation = true;
        preparationFailed = false;
    }
    const bool editing = scene->IsEditing();
    const bool graphAsks = progressiveProcessor && progressiveProcessor->NeedRecompile();
    if (editing || graphAsks) preparationFailed = false;
    if (!needsPreparation && integrator->Compiled() && !editing && !graphAsks) {
        PreparationSlot::Instance().Join();
        return true;
    }
    // After a failed preparation nothing is retried until something changes.
    if (preparationFailed) return false;
    StartPreparation(synchronous);
    return false;
}

void RenderCore::StartPreparation(bool synchronous) {
    PreparationSlot::Instance().Join();
    busy = true;
    try {
        Resize(width, height);
        postProcessStack->Initialize(GetDeviceIdx(), *device, deviceResource.get(), width, height,
                                     settings->postProcess);
        // The preparation reads this copy alone: the host keeps a mutable
        // reference to the settings and may change them on any thread while
        // the preparation thread compiles. The copy takes each document's
        // lock; the stored hashes are those of what is prepared, so that a
        // change made from here on prepares again.
        *preparedSettings = *settings;
        settingsHash = preparedSettings->RecordHash();
        configurationHash = preparedSettings->hash();
        if (synchronous) RunPreparation();
        else PreparationSlot::Instance().Start(this, [this] { RunPreparation(); });
    } catch (const std::exception &e) {
        logger::error("preparing the render failed: {}", e.what());
        preparationFailed = true;
        busy = false;
    }
}

void RenderCore::RunPreparation() noexcept {
    try {
        PrepareSampling();
    } catch (const std::exception &e) {
        logger::error("preparing the render failed: {}", e.what());
        needsPreparation = true;
        preparationFailed = true;
    } catch (...) {
        logger::error("preparing the render failed with an unknown exception");
        needsPreparation = true;
        preparationFailed = true;
    }
    busy = false;
}

void RenderCore::PrepareSampling() {
    SceneLockGuard lock{*scene};
    const bool graphAsks = progressiveProcessor && progressiveProcessor->NeedRecompile();
    if (integrator->Compiled() && !needsPreparation && !graphAsks) return;
    shaderSettings = ShaderSettingsOf(*preparedSettings);
    ShaderNode::SetGlobalSettings(&shaderSettings);
    ShaderNode::ParametersOf(deviceResource.get()).Reset();
    accumulatedSamples = 0;
    // The integrator reads the settings through this record alone, taken here
    // once for the whole compilation from the snapshot of the start.
    const IntegratorOptions options = IntegratorOptions::From(*preparedSettings);
    // What camera rays see of the lights is part of the light tables that the
    // compilation builds.
    deviceResource->lighting.domeLightVisible = options.domeLightVisible;
    integrator->CompileShaders(*device, deviceResource.get(), options);
    // The graph's nodes build kernels too (the fog's light sampler may take
    // parameter slots), so the block goes up after them.
    if (progressiveProcessor) progressiveProcessor->Initialize(*device, deviceResource.get(), width, height);
    if (!ShaderNode::ParametersOf(deviceResource.get()).Upload(deviceResource->shading.parameterBlock->view(), *stream)) {
        // Logged by the upload; the kernels cannot run without their parameters.
        needsPreparation = true;
        preparationFailed = true;
        return;
    }
    needsPreparation = false;
}

bool RenderCore::HoldsDeviceGeometry() const {
    const auto &accels = deviceResource->geometry.accels;
    return std::any_of(accels.begin(), accels.end(), [](const auto &accel) { return accel && accel->size() > 0u; });
}

bool RenderCore::CameraSeesALight() const {
    return orvane::CameraSeesALight(deviceResource->lighting.lights, SettingBool(*settings, "domeLightVisible", true));
}

bool RenderCore::Sample(uint32_t count, uint32_t targetSamples) {
    if (width == 0u || height == 0u) {
        logger::error("RenderCore::Sample: no render size yet; call Resize before Sample");
        return false;
    }
    // A scene without geometry is prepared and sampled as any other, its
    // camera rays meeting nothing but the lights they see; one in which they
    // see nothing at all has no picture, and is not prepared.
    if (!HoldsDeviceGeometry() && !CameraSeesALight()) return false;
    if (!IsSamplingReady(false)) return false;
    KernelCamera kernelCamera = CurrentKernelCamera();
    postProcessStack->SetCamera(&kernelCamera);
    const uint32_t hash = MurmurHash3_x86_32(&kernelCamera, sizeof(KernelCamera), 0u);
    if (hash != cameraHash) {
        accumulatedSamples = 0;
        cameraHash = hash;
    }
    if (accumulatedSamples == 0u) {
        graphSums->Drop(); // the integrator starts from zero
        integrator->Reset(*stream, deviceResource.get());
    }
    if (count == 0u) return true;
    // The integrator adds to its own sums, not to the graph's result.
    graphSums->PutBack(deviceResource->film, *stream);
    integrator->Sample(accumulatedSamples, &kernelCamera, *device, *stream, count, targetSamples,
                       progressiveProcessor);
    if (progressiveProcessor && progressiveProcessor->RootNode()) {
        // The nodes work on means: thresholds, depths and guides mean the
        // same at every sample count.
        std::unordered_set<std::string> runs;
        progressiveProcessor->GetRequiredAOVs(runs);
        std::unordered_set<std::string> names{"beauty"};
        for (const std::string &name : runs) names.insert(AOVName(name));
        graphSums->SaveAndNormalize(deviceResource->film, names, *stream);
        progressiveProcessor->Execute(&kernelCamera, stream.get(), accumulatedSamples, count);
        graphSums->Finish(deviceResource->film, *stream);
    }
    stream->synchronize();
    accumulatedSamples += count;
    return true;
}

void RenderCore::SetProgressiveProcessor(PostProcessor *processor) {
    // The accumulation buffers hold the old graph's result; its successor
    // starts from the samples.
    graphSums->PutBack(deviceResource->film, *stream);
    stream->synchronize();
    progressiveProcessor = processor;
}

} // namespace orvane
