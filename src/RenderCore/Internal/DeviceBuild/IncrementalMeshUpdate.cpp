/*
 * Moves meshes by rewriting the matrices of their instances in the built accels, without touching
 * vertex data. CanUpdateGeometryInPlace decides whether that is enough for the whole set of
 * pending changes, and IncrementalMeshUpdate then does it. The second repeats just some of the
 * tests and skips what it can't handle, so call it after the first returned true for the same
 * scene and resource. Both find a mesh's instance through BuiltInstance, and neither clears the
 * modification masks.
 */
#include "RenderCore/Internal/DeviceBuild/IncrementalMeshUpdate.h"

#include "Internal/Records/DeviceResource.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/Stream.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvane {

namespace {

// The check compares the whole mask with this value, the update tests just this bit: a mask with a
// further flag set fails the check, yet its matrix would still be written.
constexpr uint32_t kTransformBit = Scene::GEOM_TRANSFORM;

// The accel index and the instance index inside it of a built mesh; false
// when the mesh has no instance in an existing accel.
bool BuiltInstance(const DeviceResource &resource, const std::string &id, uint32_t &accel, uint32_t &instance) {
    // One packed value holds both indices. They are written before the accel is tested, so callers
    // must ignore them when the result is false.
    const auto it = resource.geometry.meshInstanceIds.find(id);
    if (it == resource.geometry.meshInstanceIds.end()) return false;
    accel = InstanceAccelIndex(it->second.x);
    instance = InstanceLocalIndex(it->second.x);
    return accel < resource.geometry.accels.size() && resource.geometry.accels[accel];
}

} // namespace

bool CanUpdateGeometryInPlace(Scene &scene, const DeviceResource &resource) {
    const auto &modifications = scene.GeometryModifications();
    if (modifications.empty()) return true;
    std::vector<std::shared_ptr<const Light>> lights;
    scene.GetAllLights(lights);
    for (const auto &[id, mask] : modifications) {
        if (mask.Value() != kTransformBit) return false;
        const std::shared_ptr<Mesh> mesh = scene.GetMesh(id);
        if (!mesh) return false; // a curve set, points, a volume or a splat set
        if (!mesh->instanceTransforms.empty() || !mesh->instanceMotionTransforms.empty()) return false;
        // The update looks up the sample with key 0 exactly. A single sample at time 0.5 would be
        // skipped there, so it is refused here.
        if (mesh->motionTransforms.size() > 1 ||
            (mesh->motionTransforms.size() == 1 && mesh->motionTransforms.begin()->first != 0.0f))
            return false;
        // The flag describes the mesh as it is now, volumeIndices what the resource was built
        // with; either one rules out the update.
        if (mesh->treatAsVolume || resource.geometry.volumeIndices.count(id)) return false;
        for (const auto &light : lights)
            if (light && light->type == Light::MESH && light->sourceId == id) return false;
        uint32_t accel = 0, instance = 0;
        if (!BuiltInstance(resource, id, accel, instance)) return false;
    }
    return true;
}

void IncrementalMeshUpdate(Scene &scene, DeviceResource &resource, compute::Stream &stream) {
    // Copied by value, so the loop doesn't depend on the scene's own map staying unchanged.
    const std::unordered_map<std::string, Bitmask<Scene::GEOM_MODIFICATION_FLAG>> modifications =
        scene.GeometryModifications();
    for (const auto &[id, mask] : modifications) {
        if ((mask.Value() & kTransformBit) == 0u) continue;
        const std::shared_ptr<Mesh> mesh = scene.GetMesh(id);
        if (!mesh || !mesh->instanceTransforms.empty()) continue;
        compute::float4x4 matrix = compute::make_float4x4(1.0f);
        if (!mesh->motionTransforms.empty()) {
            const auto atZero = mesh->motionTransforms.find(0.0f);
            // Without a sample at time 0 there is no defined matrix to write.
            if (atZero == mesh->motionTransforms.end()) continue;
            matrix = atZero->second.matrix;
        }
        uint32_t accel = 0, instance = 0;
        if (!BuiltInstance(resource, id, accel, instance)) continue;
        // All matrices are set before a build is queued, so one refit per accel covers all its
        // moved meshes.
        resource.geometry.accels[accel]->set_transform_on_update(instance, matrix);
    }
    for (const auto &accel : resource.geometry.accels)
        if (accel) stream << accel->build(compute::AccelBuildRequest::PREFER_UPDATE);
    stream.synchronize();
}

} // namespace orvane
