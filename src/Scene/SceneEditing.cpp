// The scene's modification bits, the editing guard and the per-mesh bounds
// invalidation that goes with marking geometry.

#include "Scene/Mesh.h"
#include "Scene/Scene.h"

#include <thread>
#include <utility>

namespace orvane {

// ---- editing guard -----------------------------------------------------------------

Scene::SceneEditingGuard::SceneEditingGuard(Scene *scene_) noexcept : scene{scene_} {
    if (scene) scene->editCount.fetch_add(1);
}

Scene::SceneEditingGuard::~SceneEditingGuard() { Release(); }

Scene::SceneEditingGuard::SceneEditingGuard(SceneEditingGuard &&other) noexcept
    : scene{std::exchange(other.scene, nullptr)} {}

Scene::SceneEditingGuard &Scene::SceneEditingGuard::operator=(SceneEditingGuard &&other) noexcept {
    if (this != &other) {
        Release(); // the count this guard held so far
        scene = std::exchange(other.scene, nullptr);
    }
    return *this;
}

void Scene::SceneEditingGuard::Release() noexcept {
    if (scene) scene->editCount.fetch_sub(1);
    scene = nullptr;
}

Scene::SceneEditingGuard Scene::BeginEditing() { return SceneEditingGuard{this}; }

// ---- scene lock --------------------------------------------------------------------

void Scene::SetLock(bool locked) {
    if (!locked) {
        sceneLock.store(false, std::memory_order_release);
        return;
    }
    // Holders keep the lock for one preparation, rebuild or edit pass; a
    // waiter yields rather than sleeping so that it takes over at once.
    while (!TryLock()) std::this_thread::yield();
}

bool Scene::TryLock() {
    bool expected = false;
    return sceneLock.compare_exchange_strong(expected, true, std::memory_order_acq_rel);
}

// ---- modification bits -------------------------------------------------------------

void Scene::MarkGeometryModified(const std::string &id, Bitmask<GEOM_MODIFICATION_FLAG> mask) {
    geometryModifications[id] |= mask;
    DropMeshBounds(id, mask);
    RaiseFlag(MODIFY_GEOMETRY);
}

void Scene::ClearModifyFlags() {
    modifyFlags = MODIFY_NONE;
    geometryModifications.clear();
}

void Scene::ClearModifyFlags(uint64_t consumed) {
    if (ModifySequence() == consumed) ClearModifyFlags();
}

void Scene::MarkGeometryReplaced(const std::string &id) {
    geometryModifications[id] = GEOM_ALL;
    RaiseFlag(MODIFY_GEOMETRY);
}

void Scene::DropMeshBounds(const std::string &id, Bitmask<GEOM_MODIFICATION_FLAG> mask) {
    if ((mask.Value() & (GEOM_TRANSFORM | GEOM_DATA)) == 0u) return;
    if (const auto it = meshes.find(id); it != meshes.end()) it->second->MarkModified();
}

} // namespace orvane
