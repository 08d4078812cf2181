/*
 * Defines the calls through which Hydra drives a renderer. The renderer states which prim types it
 * supports, creates and destroys prims of those types by name, and builds render passes over
 * collections. Pure virtual methods must be supplied; the others have defaults that report an
 * optional feature as absent. Settings given at construction are kept in a map that subclasses
 * share.
 */
#pragma once
// The renderer's side of Hydra: prim types, prim creation, render passes,
// settings and statistics, all as virtual slots a renderer overrides.

#include "USD_API.h"
#include "hd/HdRenderPass.h"
#include "hd/HdSceneIndexBase.h"
#include "hd/HdTypes.h"
#include "sdf/SdfPath.h"
#include "tf/TfToken.h"
#include "vt/VtValue.h"

#include <map>
#include <memory>

class HdBprim;
class HdInstancer;
class HdRenderParam;
class HdRprim;
class HdSceneDelegate;
class HdSprim;

using HdRenderSettingsMap = std::map<TfToken, VtValue>;
using HdCommandArgs = VtDictionary;

struct HdAovDescriptor {
    HdAovDescriptor() = default;
    // Leaves aovSettings empty; a caller that needs them fills them in afterwards.
    HdAovDescriptor(HdFormat format, bool multiSampled, VtValue clearValue)
        : format(format), multiSampled(multiSampled), clearValue(std::move(clearValue)) {}
    HdFormat format = HdFormatInvalid;
    bool multiSampled = false;
    VtValue clearValue;
    VtDictionary aovSettings;
};

// Has no interface beyond its virtual destructor, which lets a renderer's own registry be held and
// destroyed through this base.
class HdResourceRegistry {
public:
    virtual ~HdResourceRegistry() = default;
};
using HdResourceRegistrySharedPtr = std::shared_ptr<HdResourceRegistry>;


class USD_API HdRenderDelegate {
public:
    virtual ~HdRenderDelegate();

    virtual const TfTokenVector &GetSupportedRprimTypes() const = 0;
    virtual const TfTokenVector &GetSupportedSprimTypes() const = 0;
    virtual const TfTokenVector &GetSupportedBprimTypes() const = 0;
    // Null unless overridden, so a prim that receives the render parameter can rely on it only
    // with a delegate that supplies one.
    virtual HdRenderParam *GetRenderParam() const { return nullptr; }
    virtual HdResourceRegistrySharedPtr GetResourceRegistry() const = 0;
    virtual void SetRenderSetting(const TfToken &key, const VtValue &value);
    virtual VtValue GetRenderSetting(const TfToken &key) const;
    virtual VtDictionary GetRenderStats() const { return {}; }
    // False tells the caller that the command was not carried out; Pause and Resume below answer
    // in the same way.
    virtual bool InvokeCommand(const TfToken &command, const HdCommandArgs &args) { return false; }
    virtual bool Pause() { return false; }
    virtual bool Resume() { return false; }
    virtual HdRenderPassSharedPtr CreateRenderPass(HdRenderIndex *index, const HdRprimCollection &collection) = 0;
    // Prims are handed out as raw pointers and given back through the matching Destroy call, so
    // the renderer decides how they are allocated and freed.
    virtual HdInstancer *CreateInstancer(HdSceneDelegate *delegate, const SdfPath &id) = 0;
    virtual void DestroyInstancer(HdInstancer *instancer) = 0;
    virtual HdRprim *CreateRprim(const TfToken &typeId, const SdfPath &rprimId) = 0;
    virtual void DestroyRprim(HdRprim *rprim) = 0;
    virtual HdSprim *CreateSprim(const TfToken &typeId, const SdfPath &sprimId) = 0;
    // Takes no path, since a fallback stands in for a prim that the scene does not provide.
    virtual HdSprim *CreateFallbackSprim(const TfToken &typeId) = 0;
    virtual void DestroySprim(HdSprim *sprim) = 0;
    virtual HdBprim *CreateBprim(const TfToken &typeId, const SdfPath &bprimId) = 0;
    virtual HdBprim *CreateFallbackBprim(const TfToken &typeId) = 0;
    virtual void DestroyBprim(HdBprim *bprim) = 0;
    // Called after the prims have synced and before the render passes execute, which makes it the
    // place to finish work that the syncs queued.
    virtual void CommitResources(class HdChangeTracker *tracker) = 0;
    virtual TfToken GetMaterialBindingPurpose() const;
    virtual TfTokenVector GetMaterialRenderContexts() const { return {}; }
    virtual TfTokenVector GetShaderSourceTypes() const { return {}; }
    // The default has an invalid format, which marks the named output as unsupported.
    virtual HdAovDescriptor GetDefaultAovDescriptor(const TfToken &name) const { return {}; }
    // An override that does not call this base version leaves terminalSceneIndex unchanged.
    virtual void SetTerminalSceneIndex(const HdSceneIndexBaseRefPtr &index) { terminalSceneIndex = index; }
    virtual void Update() {}

protected:
    HdRenderDelegate() = default;
    // Copies the settings, so later changes to the caller's map have no effect here.
    explicit HdRenderDelegate(const HdRenderSettingsMap &settings) : _settingsMap(settings) {}
    HdRenderSettingsMap _settingsMap;

private:
    HdSceneIndexBaseRefPtr terminalSceneIndex;
};
