// Merging a separately loaded scene into this one, placed once or many times.
// The sub-scene's objects are shared, not copied: its meshes receive the
// placement in place.

#include "Internal/Logger.h"
#include "Scene/Camera.h"
#include "Scene/Light.h"
#include "Scene/Mutex.h"
#include "Scene/ShaderGraph/Material.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/Textures/Texture.h"

#include <utility>
#include <vector>

namespace orvane {

TransformMatrix mul(const TransformMatrix &a, const TransformMatrix &b) {
    // m[4r + c] in memory order is column r, row c of the kernel layer's
    // column-major float4x4.
    const auto at = [](const TransformMatrix &t, int r, int c) { return t.matrix[r][c]; };
    TransformMatrix result; // decomposed fields keep their defaults
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += at(a, r, k) * at(b, k, c);
            result.matrix[r][c] = sum;
        }
    return result;
}

bool Scene::AddSubscene(std::shared_ptr<Scene> sub, const TransformMatrix *placements, unsigned int count) {
    if (!sub || sub.get() == this) {
        logger::error("Scene '{}': a scene cannot be merged into {}", name, sub ? "itself" : "it when it is null");
        return false;
    }
    if (count != 0 && placements == nullptr) {
        logger::error("Scene '{}': sub-scene '{}' has {} placements but no placement data", name, sub->name, count);
        return false;
    }
    subscenes.try_emplace(sub->name, sub); // an existing entry stays; the merge still happens

    for (const auto &[id, mesh] : sub->meshes) {
        // A placement moves the mesh as it stands in the sub-scene: the mesh's
        // own transform (or instance) applies first, the placement after it.
        TransformMatrix &t0 = mesh->motionTransforms[0.0f]; // a default sample is made when missing
        if (mesh->instanceTransforms.empty()) {
            if (count == 1) {
                t0 = mul(t0, placements[0]);
            } else {
                for (unsigned i = 0; i < count; ++i) mesh->instanceTransforms.push_back(mul(t0, placements[i]));
            }
        } else {
            // Every instance is placed by every placement, placement-major;
            // also for a single placement.
            std::vector<TransformMatrix> placed;
            placed.reserve(size_t{count} * mesh->instanceTransforms.size());
            for (unsigned i = 0; i < count; ++i)
                for (const TransformMatrix &instance : mesh->instanceTransforms)
                    placed.push_back(mul(instance, placements[i]));
            mesh->instanceTransforms = std::move(placed);
        }
        AddMesh(mesh);
    }

    bool texturesMerged = false;
    {
        LockGuard guard{textureMapLock};
        for (const auto &[path, texture] : sub->textures) {
            if (!texture) continue; // still loading: the material pass below registers it again
            texturePurposes[texture->path] = TEXTURE_PURPOSE_ALL;
            textures[texture->path] = texture;
            texturesMerged = true;
        }
    }
    if (texturesMerged) RaiseFlag(MODIFY_TEXTURE);

    for (const auto &[cameraName, camera] : sub->cameras) {
        cameras[camera->name] = camera;
        RaiseFlag(MODIFY_CAMERA);
    }
    for (const auto &[lightName, light] : sub->lights) AddLight(light);

    std::vector<std::shared_ptr<Material>> merged;
    {
        LockGuard guard{materialLock};
        for (const auto &[materialName, material] : sub->materials) merged.push_back(material);
    }
    for (const std::shared_ptr<Material> &material : merged) {
        AddMaterial(material);
        ApplyMaterialResource(material->Name());
    }
    return true;
}

} // namespace orvane
