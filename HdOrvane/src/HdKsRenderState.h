#pragma once
// The one object through which the parts of a render delegate hand work to
// each other: its prims leave dirty bits and pending sets here, its render
// pass the viewport size and the AOV-to-buffer map, and its render thread
// consumes them between sampling steps. Every delegate owns one: two
// delegates alive in one process (two viewports, a viewport and a batch
// render) share none of it, so neither sees the other's film size, buffers
// or pending work.
//
// Locks: the scene mutex serialises the prims' edits of the core scene and
// of the pending sets with the render thread's consumption and rebuild;
// bufferMutex guards aovBuffers and the buffers' pixel memory. Order: scene
// mutex first.

#include "HdKsRenderSettings.h"
#include "HdKsShutter.h"

#include <pxr/base/tf/token.h>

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
} // namespace orvane

class HdKsRenderBuffer;

enum class RemovalKind : uint32_t { Mesh = 0, Curve = 1, VolumeBound = 2, Light = 3, Points = 4 };

class HdKsRenderState {
public:
    enum DirtyBits : uint32_t {
        DirtyMaterials = 0x1,
        DirtyLights = 0x2,
        DirtyCamera = 0x4,
        DirtyMeshes = 0x8,
        DirtyCurves = 0x10,
        DirtyViewport = 0x20,
        DirtyLightLinks = 0x40,
        DirtyVolumes = 0x80,
    };

    HdKsRenderState() = default;
    HdKsRenderState(const HdKsRenderState &) = delete;
    HdKsRenderState &operator=(const HdKsRenderState &) = delete;

    void Lock() { sceneMutex.lock(); }
    void Unlock() { sceneMutex.unlock(); }

    void AddMaterialNetwork(std::shared_ptr<orvane::Material> material);
    void AddPendingLight(std::shared_ptr<orvane::Light> light);
    void AddPendingVolumeMaterial(std::shared_ptr<orvane::GraphVolumeMaterial> material);
    // Keeps the kind of an id already pending.
    void RequestRemoval(const std::string &id, RemovalKind kind);
    void CancelRemoval(const std::string &id);
    // Erases the first entry (in key order) bound to the buffer.
    void RemoveRenderBuffer(HdKsRenderBuffer *buffer);
    void Raise(uint32_t bits) { dirtyFlags.fetch_or(bits); }

    // Width and height as one word, so they always belong together.
    void SetViewportSize(int32_t width, int32_t height);
    void GetViewportSize(int32_t &width, int32_t &height) const;

    std::atomic<uint32_t> dirtyFlags{0};
    std::atomic<bool> resourcesCommitted{false};
    std::mutex bufferMutex;
    std::atomic<uint64_t> viewportSize{0};
    std::map<PXR_NS::TfToken, HdKsRenderBuffer *> aovBuffers;
    std::unordered_map<std::string, RemovalKind> pendingRemovals;
    std::unordered_set<std::shared_ptr<orvane::Material>> pendingMaterials;
    std::unordered_set<std::shared_ptr<orvane::Light>> pendingLights;
    std::unordered_set<std::shared_ptr<orvane::GraphVolumeMaterial>> pendingVolumeMaterials;
    // Light linking as Hydra gives it: the collections each geometry prim
    // belongs to (its categories) and the collection each light
    // illuminates ("" for everything), by core id. The render thread turns
    // them into the core's exclusion sets before a rebuild.
    std::unordered_map<std::string, std::vector<std::string>> geometryCategories;
    std::unordered_map<std::string, std::string> lightLinks;
    // The volume prims that read each field prim (by path), so that a field
    // whose file changes makes them load again.
    std::unordered_map<std::string, std::unordered_set<std::string>> fieldVolumes;
    // The "subdivisionLevel" setting and the meshes refined to it (USD
    // subdivision surfaces without a level of their own), by core id, so
    // that a change of the setting reaches them without a sync.
    std::atomic<int32_t> subdivisionLevel{HdKsSettingReading::kDefaultSubdivisionLevel};
    std::unordered_set<std::string> subdivisionFollowers;
    // Each camera's scale of the picture, by core id: 2^exposure
    // (UsdGeomCamera's exposure, a log base-2 value, as HdCamera hands it
    // over), or 0 when its shutter closes before it opens (no exposure).
    // The render camera's scales the AOVs that carry light.
    std::unordered_map<std::string, float> cameraPictureScales;
    // Why a camera takes no picture, by core id: its prim's first value out
    // of range, naming the prim and the attribute (HdKsCamera.h). The
    // render thread samples nothing through such a camera.
    std::unordered_map<std::string, std::string> cameraRefusals;
    // The render camera's shutter, which the prims take their motion
    // samples over, and the prims whose samples move (HdKsShutter.h).
    HdKsShutterState shutter;

private:
    std::mutex sceneMutex;
};

// Holds a render state's scene mutex for a scope.
class HdKsSceneLock {
public:
    explicit HdKsSceneLock(HdKsRenderState &state) : state(state) { state.Lock(); }
    ~HdKsSceneLock() { state.Unlock(); }
    HdKsSceneLock(const HdKsSceneLock &) = delete;
    HdKsSceneLock &operator=(const HdKsSceneLock &) = delete;

private:
    HdKsRenderState &state;
};
