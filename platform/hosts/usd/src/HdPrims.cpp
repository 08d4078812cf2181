// The prim bases' own behaviour.
#include "hd/HdBasisCurves.h"
#include "hd/HdBprim.h"
#include "hd/HdPoints.h"
#include "hd/HdCamera.h"
#include "hd/HdChangeTracker.h"
#include "hd/HdInstancer.h"
#include "hd/HdLight.h"
#include "hd/HdMaterial.h"
#include "hd/HdMesh.h"
#include "hd/HdRenderBuffer.h"
#include "hd/HdRenderDelegate.h"
#include "hd/HdRenderIndex.h"
#include "hd/HdRenderPass.h"
#include "hd/HdRendererPlugin.h"
#include "hd/HdRprim.h"
#include "hd/HdSceneDelegate.h"
#include "hd/HdSprim.h"
#include "hd/HdTokens.h"

HdRprim::~HdRprim() = default;
void HdRprim::Finalize(HdRenderParam *) {}
void HdRprim::UpdateRenderTag(HdSceneDelegate *, HdRenderParam *) {}
// The id is fetched again only when its bit is set, but the sync is requested each time an id is
// known. An instancer that changed is therefore brought up to date even if this prim's link to it
// did not.
void HdRprim::_UpdateInstancer(HdSceneDelegate *delegate, HdDirtyBits *dirtyBits) {
    if (*dirtyBits & HdChangeTracker::DirtyInstancer) instancerId = delegate->GetInstancerId(id);
    if (!instancerId.IsEmpty()) delegate->GetRenderIndex().SyncInstancer(instancerId);
}
// Asks the delegate on each call, whatever the dirty bits say.
void HdRprim::_UpdateVisibility(HdSceneDelegate *delegate, HdDirtyBits *) { visible = delegate->GetVisible(id); }

HdMesh::~HdMesh() = default;
const TfTokenVector &HdMesh::GetBuiltinPrimvarNames() const {
    // Static, so the returned reference stays valid and the list is built once.
    static const TfTokenVector names{HdTokens->points, HdTokens->normals};
    return names;
}

HdBasisCurves::~HdBasisCurves() = default;
const TfTokenVector &HdBasisCurves::GetBuiltinPrimvarNames() const {
    static const TfTokenVector names{HdTokens->points, HdTokens->widths};
    return names;
}
HdPoints::~HdPoints() = default;
const TfTokenVector &HdPoints::GetBuiltinPrimvarNames() const {
    static const TfTokenVector names{HdTokens->points, HdTokens->widths};
    return names;
}

HdSprim::~HdSprim() = default;
void HdSprim::Finalize(HdRenderParam *) {}
HdCamera::~HdCamera() = default;
void HdCamera::Sync(HdSceneDelegate *delegate, HdRenderParam *, HdDirtyBits *dirtyBits) {
    // Without DirtyParams the shutter times stay as they are. The bits are not cleared here; the
    // render index resets its entry after Sync.
    if (!(*dirtyBits & DirtyParams)) return;
    const VtValue open = delegate->GetCameraParamValue(GetId(), HdCameraTokens->shutterOpen);
    const VtValue close = delegate->GetCameraParamValue(GetId(), HdCameraTokens->shutterClose);
    // Only a held double is taken. An empty value or one of another type, float included, keeps
    // the previous time.
    if (open.IsHolding<double>()) shutterOpen = open.UncheckedGet<double>();
    if (close.IsHolding<double>()) shutterClose = close.UncheckedGet<double>();
}
HdLight::~HdLight() = default;
HdMaterial::~HdMaterial() = default;

HdBprim::~HdBprim() = default;
void HdBprim::Finalize(HdRenderParam *) {}
HdRenderBuffer::~HdRenderBuffer() = default;
// Storage is allocated again only when the description changed; the bits are then cleared in
// either case.
void HdRenderBuffer::Sync(HdSceneDelegate *delegate, HdRenderParam *, HdDirtyBits *dirtyBits) {
    if (*dirtyBits & DirtyDescription) {
        const HdRenderBufferDescriptor desc = delegate->GetRenderBufferDescriptor(GetId());
        Allocate(desc.dimensions, desc.format, desc.multiSampled);
    }
    *dirtyBits = Clean;
}
// Runs before the delegate destroys the buffer, so the storage is released while the derived
// object is still whole.
void HdRenderBuffer::Finalize(HdRenderParam *) { _Deallocate(); }

HdInstancer::~HdInstancer() = default;
// A new instancer starts with all scene bits set, so the first SyncInstancer call reaches its
// Sync.
HdDirtyBits HdInstancer::GetInitialDirtyBitsMask() const { return HdChangeTracker::AllSceneDirtyBits; }
// Refreshes only the stored parent id; syncing the parent is left to the render index.
void HdInstancer::_UpdateInstancer(HdSceneDelegate *sceneDelegate, HdDirtyBits *dirtyBits) {
    if (*dirtyBits & HdChangeTracker::DirtyInstancer) parentId = sceneDelegate->GetInstancerId(id);
}
// One call is enough for the whole chain, because SyncInstancer climbs to the parents itself.
void HdInstancer::_SyncInstancerAndParents(HdRenderIndex &index, const SdfPath &instancerId) {
    index.SyncInstancer(instancerId);
}

HdRenderPass::~HdRenderPass() = default;
HdRenderDelegate::~HdRenderDelegate() = default;
void HdRenderDelegate::SetRenderSetting(const TfToken &key, const VtValue &value) { _settingsMap[key] = value; }
// An unknown key answers an empty VtValue, which differs from a setting that was stored with a
// value.
VtValue HdRenderDelegate::GetRenderSetting(const TfToken &key) const {
    const auto it = _settingsMap.find(key);
    return it == _settingsMap.end() ? VtValue() : it->second;
}
TfToken HdRenderDelegate::GetMaterialBindingPurpose() const { return HdTokens->preview; }
HfPluginBase::~HfPluginBase() = default;
HdRendererPlugin::~HdRendererPlugin() = default;

// An instancer that was never marked reports Clean. The lock is needed because prims sync on
// several threads.
HdDirtyBits HdChangeTracker::GetInstancerDirtyBits(const SdfPath &id) const {
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = instancerBits.find(id);
    return it == instancerBits.end() ? Clean : it->second;
}
// Replaces the stored bits with newBits, so bits passed here remain set afterwards.
void HdChangeTracker::MarkInstancerClean(const SdfPath &id, HdDirtyBits newBits) {
    std::lock_guard<std::mutex> lock(mutex);
    instancerBits[id] = newBits;
}
// Bits add up until the next MarkInstancerClean: marking 1 and then 4 leaves 5. A first mark
// starts from zero.
void HdChangeTracker::MarkInstancerDirty(const SdfPath &id, HdDirtyBits bits) {
    std::lock_guard<std::mutex> lock(mutex);
    instancerBits[id] |= bits;
}
