/*
 * Keeps ownership in one place: the delegate holds the core, post-processor and thread by
 * unique_ptr, and its accessors lend out plain pointers that are valid only while it lives. Prims
 * get what they need at construction rather than through Hydra's render param. Both constructors
 * end up in SetUp, and preview mode is fixed from then on.
 */
#pragma once
// The Hydra render delegate: owns one render core (local or remote), its
// progressive post-process graph, the render state its parts share and the
// render thread; lists the prim types it supports, creates and destroys
// prims, answers Hydra's queries and turns render settings into core
// settings.

#include "HdKsRenderState.h"

#include <pxr/imaging/hd/renderDelegate.h>
#include <pxr/imaging/hd/resourceRegistry.h>
#include <pxr/imaging/hd/sceneIndex.h>

#include <memory>
#include <string>

namespace orvane {
// Forward declarations suffice for the unique_ptr members as long as the constructors and
// destructor are defined where these types are complete, in the .cpp.
class PostProcessor;
class RenderCore;
class Scene;
} // namespace orvane

class HdKsRenderThread;

class HdKsRenderDelegate : public PXR_NS::HdRenderDelegate {
public:
    HdKsRenderDelegate(const std::string &backendName, bool preview, bool remote);
    HdKsRenderDelegate(const std::string &backendName, const PXR_NS::HdRenderSettingsMap &settings, bool preview,
                       bool remote);
    ~HdKsRenderDelegate() override;

    const PXR_NS::TfTokenVector &GetSupportedRprimTypes() const override;
    const PXR_NS::TfTokenVector &GetSupportedSprimTypes() const override;
    const PXR_NS::TfTokenVector &GetSupportedBprimTypes() const override;
    // Null because prims are given the state when they are created; a prim's Sync must not
    // dereference its render param.
    PXR_NS::HdRenderParam *GetRenderParam() const override { return nullptr; }
    PXR_NS::HdResourceRegistrySharedPtr GetResourceRegistry() const override { return resourceRegistry; }
    void SetRenderSetting(const PXR_NS::TfToken &key, const PXR_NS::VtValue &value) override;
    PXR_NS::VtValue GetRenderSetting(const PXR_NS::TfToken &key) const override {
        return HdRenderDelegate::GetRenderSetting(key);
    }
    PXR_NS::VtDictionary GetRenderStats() const override;
    bool InvokeCommand(const PXR_NS::TfToken &, const PXR_NS::HdCommandArgs &) override { return true; }
    bool IsPauseSupported() const override { return true; }
    bool Pause() override;
    bool Resume() override { return true; }
    PXR_NS::HdRenderPassSharedPtr CreateRenderPass(PXR_NS::HdRenderIndex *index,
                                                   const PXR_NS::HdRprimCollection &collection) override;
    PXR_NS::HdInstancer *CreateInstancer(PXR_NS::HdSceneDelegate *delegate, const PXR_NS::SdfPath &id) override;
    void DestroyInstancer(PXR_NS::HdInstancer *instancer) override;
    PXR_NS::HdRprim *CreateRprim(const PXR_NS::TfToken &typeId, const PXR_NS::SdfPath &rprimId) override;
    void DestroyRprim(PXR_NS::HdRprim *rprim) override;
    PXR_NS::HdSprim *CreateSprim(const PXR_NS::TfToken &typeId, const PXR_NS::SdfPath &sprimId) override;
    // No fallback prims: Hydra renders without them.
    PXR_NS::HdSprim *CreateFallbackSprim(const PXR_NS::TfToken &) override { return nullptr; }
    void DestroySprim(PXR_NS::HdSprim *sprim) override;
    PXR_NS::HdBprim *CreateBprim(const PXR_NS::TfToken &typeId, const PXR_NS::SdfPath &bprimId) override;
    PXR_NS::HdBprim *CreateFallbackBprim(const PXR_NS::TfToken &) override { return nullptr; }
    void DestroyBprim(PXR_NS::HdBprim *bprim) override;
    void CommitResources(PXR_NS::HdChangeTracker *tracker) override;
    PXR_NS::TfToken GetMaterialBindingPurpose() const override;
    PXR_NS::TfTokenVector GetMaterialRenderContexts() const override;
    PXR_NS::TfTokenVector GetShaderSourceTypes() const override;
    PXR_NS::HdAovDescriptor GetDefaultAovDescriptor(const PXR_NS::TfToken &name) const override;
    void SetTerminalSceneIndex(const PXR_NS::HdSceneIndexBaseRefPtr &index) override;

    orvane::RenderCore *GetRenderCore() const { return renderCore.get(); }
    HdKsRenderThread *GetRenderThread() const { return renderThread.get(); }
    orvane::PostProcessor *GetPostProcessor() const { return postProcessor.get(); }
    HdKsRenderState &State() { return state; }
    bool DenoiserEnabled() const { return denoiserEnabled; }
    bool PreviewMode() const { return previewMode; }
    const std::string &BackendName() const { return backendName; }

private:
    // Called once from each constructor's body, after the backend name and mode are initialised;
    // it reads the name to initialise the core.
    void SetUp(bool remote);

    // First member: it outlives the render thread and every prim.
    HdKsRenderState state;
    std::string backendName;
    std::unique_ptr<orvane::RenderCore> renderCore;
    // Declared after the core yet must be freed after it, since the core holds its address; the
    // destructor resets both by hand for this reason.
    std::unique_ptr<orvane::PostProcessor> postProcessor;
    // Obtained from the core and not owned. Prims keep receiving this pointer, so it must not be
    // used after the core is reset.
    orvane::Scene *scene = nullptr;
    PXR_NS::HdResourceRegistrySharedPtr resourceRegistry;
    PXR_NS::HdSceneIndexBaseRefPtr terminalSceneIndex;
    // Uses the core and the state, so it is the last part made and the first torn down.
    std::unique_ptr<HdKsRenderThread> renderThread;
    bool denoiserEnabled = false;
    // Selects the shorter rprim and sprim lists: meshes only, and no materials. The bprim list is
    // the same in both modes.
    bool previewMode = false;
};
