#include "HdKsRenderPass.h"

#include "HdKsRenderBuffer.h"
#include "HdKsRenderDelegate.h"
#include "HdKsRenderState.h"
#include "HdKsRenderThread.h"

#include "hd/HdRenderIndex.h"
#include "hd/HdTokens.h"
#include "RenderCore/RenderCore.h"

#include <vector>

namespace {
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
} // namespace

HdKsRenderPass::~HdKsRenderPass() = default;

std::string HdKsRenderPass::CoreAovName(const TfToken &hydraName) {
    const auto it = AovTable().find(hydraName.GetString());
    return it == AovTable().end() ? hydraName.GetString() : it->second;
}

bool HdKsRenderPass::IsConverged() const {
    auto *delegate = static_cast<HdKsRenderDelegate *>(GetRenderIndex()->GetRenderDelegate());
    HdKsRenderThread *thread = delegate->GetRenderThread();
    return thread->PendingFlags() == 0u && thread->DoneCount() >= thread->targetSampleCount;
}

void HdKsRenderPass::_Execute(const HdRenderPassStateSharedPtr &passState, const TfTokenVector &) {
    auto *delegate = static_cast<HdKsRenderDelegate *>(GetRenderIndex()->GetRenderDelegate());
    HdKsRenderState *state = HdKsRenderState::Get();
    const GfVec4f &viewport = passState->GetViewport();
    const int32_t width = static_cast<int32_t>(viewport[2]);
    const int32_t height = static_cast<int32_t>(viewport[3]);
    int32_t oldWidth = 0, oldHeight = 0;
    state->GetViewportSize(oldWidth, oldHeight);
    if (width != oldWidth || height != oldHeight) {
        HdKsSceneLock lock;
        state->SetViewportSize(width, height);
        state->Raise(HdKsRenderState::DirtyViewport);
    }
    std::vector<std::string> names;
    bool changed = false;
    for (const HdRenderPassAovBinding &binding : passState->GetAovBindings()) {
        if (Skipped(binding.aovName)) continue;
        // Only buffers of this delegate can receive the core's pixels.
        auto *buffer = dynamic_cast<HdKsRenderBuffer *>(binding.renderBuffer);
        if (!buffer) continue;
        const std::string core = CoreAovName(binding.aovName);
        names.push_back(core);
        std::lock_guard<std::mutex> lock(state->bufferMutex);
        buffer->coreAovName = core;
        auto it = state->aovBuffers.find(binding.aovName);
        if (it != state->aovBuffers.end() && it->second == buffer) continue;
        changed = true;
        state->aovBuffers[binding.aovName] = buffer;
    }
    if (changed) {
        HdKsSceneLock lock;
        delegate->GetRenderCore()->SetAOVs(names);
    }
    delegate->GetRenderThread()->StartRender();
}
