/*
 * Compares the film size, camera and window policy of the pass state with what the render state
 * and render thread already hold, and raises a dirty bit only where they differ, so an unchanged
 * execution does not restart sampling by itself. It then binds the AOVs to buffers and gives the
 * core a new name list when a binding changed. Prims with stale motion end the execution early;
 * otherwise the thread is started. Between executions, convergence is read from the thread's own
 * flags and counts.
 */
#include "HdKsRenderPass.h"

#include "HdKsCamera.h"
#include "HdKsRenderBuffer.h"
#include "HdKsRenderDelegate.h"
#include "HdKsRenderState.h"
#include "HdKsRenderThread.h"

#include "RenderCore/RenderCore.h"

#include <pxr/imaging/hd/renderIndex.h>
#include <pxr/imaging/hd/renderPassState.h>
#include <pxr/imaging/hd/tokens.h>

#include <map>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {
// Built once, on the first call, and shared by reference afterwards. Several Hydra names may lead
// to one core name: "basecolor" and "color" both give "beauty".
const std::map<std::string, std::string> &AovTable() {
    static const std::map<std::string, std::string> table{
        {"basecolor", "beauty"},
        {"color", "beauty"},
        {"diffuse_direct", "diffuse_d_*"},
        {"diffuse_indirect", "diffuse_i_*"},
        {"specular_direct", "specular_d_*"},
        {"specular_indirect", "specular_i_*"},
        {"subsurface", "sss_*"},
        {"transmission", "transmission_*"},
        {"emission", "emission_*"},
        {"ao", "ao"},
        {"prim_id", "crypto_prim"},
        {"material_id", "crypto_mat"},
        {"custom_mask", "custom_mask"},
        {"motion_vector", "motion_vector"},
        {"volume", "volume"},
        {"background", "background"},
        {"volume_opacity", "volume_opacity"},
        {"position", "p"},
        {"albedo", "albedo"},
        {"normal", "normal"},
        {"depth", "depth"},
        {"debug", "debug"},
        {"caustics", "caustics"},
        {"fog", "fog"},
    };
    return table;
}

// Hydra's id AOVs, which the core does not render.
bool Skipped(const TfToken &name) {
    return name == HdAovTokens->primId || name == HdAovTokens->instanceId || name == HdAovTokens->elementId ||
           name == HdAovTokens->edgeId || name == "primvars:st";
}

// The film size the pass state asks for: the framing's data window when a
// framing is set, else the viewport's size.
void FilmSize(const HdRenderPassState &state, int32_t &width, int32_t &height) {
    // The data window's bounds are inclusive, so one from (0, 0) to (1919, 1079) gives 1920 by
    // 1080. The viewport holds x, y, width and height as floats, whose fractions the casts drop.
    const CameraUtilFraming &framing = state.GetFraming();
    if (framing.IsValid()) {
        width = framing.dataWindow.GetWidth();
        height = framing.dataWindow.GetHeight();
        return;
    }
    const GfVec4f &viewport = state.GetViewport();
    width = static_cast<int32_t>(viewport[2]);
    height = static_cast<int32_t>(viewport[3]);
}
} // namespace

HdKsRenderPass::~HdKsRenderPass() = default;

const std::map<std::string, std::string> &HdKsRenderPass::HydraAovNames() { return AovTable(); }

std::string HdKsRenderPass::CoreAovName(const TfToken &hydraName) {
    // The match is exact and case-sensitive: "diffuse_direct" becomes "diffuse_d_*", while a name
    // without an entry passes through unchanged.
    const auto it = AovTable().find(hydraName.GetString());
    return it == AovTable().end() ? hydraName.GetString() : it->second;
}

bool HdKsRenderPass::IsConverged() const {
    auto *delegate = static_cast<HdKsRenderDelegate *>(GetRenderIndex()->GetRenderDelegate());
    HdKsRenderThread *thread = delegate->GetRenderThread();
    // The flags come first: while work is pending, a full sample count belongs to the picture
    // before the change. A thread that shows an empty scene needs no samples to count as
    // converged.
    return thread->PendingFlags() == 0u &&
           (thread->ShowsEmptyScene() || thread->DoneCount() >= thread->targetSampleCount);
}

