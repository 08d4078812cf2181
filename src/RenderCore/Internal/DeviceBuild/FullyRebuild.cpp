// RenderCore::FullyRebuild: the device build of whatever the scene's
// modification bits ask for, in the order materials, geometry, textures,
// lights (also after a texture build), on the calling thread with the scene
// lock set.
#include "RenderCore/RenderCore.h"

#include "Internal/Records/DeviceResource.h"
#include "Internal/SettingReads.h"
#include "RenderCore/Internal/DeviceBuild/CurveUpload.h"
#include "RenderCore/Internal/DeviceBuild/DeviceSceneRebuild.h"
#include "RenderCore/Internal/DeviceBuild/MeshUpload.h"
#include "RenderCore/Internal/DeviceBuild/PointUpload.h"
#include "RenderCore/Internal/DeviceBuild/IncrementalMeshUpdate.h"
#include "RenderCore/Internal/DeviceBuild/LightingBuild.h"
#include "RenderCore/Internal/DeviceBuild/MaterialBuild.h"
#include "RenderCore/Internal/DeviceBuild/ResourceImportance.h"
#include "RenderCore/Internal/DeviceBuild/SplatUpload.h"
#include "RenderCore/Internal/DeviceBuild/TextureBuild.h"
#include "RenderCore/Internal/DeviceBuild/VolumeUpload.h"
#include "Scene/GaussianSplatLightMixture.h"
#include "Scene/LightImportanceMap.h"
#include "Scene/SDFLightVolume.h"
#include "Scene/Scene.h"
#include "Scene/VolumeLightMixture.h"

#include <orvane/compute/Device.h>

namespace orvane {

namespace {

// Releases the scene lock however the rebuild ends.
class RebuildLock {
public:
    // Sets the lock whatever its earlier state and clears it at the end. The geometry rebuild
    // inside finds it set and therefore does not release it early.
    explicit RebuildLock(Scene &scene) : scene(scene) { scene.SetLock(true); }
    ~RebuildLock() { scene.SetLock(false); }
    RebuildLock(const RebuildLock &) = delete;
    RebuildLock &operator=(const RebuildLock &) = delete;

private:
    Scene &scene;
};

} // namespace

// Geometry entries come first, then textures, with no removal of duplicates. Each list keeps its
// content until its own step runs again, so a rebuild for lights alone leaves the answer
// unchanged.
std::vector<std::string> RenderCore::MissingAssets() const {
    std::vector<std::string> missing = missingGeometry;
    missing.insert(missing.end(), missingTextures.begin(), missingTextures.end());
    return missing;
}

BuildResult RenderCore::FullyRebuild() {
    RebuildLock lock{*scene};
    scene->FinishLoading();
    // Samples gathered before the rebuild show the earlier scene and must not be averaged with new
    // ones.
    accumulatedSamples = 0;

    // A reference to an object that outlives this call: it is reset here, filled by the steps
    // below and copied to the caller on return.
    BuildResult &result = ThreadBuildResult();
    ResetBuildBudget(result, GetDeviceFreeMemory(*device));

    // Done before the geometry options read motionBlur below. The setting itself is changed, so it
    // stays off after this rebuild and the warning is not repeated unless it is switched on again.
    if (device->backend_name() == "dx" && settings->motionBlur()) {
        settings->setBool("motionBlur", false);
        LogWarning("Motion blur is not supported on DX backend, disabling.");
    }

    // Both calls can add or remove scene objects and so raise modification bits; they come before
    // the bits are read so that this rebuild already builds their results.
    UpdateFogVolume(*scene, settings->fog, settings->fogDensity, settings->fogPhase);
    AddSplatProxyLights(*scene);

    // resourceLOD is handed to the texture build further down, so it has to be computed first.
    ComputeResourceImportance(*scene, CurrentKernelCamera(), settings->resourceOptimization, resourceLOD);

    // Bits raised from here on (an edit while the rebuild runs) outlive it.
    const uint64_t consumed = scene->ModifySequence();
    // Read after the sequence number: an edit falling between the two reads shows up in flags but
    // keeps its bit, so it is at worst built twice and not lost.
    const uint32_t flags = scene->GetModifyFlag();
    if (flags & Scene::MODIFY_MATERIAL) {
        // Refreshed in the member, not in a local, because the builders are given its address.
        shaderSettings = ShaderSettingsOf(*settings);
        MaterialBuildOutput output;
        BuildMaterials(*scene, *deviceResource, &shaderSettings, integrator.get(), output);
        usedBSDFTypes = std::move(output.usedBSDFTypes);
        needsPreparation = true;
    }
    if (flags & Scene::MODIFY_GEOMETRY) {
        GeometryUploaders uploaders;
        uploaders.cubicCurves = RebuildCubicCurves;
        uploaders.linearCurves = RebuildLinearCurves;
        uploaders.points = RebuildPoints;
        uploaders.gaussianSplats = RebuildGaussianSplats;
        uploaders.volumes = RebuildVolumes;
        GeometryBuildOptions options;
        options.motionBlur = settings->motionBlur();
        options.linearCurve = SettingBool(*settings, "linearCurve", false);
        options.shaderSettings = ShaderSettingsOf(*settings);
        GeometryBuildTarget target{*scene, *deviceResource, deviceResource->geometry.meshData, *device, *stream, result,
                                   options};
        // failedAssets collects the failures of all steps, so the size before a step marks where
        // its own begin: 2 entries before and 5 after mean that the last 3 are from geometry.
        const size_t failedBefore = result.failedAssets.size();
        // An update in place moves what is there and leaves out what was.
        if (ApplyGeometryChanges(target, uploaders)) {
            needsPreparation = true;
            // assign replaces the earlier list, so an asset that loads this time is no longer
            // reported as missing.
            missingGeometry.assign(result.failedAssets.begin() + static_cast<ptrdiff_t>(failedBefore),
                                   result.failedAssets.end());
        }
    }
    if (flags & Scene::MODIFY_TEXTURE) {
        const size_t failedBefore = result.failedAssets.size();
        BuildTextures(*scene, *deviceResource, *device, *stream, &result, resourceLOD);
        missingTextures.assign(result.failedAssets.begin() + static_cast<ptrdiff_t>(failedBefore),
                               result.failedAssets.end());
        needsPreparation = true;
    }
    // After a texture build too: it drops the lights' importance maps, which
    // lights whose textures changed need made again.
    if (flags & (Scene::MODIFY_LIGHT | Scene::MODIFY_TEXTURE)) {
        // Read again because the material step, which also refreshes it, is skipped when only
        // lights or textures changed.
        shaderSettings = ShaderSettingsOf(*settings);
        LightPdfBuilders builders;
        builders.forLight = GeneratePDFForLight;
        builders.forSDFLight = GeneratePDFForSDFLight;
        builders.forVolumeLight = GeneratePDFForVolumeLight;
        builders.forGSLight = GeneratePDFForGSLight;
        BuildLighting(*scene, *deviceResource, *settings, &shaderSettings, *device, *stream, builders);
        needsPreparation = true;
    }
    // Reset even when no bit was set, so a failed preparation of an earlier build does not carry
    // over to this one.
    preparationFailed = false;
    // Passing the sequence number limits the clearing to the edits this rebuild has seen.
    scene->ClearModifyFlags(consumed);
    return result;
}

} // namespace orvane
