/*
 * Turns the scene's geometry into device records, either by moving instances in place or by
 * emptying the accels and running one upload per geometry kind. The fog and splat-light steps work
 * on the scene alone, adding or removing objects, so a caller runs them before it reads the
 * modification bits. ApplyGeometryChanges chooses the path. On the full path the steps share
 * target.resource: each one finds the instances that earlier steps placed, which is why the upload
 * order and the moment the points base is taken matter.
 */
#include "RenderCore/Internal/DeviceBuild/DeviceSceneRebuild.h"

#include "Internal/Logger.h"
#include "RenderCore/Internal/DeviceBuild/IncrementalMeshUpdate.h"
#include "Scene/GaussianSplatting.h"
#include "Scene/ShaderGraph/GraphVolumeMaterial.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/VolumeBound.h"

#include <memory>
#include <set>
#include <string>

namespace orvane {

namespace {

constexpr float kFogExtent = 1e10f;

// Sets the scene lock for a direct call and releases only what it set.
class GeometryLock {
public:
    // owned remembers whether the lock was free on entry. Inside a full rebuild the lock is
    // already set, so owned is false and the destructor leaves the release to the outer holder.
    explicit GeometryLock(Scene &scene) : scene{scene}, owned{!scene.SceneLocked()} {
        if (owned) scene.SetLock(true);
    }
    ~GeometryLock() {
        if (owned) scene.SetLock(false);
    }
    GeometryLock(const GeometryLock &) = delete;
    GeometryLock &operator=(const GeometryLock &) = delete;

private:
    Scene &scene;
    bool owned;
};

void ReportMissingUpload(const char *what) {
    logger::warning("The scene holds {} but this build has no upload for them; they are not rendered.", what);
}

// Whether a light name is kSplatLightPrefix followed by decimal digits only.
bool IsSplatLightName(const std::string &name) {
    // "gsLight_12" passes, "gsLight_" fails the length test and "gsLight_1a" fails at the "a", so
    // a splat light with a name of another form survives the sweep in AddSplatProxyLights.
    const std::string prefix{kSplatLightPrefix};
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    return name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

} // namespace

void UpdateFogVolume(Scene &scene, bool fogOn, float density, float phase) {
    if (!fogOn) {
        // Every rebuild without fog lands here: only a bound that is there is
        // removed, so a scene that never had fog logs nothing.
        if (scene.GetVolumeBound(kFogBoundId)) scene.RemoveVolumeBound(kFogBoundId);
        return;
    }
    std::shared_ptr<GraphVolumeMaterial> material = GraphVolumeMaterial::Create(kFogMaterialId);
    if (GraphNode *node = material->CreateNode("standard_volume", "s").get()) {
        node->SetValue("density_scale", density, false);
        node->SetValue("phase", phase, false);
    } else {
        logger::warning("The fog volume has no shader: the node type \"standard_volume\" is not registered.");
    }
    material->SetRoot("s");
    scene.AddVolumeMaterial(std::move(material));

    // The bound refers to its material by id, not by pointer, so both must keep using the fixed
    // ids for a later call to replace or remove them.
    auto bound = std::make_shared<VolumeBound>(kFogBoundId);
    bound->materialId = kFogMaterialId;
    bound->boundScale = compute::float3{1.0f, 1.0f, 1.0f};
    TransformMatrix transform;
    transform.matrix = compute::scaling(kFogExtent);
    bound->motionTransforms.emplace(0.0f, transform);
    scene.AddVolumeBound(std::move(bound));
}

void AddSplatProxyLights(Scene &scene) {
    // Names made in this pass; the sweep at the end removes the proxy lights that are not among
    // them.
    std::set<std::string> made;
    if (scene.HasGS()) {
        std::vector<const GaussianSplatting *> sets;
        scene.GetAllGaussianSplattings(sets);
        for (size_t i = 0; i < sets.size(); ++i) {
            // The negated test skips a NaN intensity as well as zero and negative ones. The index
            // still advances, so intensities 2, 0, 1 give gsLight_0 and gsLight_2.
            if (!(sets[i]->intensity > 0.0f)) continue;
            std::shared_ptr<Light> light = Light::CreateLight(kSplatLightPrefix + std::to_string(i));
            light->type = Light::GAUSSIAN_SPLAT;
            light->sourceId = sets[i]->id;
            light->intensity = sets[i]->intensity * kSplatLightScale;
            made.insert(light->name);
            scene.AddLight(std::move(light));
        }
    }
    // The lights are copied into a list of shared pointers first, so removing one neither disturbs
    // the loop nor frees the name being passed. If set 2 has gone, gsLight_2 is missing from made
    // and is removed here.
    std::vector<std::shared_ptr<const Light>> lights;
    scene.GetAllLights(lights);
    for (const auto &light : lights)
        if (light && light->type == Light::GAUSSIAN_SPLAT && IsSplatLightName(light->name) && !made.count(light->name))
            scene.RemoveLight(light->name);
}

void RebuildGeometry(GeometryBuildTarget &target, const GeometryUploaders &uploaders) {
    Scene &scene = target.scene;
    DeviceResource &resource = target.resource;
    const GeometryLock lock{scene};

    // TotalAccelInstances must count the instances of this build only, so the accels are emptied
    // before any upload runs.
    resource.geometry.accels.clear();
    // The volume upload places every volume afresh: a scene that no longer
    // holds any (fog switched off) leaves no record for the paths to walk.
    resource.geometry.volumeAccel.reset();
    resource.geometry.volumeInstances.reset();
    resource.geometry.volumeBoxes.reset();
    resource.geometry.volumePrimitive.reset();

    std::vector<const Mesh *> volumeMeshes;
    // Becomes true when the scene holds meshes, curves, points or splats, even if the upload for
    // that kind was not given; it decides the points base of a scene without points.
    bool rebuilt = false;
    if (scene.HasMesh()) {
        RebuildMeshes(target, volumeMeshes);
        rebuilt = true;
    } else {
        // Nothing of an earlier build may stay addressable; the curve upload
        // needs the geometry bindless array all the same.
        ResetMeshTables(target);
    }

    if (scene.HasCurve()) {
        resource.geometry.linearCurveMode = target.options.linearCurve;
        const auto &upload = target.options.linearCurve ? uploaders.linearCurves : uploaders.cubicCurves;
        if (upload) upload(target);
        else ReportMissingUpload(target.options.linearCurve ? "linear curve sets" : "curve sets");
        rebuilt = true;
    }

    if (scene.HasPoints()) {
        // Taken before the upload adds the points themselves: with 5 mesh and 3 curve instances
        // the base is 8, the global id of the first point instance.
        resource.geometry.pointsInstanceBase = TotalAccelInstances(resource);
        if (uploaders.points) uploaders.points(target);
        else ReportMissingUpload("point sets");
        rebuilt = true;
    } else {
        // Without points the base has to lie above every instance id, so that no hit counts as a
        // point: 8 instances give 8 + 16 = 24.
        resource.geometry.pointsInstanceBase =
            rebuilt ? TotalAccelInstances(resource) + kPointsInstanceBaseMargin : kNoPointsInstanceBase;
    }

    if (scene.HasGS()) {
        if (uploaders.gaussianSplats) uploaders.gaussianSplats(target);
        else ReportMissingUpload("Gaussian splat sets");
        rebuilt = true;
    }

    // Meshes that turned out to be volumes are enough to run this upload, even when the scene has
    // no volume bound.
    if (scene.HasVolumeBound() || !volumeMeshes.empty()) {
        if (uploaders.volumes) uploaders.volumes(target, volumeMeshes);
        else ReportMissingUpload("volumes");
    } else if (!scene.HasPoints() && rebuilt) {
        // This matters for a scene holding only splats: rebuilt was still false when the base was
        // first chosen, so it got the value for no geometry, and it now gets the instance count
        // plus the margin.
        resource.geometry.pointsInstanceBase = TotalAccelInstances(resource) + kPointsInstanceBaseMargin;
    }
}

bool ApplyGeometryChanges(GeometryBuildTarget &target, const GeometryUploaders &uploaders) {
    // The in-place path returns false because the existing records stay in use and the caller
    // needs no new preparation.
    if (CanUpdateGeometryInPlace(target.scene, target.resource)) {
        IncrementalMeshUpdate(target.scene, target.resource, target.stream);
        return false;
    }
    RebuildGeometry(target, uploaders);
    return true;
}

} // namespace orvane
