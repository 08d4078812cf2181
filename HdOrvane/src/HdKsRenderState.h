#pragma once
// The one object through which the delegate's parts hand work to each other:
// prims leave dirty bits and pending sets here, the render pass the viewport
// size and the AOV-to-buffer map, and each delegate's render thread consumes
// them between sampling steps. One per process, shared by every live
// delegate.
//
// Locks: the scene mutex (outside the object, never destroyed, not
// recursive) serialises prim edits of the core scene and of the pending sets
// with the render thread's consumption and rebuild; bufferMutex guards
// aovBuffers and the buffers' pixel memory. Order: scene mutex first.

#include "tf/TfToken.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace orvane {
class Material;
class Light;
class GraphVolumeMaterial;
class Scene;
} // namespace orvane

class HdKsRenderBuffer;

enum class RemovalKind : uint32_t { Mesh = 0, Curve = 1, VolumeBound = 2, Light = 3, Points = 4 };

// What the prims of one delegate's scene left for that delegate's render
// thread: objects to add and ids to remove. Kept per scene, so that two
// delegates alive at once (with prims of the same paths) never consume or
// remove each other's objects.
struct HdKsPendingWork {
    std::unordered_map<std::string, RemovalKind> removals;
    std::unordered_set<std::shared_ptr<orvane::Material>> materials;
    std::unordered_set<std::shared_ptr<orvane::Light>> lights;
    std::unordered_set<std::shared_ptr<orvane::GraphVolumeMaterial>> volumeMaterials;
};

class HdKsRenderState {
public:
    enum DirtyBits : uint32_t {
        DirtyMaterials = 0x1,
        DirtyLights = 0x2,
        DirtyCamera = 0x4,
        DirtyMeshes = 0x8,
        DirtyCurves = 0x10,
        DirtyViewport = 0x20,
        DirtyVolumes = 0x80,
    };

    // The process-wide instance, created on first use (once, also when
    // threads race).
    static HdKsRenderState *Get();
    // Every live delegate holds the state: it acquires it in its set-up and
    // releases it in its destructor. Destroy frees the state (its containers
    // and pending objects; the next Get makes a fresh one) only when no
    // delegate holds it any more, so deleting one delegate never frees what
    // another one's prims and render thread still use.
    static void Acquire();
    static void Release();
    static void Destroy();
    // How many live delegates hold the state.
    static int Holders();
    static void Lock();
    static void Unlock();

    // The pending work of a scene (created empty on first use).
    HdKsPendingWork &PendingFor(const orvane::Scene *scene) { return pending[scene]; }
    void AddMaterialNetwork(const orvane::Scene *scene, std::shared_ptr<orvane::Material> material);
    void AddPendingLight(const orvane::Scene *scene, std::shared_ptr<orvane::Light> light);
    void AddPendingVolumeMaterial(const orvane::Scene *scene, std::shared_ptr<orvane::GraphVolumeMaterial> material);
    // Keeps the kind of an id already pending.
    void RequestRemoval(const orvane::Scene *scene, const std::string &id, RemovalKind kind);
    void CancelRemoval(const orvane::Scene *scene, const std::string &id);
    // Erases the first entry (in key order) bound to the buffer.
    void RemoveRenderBuffer(HdKsRenderBuffer *buffer);
    // ORs the bits into dirtyFlags and into every render thread's own word,
    // so that each delegate's thread sees every change even when another
    // thread consumed the shared word first.
    void Raise(uint32_t bits);
    // A render thread's own word of raised bits, while the thread lives.
    static void RegisterMailbox(std::atomic<uint32_t> *word);
    static void UnregisterMailbox(std::atomic<uint32_t> *word);

    // Width and height as one word, so they always belong together.
    void SetViewportSize(int32_t width, int32_t height);
    void GetViewportSize(int32_t &width, int32_t &height) const;

    std::atomic<uint32_t> dirtyFlags{0};
    std::atomic<bool> resourcesCommitted{false};
    std::mutex bufferMutex;
    std::atomic<uint64_t> viewportSize{0};
    std::map<TfToken, HdKsRenderBuffer *> aovBuffers;
    std::unordered_map<const orvane::Scene *, HdKsPendingWork> pending;
};

// Holds the scene mutex for a scope.
class HdKsSceneLock {
public:
    HdKsSceneLock() { HdKsRenderState::Lock(); }
    ~HdKsSceneLock() { HdKsRenderState::Unlock(); }
    HdKsSceneLock(const HdKsSceneLock &) = delete;
    HdKsSceneLock &operator=(const HdKsSceneLock &) = delete;
};
