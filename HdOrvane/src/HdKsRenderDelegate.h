#pragma once
// The Hydra render delegate: owns one render core (local or remote), its
// progressive post-process graph and the render thread; lists the prim types
// it supports, creates and destroys prims, answers Hydra's queries and turns
// render settings into core settings.

#include "hd/HdRenderDelegate.h"
#include "hd/HdRenderParam.h"

#include <memory>
#include <string>

namespace orvane {
class PostProcessor;
class RenderCore;
class Scene;
} // namespace orvane

class HdKsRenderThread;

class HdKsRenderDelegate : public HdRenderDelegate {
public:
    HdKsRenderDelegate(const std::string &backendName, bool preview, bool remote);
    HdKsRenderDelegate(const std::string &backendName, const HdRenderSettingsMap &settings, bool preview,
                       bool remote);
    ~HdKsRenderDelegate() override;

    const TfTokenVector &GetSupportedRprimTypes() const override;
    const TfTokenVector &GetSupportedSprimTypes() const override;
    const TfTokenVector &GetSupportedBprimTypes() const override;
    HdRenderParam *GetRenderParam() const override { return nullptr; }
    HdResourceRegistrySharedPtr GetResourceRegistry() const override { return resourceRegistry; }
    void SetRenderSetting(const TfToken &key, const VtValue &value) override;
    VtValue GetRenderSetting(const TfToken &key) const override { return HdRenderDelegate::GetRenderSetting(key); }
    VtDictionary GetRenderStats() const override;
    bool InvokeCommand(const TfToken &, const HdCommandArgs &) override { return true; }
    bool Pause() override;
    bool Resume() override { return true; }
    HdRenderPassSharedPtr CreateRenderPass(HdRenderIndex *index, const HdRprimCollection &collection) override;
    HdInstancer *CreateInstancer(HdSceneDelegate *delegate, const SdfPath &id) override;
    void DestroyInstancer(HdInstancer *instancer) override;
    HdRprim *CreateRprim(const TfToken &typeId, const SdfPath &rprimId) override;
    void DestroyRprim(HdRprim *rprim) override;
    HdSprim *CreateSprim(const TfToken &typeId, const SdfPath &sprimId) override;
    HdSprim *CreateFallbackSprim(const TfToken &) override { return nullptr; }
    void DestroySprim(HdSprim *sprim) override;
    HdBprim *CreateBprim(const TfToken &typeId, const SdfPath &bprimId) override;
    HdBprim *CreateFallbackBprim(const TfToken &) override { return nullptr; }
    void DestroyBprim(HdBprim *bprim) override;
    void CommitResources(HdChangeTracker *tracker) override;
    TfToken GetMaterialBindingPurpose() const override;
    TfTokenVector GetMaterialRenderContexts() const override;
    TfTokenVector GetShaderSourceTypes() const override;
    HdAovDescriptor GetDefaultAovDescriptor(const TfToken &name) const override;
    void SetTerminalSceneIndex(const HdSceneIndexBaseRefPtr &index) override;

    orvane::RenderCore *GetRenderCore() const { return renderCore.get(); }
    HdKsRenderThread *GetRenderThread() const { return renderThread.get(); }
    orvane::PostProcessor *GetPostProcessor() const { return postProcessor.get(); }
    bool DenoiserEnabled() const { return denoiserEnabled; }
    bool PreviewMode() const { return previewMode; }
    const std::string &BackendName() const { return backendName; }

private:
    void SetUp(bool remote);

    HdRenderParam renderParam;
    std::string backendName;
    std::unique_ptr<orvane::RenderCore> renderCore;
    std::unique_ptr<orvane::PostProcessor> postProcessor;
    orvane::Scene *scene = nullptr;
    HdResourceRegistrySharedPtr resourceRegistry;
    HdSceneIndexBaseRefPtr terminalSceneIndex;
    std::unique_ptr<HdKsRenderThread> renderThread;
    bool denoiserEnabled = false;
    bool previewMode = false;
};