void HdKsRenderPass::_Execute(const HdRenderPassStateSharedPtr &passState, const TfTokenVector &) {
    auto *delegate = static_cast<HdKsRenderDelegate *>(GetRenderIndex()->GetRenderDelegate());
    HdKsRenderState &state = delegate->State();
    HdKsRenderThread &thread = *delegate->GetRenderThread();
    int32_t width = 0, height = 0, oldWidth = 0, oldHeight = 0;
    FilmSize(*passState, width, height);
    state.GetViewportSize(oldWidth, oldHeight);
    // The old size can be read without the scene mutex because it is one atomic word. It starts as
    // 0 by 0, so the first real size counts as a change.
    if (width != oldWidth || height != oldHeight) {
        HdKsSceneLock lock(state);
        state.SetViewportSize(width, height);
        state.Raise(HdKsRenderState::DirtyViewport);
    }
    // The camera Hydra renders through, when the pass state names one of
    // this delegate's cameras.
    if (const auto *camera = dynamic_cast<const HdKsCamera *>(passState->GetCamera())) {
        // The shutter is handed over at every execution, even under an unchanged camera name, so
        // an edited shutter of the same camera arrives too. DirtyCamera follows only from a new
        // name.
        state.shutter.SetRenderCamera(camera->GetId(), camera->Shutter());
        HdKsSceneLock lock(state);
        if (thread.renderCameraName != camera->GetId().GetString()) {
            thread.renderCameraName = camera->GetId().GetString();
            state.Raise(HdKsRenderState::DirtyCamera);
        }
    }
    // The application's window policy, where it overrides the camera's.
    {
        const std::optional<CameraUtilConformWindowPolicy> &policy = passState->GetOverrideWindowPolicy();
        const std::optional<uint32_t> fit =
            policy ? std::optional<uint32_t>(HdKsCamera::FilmFitOf(*policy)) : std::nullopt;
        HdKsSceneLock lock(state);
        // An empty optional means no override, so dropping an override is a change as well as
        // setting one.
        if (thread.renderFilmFit != fit) {
            thread.renderFilmFit = fit;
            state.Raise(HdKsRenderState::DirtyCamera);
        }
    }
    std::vector<std::string> names;
    bool changed = false;
    for (const HdRenderPassAovBinding &binding : passState->GetAovBindings()) {
        if (Skipped(binding.aovName)) continue;
        // Only buffers of this delegate can receive the core's pixels.
        HdRenderBuffer *bound = binding.renderBuffer;
        // A binding may carry only the buffer's path, which the render index then resolves.
        if (!bound && !binding.renderBufferId.IsEmpty())
            bound = dynamic_cast<HdRenderBuffer *>(
                GetRenderIndex()->GetBprim(HdPrimTypeTokens->renderBuffer, binding.renderBufferId));
        auto *buffer = dynamic_cast<HdKsRenderBuffer *>(bound);
        if (!buffer) continue;
        const std::string core = CoreAovName(binding.aovName);
        // Unchanged bindings are collected too, since SetAOVs takes the whole list: with "color"
        // bound before and "depth" new, it gets "beauty" and "depth".
        names.push_back(core);
        // Held for one iteration only. It must be released before the scene lock below, because
        // the lock order is scene mutex first.
        std::lock_guard<std::mutex> lock(state.bufferMutex);
        buffer->coreAovName = core;
        auto it = state.aovBuffers.find(binding.aovName);
        if (it != state.aovBuffers.end() && it->second == buffer) continue;
        changed = true;
        state.aovBuffers[binding.aovName] = buffer;
    }
    if (changed) {
        HdKsSceneLock lock(state);
        delegate->GetRenderCore()->SetAOVs(names);
    }
    // Prims whose motion was sampled over another shutter than the render
    // camera's are sampled again by the next sync; nothing renders before.
    if (state.shutter.MarkStale(*GetRenderIndex()) > 0) {
        HdKsSceneLock lock(state);
        state.Raise(HdKsRenderState::DirtyMeshes);
        return;
    }
    thread.StartRender();
}
