// Edits made in Maya into the interactive scene, and the viewer's time and
// images back into Maya, through Maya's idle queue.

#include "translator/SceneDelegate.h"

#include "maya/MAnimControl.h"
#include "maya/MFnDependencyNode.h"
#include "maya/MGlobal.h"
#include "maya/MRenderView.h"

#include <algorithm>

namespace orvane::orvane_maya {

namespace {

// One viewer is served at a time: the time and image hand-overs are
// process-wide.
std::atomic<bool> requireTimeSet{false};
// Counted in Maya's current UI time unit, and read only after requireTimeSet was seen true.
std::atomic<float> targetTime{0.0f};
// Tells who may touch the size and buffer below: SyncRenderingResult fills them only while this is
// false, ApplyRenderingResult reads them only while it is true.
std::atomic<bool> syncing{false};
int syncingWidth = 0;
int syncingHeight = 0;
std::vector<float> tempRenderingResultBuffer;

} // namespace

void SceneDelegate::QueueIdleTask() {
    // The exchange lets one caller through until OnIdle resets the flag, so a burst of edits posts
    // a single idle task.
    if (!idleTaskQueued.exchange(true)) MGlobal::executeTaskOnIdle(OnIdle, this, kIdleTaskPriority);
}

void SceneDelegate::MarkDirty(uint32_t flag) {
    pendingFlags |= flag;
    QueueIdleTask();
}

void CameraChangedCallback(void *delegate) {
    auto *d = static_cast<SceneDelegate *>(delegate);
    d->pendingFlags |= Scene::MODIFY_CAMERA;
    d->QueueIdleTask();
}

void NodeChangedCallback(MObject &node, void *delegate) {
    const std::string type = MFnDependencyNode(node).typeName().asChar();
    // The match is on the type name and is case-sensitive: "aiAreaLight" and "spotLight" pass,
    // "transform" does not.
    if (type.find("Light") == std::string::npos) return;
    auto *d = static_cast<SceneDelegate *>(delegate);
    d->pendingFlags |= Scene::MODIFY_LIGHT;
    d->QueueIdleTask();
}

void MaterialChangedCallback(MNodeMessage::AttributeMessage, MPlug &plug, MPlug &, void *delegate) {
    if (plug.name().indexW("aiTransparency") >= 0) return;
    auto *d = static_cast<SceneDelegate *>(delegate);
    // materialUsers leads from a node to the surface shaders whose networks hold it, so an edit of
    // a texture node marks those shaders rather than the texture.
    const auto users = d->materialUsers.find(MObjectHandle(plug.node()).hashCode());
    if (users == d->materialUsers.end()) return;
    d->MarkDirty(Scene::MODIFY_MATERIAL);
    for (const MObjectHandle &user : users->second) d->materialDirtyObjects[user.hashCode()] = user;
}

void OnIdle(void *delegate) {
    // A task may outlive the delegate it was queued for.
    if (!IsLiveDelegate(delegate)) return;
    auto *d = static_cast<SceneDelegate *>(delegate);
    // The exchange consumes the request, and its acquire pairs with the release in SetTime, so the
    // time read next is the one stored before the flag.
    if (requireTimeSet.exchange(false, std::memory_order_acquire))
        MAnimControl::setCurrentTime(MTime(targetTime.load(std::memory_order_relaxed), MTime::uiUnit()));
    // Reset before ProcessDirty, which queues a retry when the scene is locked; with the flag
    // still true that retry would not be posted.
    d->idleTaskQueued.store(false);
    d->ProcessDirty();
}

void SceneDelegate::ProcessDirty() {
    if (pendingFlags == 0 || !scene) return;
    // The viewer's render loop takes LockScene before the scene lock too, and
    // this main thread never waits for the scene lock: while the render side
    // holds it (a preparation or rebuild), the edits stay pending and the
    // task is queued again.
    LockScene();
    if (!scene->TryLock()) {
        UnlockScene();
        QueueIdleTask();
        return;
    }
    {
        auto editing = scene->BeginEditing();
        for (auto &[hash, shader] : materialDirtyObjects) {
            // A shader that feeds two shading groups is translated once per edit: the second group
            // finds its name in this set.
            std::unordered_set<std::string> translated;
            MPlugArray connections;
            MFnDependencyNode(shader.object()).getConnections(connections);
            for (unsigned i = 0; i < connections.length(); ++i) {
                MPlugArray fed;
                // Asks only for the plugs that this one feeds, since shading groups lie downstream
                // of the shader.
                connections[i].connectedTo(fed, false, true);
                for (unsigned k = 0; k < fed.length(); ++k)
                    if (MFnDependencyNode(fed[k].node()).typeName() == "shadingEngine")
                        ParseMaterialFromShadingEngine(fed[k].node(), false, translated, false);
            }
        }
        materialDirtyObjects.clear();
        if (pendingFlags & Scene::MODIFY_GEOMETRY) {
            for (auto &[hash, handle] : modifiedMeshes) ProcessMeshModification(handle);
            modifiedMeshes.clear();
        }
        if (pendingFlags & Scene::MODIFY_LIGHT) ParseLights();
        if (pendingFlags & Scene::MODIFY_CAMERA) ParseCamera(sceneScale);
        pendingFlags = 0;
        scene->SetLock(false);
    }
    UnlockScene();
}

void SceneDelegate::SetTime(float time) {
    // The time goes in before the flag. Two calls before Maya is idle, say 10 and then 12, end in
    // one jump to 12.
    targetTime.store(time, std::memory_order_relaxed);
    requireTimeSet.store(true, std::memory_order_release);
    QueueIdleTask();
}

void SceneDelegate::SyncRenderingResult(float *pixels, int width, int height) {
    // A frame that arrives while the previous one still waits is dropped, not queued, so the
    // render side never blocks on Maya.
    if (syncing.load(std::memory_order_acquire) || !pixels || width <= 0 || height <= 0) return;
    syncingWidth = width;
    syncingHeight = height;
    // Four floats per pixel, multiplied as size_t so that large images do not overflow int; 1920 x
    // 1080 gives 8294400 floats.
    const size_t count = size_t(width) * size_t(height) * 4;
    tempRenderingResultBuffer.assign(pixels, pixels + count);
    syncing.store(true, std::memory_order_release);
    MGlobal::executeTaskOnIdle(ApplyRenderingResult, this, kIdleTaskPriority);
}

void ResetViewerHandOvers() {
    requireTimeSet.store(false, std::memory_order_release);
    // An image task still in the idle queue then returns at once and does not read the emptied
    // buffer.
    syncing.store(false, std::memory_order_release);
    tempRenderingResultBuffer.clear();
}

void ApplyRenderingResult(void *) {
    if (!syncing.load(std::memory_order_acquire)) return;
    if (MRenderView::doesRenderEditorExist()) {
        const unsigned w = static_cast<unsigned>(syncingWidth), h = static_cast<unsigned>(syncingHeight);
        MRenderView::startRender(w, h, false, true);
        // The bounds are inclusive, hence w - 1 and h - 1: a width of 640 covers columns 0 to 639.
        MRenderView::updatePixels(0, w - 1, 0, h - 1, reinterpret_cast<RV_PIXEL *>(tempRenderingResultBuffer.data()),
                                  true, 0, nullptr);
        MRenderView::refresh(0, w - 1, 0, h - 1);
        MRenderView::endRender();
    }
    // Done even when no render view exists; otherwise one image that could not be displayed would
    // block the later ones.
    syncing.store(false, std::memory_order_release);
}

} // namespace orvane::orvane_maya
