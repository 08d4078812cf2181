/*
 * Queues scene changes for the render thread and packs the film size into one atomic word. The
 * pending containers hold shared pointers, so a queued object lives until it is consumed, and
 * queuing it twice leaves one entry. Those methods take no lock: the caller holds the scene mutex.
 * Removing a buffer locks bufferMutex itself.
 */
#include "HdKsRenderState.h"

#include "HdKsRenderBuffer.h"

#include "Scene/Light.h"
#include "Scene/ShaderGraph/GraphVolumeMaterial.h"
#include "Scene/ShaderGraph/Material.h"

void HdKsRenderState::AddMaterialNetwork(std::shared_ptr<orvane::Material> material) {
    Raise(DirtyMaterials);
    pendingMaterials.insert(std::move(material));
}

void HdKsRenderState::AddPendingLight(std::shared_ptr<orvane::Light> light) {
    pendingLights.insert(std::move(light));
    Raise(DirtyLights);
}

void HdKsRenderState::AddPendingVolumeMaterial(std::shared_ptr<orvane::GraphVolumeMaterial> material) {
    pendingVolumeMaterials.insert(std::move(material));
    Raise(DirtyMaterials | DirtyVolumes);
}

void HdKsRenderState::RequestRemoval(const std::string &id, RemovalKind kind) { pendingRemovals.emplace(id, kind); }

void HdKsRenderState::CancelRemoval(const std::string &id) { pendingRemovals.erase(id); }

void HdKsRenderState::RemoveRenderBuffer(HdKsRenderBuffer *buffer) {
    std::lock_guard<std::mutex> lock(bufferMutex);
    for (auto it = aovBuffers.begin(); it != aovBuffers.end(); ++it)
        if (it->second == buffer) {
            aovBuffers.erase(it);
            return;
        }
}

void HdKsRenderState::SetViewportSize(int32_t width, int32_t height) {
    // Height takes the upper 32 bits: 1920 by 1080 is stored as 1080 * 2^32 + 1920. The uint32_t
    // casts keep a negative width from spilling into the height.
    viewportSize.store((uint64_t(uint32_t(height)) << 32) | uint32_t(width));
}

void HdKsRenderState::GetViewportSize(int32_t &width, int32_t &height) const {
    const uint64_t word = viewportSize.load();
    width = int32_t(uint32_t(word & 0xFFFFFFFFu));
    height = int32_t(uint32_t(word >> 32));
}
