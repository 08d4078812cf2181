#include "HdKsRenderState.h"

#include "HdKsRenderBuffer.h"

#include "Scene/Light.h"
#include "Scene/ShaderGraph/Material.h"
#include "Scene/ShaderGraph/GraphVolumeMaterial.h"

namespace {
std::mutex sceneMutex;
std::mutex instanceMutex;
HdKsRenderState *instance = nullptr;
int holders = 0;
std::mutex mailboxMutex;
std::vector<std::atomic<uint32_t> *> mailboxes;
} // namespace

void HdKsRenderState::Raise(uint32_t bits) {
    dirtyFlags.fetch_or(bits);
    std::lock_guard<std::mutex> lock(mailboxMutex);
    for (std::atomic<uint32_t> *word : mailboxes) word->fetch_or(bits);
}

void HdKsRenderState::RegisterMailbox(std::atomic<uint32_t> *word) {
    std::lock_guard<std::mutex> lock(mailboxMutex);
    mailboxes.push_back(word);
}

void HdKsRenderState::UnregisterMailbox(std::atomic<uint32_t> *word) {
    std::lock_guard<std::mutex> lock(mailboxMutex);
    std::erase(mailboxes, word);
}

HdKsRenderState *HdKsRenderState::Get() {
    std::lock_guard<std::mutex> lock(instanceMutex);
    if (!instance) instance = new HdKsRenderState();
    return instance;
}

void HdKsRenderState::Acquire() {
    std::lock_guard<std::mutex> lock(instanceMutex);
    ++holders;
}

void HdKsRenderState::Release() {
    std::lock_guard<std::mutex> lock(instanceMutex);
    if (holders > 0) --holders;
}

int HdKsRenderState::Holders() {
    std::lock_guard<std::mutex> lock(instanceMutex);
    return holders;
}

void HdKsRenderState::Destroy() {
    HdKsRenderState *doomed = nullptr;
    {
        std::lock_guard<std::mutex> lock(instanceMutex);
        if (holders > 0) return;
        doomed = instance;
        instance = nullptr;
    }
    delete doomed;
}

void HdKsRenderState::Lock() { sceneMutex.lock(); }
void HdKsRenderState::Unlock() { sceneMutex.unlock(); }

void HdKsRenderState::AddMaterialNetwork(const orvane::Scene *scene, std::shared_ptr<orvane::Material> material) {
    Raise(DirtyMaterials);
    PendingFor(scene).materials.insert(std::move(material));
}

void HdKsRenderState::AddPendingLight(const orvane::Scene *scene, std::shared_ptr<orvane::Light> light) {
    PendingFor(scene).lights.insert(std::move(light));
    Raise(DirtyLights);
}

void HdKsRenderState::AddPendingVolumeMaterial(const orvane::Scene *scene,
                                               std::shared_ptr<orvane::GraphVolumeMaterial> material) {
    PendingFor(scene).volumeMaterials.insert(std::move(material));
    Raise(DirtyMaterials | DirtyVolumes);
}

void HdKsRenderState::RequestRemoval(const orvane::Scene *scene, const std::string &id, RemovalKind kind) {
    PendingFor(scene).removals.emplace(id, kind);
}

void HdKsRenderState::CancelRemoval(const orvane::Scene *scene, const std::string &id) {
    PendingFor(scene).removals.erase(id);
}

void HdKsRenderState::RemoveRenderBuffer(HdKsRenderBuffer *buffer) {
    std::lock_guard<std::mutex> lock(bufferMutex);
    for (auto it = aovBuffers.begin(); it != aovBuffers.end(); ++it)
        if (it->second == buffer) {
            aovBuffers.erase(it);
            return;
        }
}

void HdKsRenderState::SetViewportSize(int32_t width, int32_t height) {
    viewportSize.store((uint64_t(uint32_t(height)) << 32) | uint32_t(width));
}

void HdKsRenderState::GetViewportSize(int32_t &width, int32_t &height) const {
    const uint64_t word = viewportSize.load();
    width = int32_t(uint32_t(word & 0xFFFFFFFFu));
    height = int32_t(uint32_t(word >> 32));
}
