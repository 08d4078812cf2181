#pragma once
// Collection material bindings on UsdImaging's scene-index path. This USD's
// scene indices resolve a prim's direct bindings and their strengths, but
// no collection binding ("material:binding:collection:*"): a prim a
// collection binds keeps its direct binding, else none. This filter, put
// after the last of UsdImaging's scene indices, gives every prim that such
// a binding can reach (a prim of the scene beneath a prim that authors one,
// that prim too) the materials UsdShade binds to it
// (UsdShadeMaterialBindingAPI::ComputeBoundMaterial, for the all-purpose,
// full and preview purposes, each falling back to the all-purpose binding
// as UsdShade's rule says), in place of UsdImaging's; every other prim is
// left as it is, and a stage without collection bindings passes through
// untouched.
//
// Not reached: prims inside native instances (the scene indices hand them
// over under their prototypes' paths, not the stage's).
//
// The client calls ApplyPendingUpdates after the stage scene index's: after
// an edit of the stage that can change a binding or a collection (a resync,
// a property under "material:binding" or "collection:"), the bindings are
// computed again and every prim whose result may have changed is dirtied.

#include "HdKsForwardingSceneIndex.h"

#include <pxr/usd/usd/notice.h>
#include <pxr/usd/usd/stage.h>

#include <atomic>
#include <memory>

namespace orvane::usd {

class CollectionBindingSceneIndex;
using CollectionBindingSceneIndexRefPtr = PXR_NS::TfRefPtr<CollectionBindingSceneIndex>;

class CollectionBindingSceneIndex : public HdKsForwardingSceneIndex {
public:
    static CollectionBindingSceneIndexRefPtr New(const PXR_NS::HdSceneIndexBaseRefPtr &input,
                                                 const PXR_NS::UsdStageRefPtr &stage);
    ~CollectionBindingSceneIndex() override;

    PXR_NS::HdSceneIndexPrim GetPrim(const PXR_NS::SdfPath &path) const override;

    void ApplyPendingUpdates();

    // The prims resolved, and their materials.
    struct Resolution;

private:
    CollectionBindingSceneIndex(const PXR_NS::HdSceneIndexBaseRefPtr &input, const PXR_NS::UsdStageRefPtr &stage);
    void StageChanged(const PXR_NS::UsdNotice::ObjectsChanged &notice, const PXR_NS::UsdStageWeakPtr &sender);

    PXR_NS::UsdStageRefPtr stage;
    std::shared_ptr<const Resolution> resolution;
    PXR_NS::TfNotice::Key stageKey;
    std::atomic<bool> stageEdited{false};
};

} // namespace orvane::usd
