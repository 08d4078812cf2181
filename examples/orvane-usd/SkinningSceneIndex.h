#pragma once
// UsdSkel on UsdImaging's scene-index path. The scene indices of this USD
// have no skeleton support (its skeleton adapters print "Datasource support
// not yet added for adapter ..."): a SkelRoot or Skeleton prim reaches the
// scene with no data, so that everything beneath it loses the prim's
// transform and visibility, and a prim bound to a skeleton keeps its rest
// pose. This filter, put right after the stage scene index, resolves both
// from the stage with UsdSkel's own queries, as USD's skinning defines them
// (UsdSkelBakeSkinning gives the same points):
// - a SkelRoot or Skeleton prim gets the data of a plain USD prim of its
//   kind (transform, visibility, purpose, extent, primvars);
// - a point-based prim (mesh, curves, points) bound to a skeleton gets its
//   posed points: its own points, deformed by its blend shapes at the
//   animation's weights, then skinned by the skeleton's animated joints
//   (linear or dual-quaternion, as the prim says), in the prim's own space;
//   its authored normals (per point or per face corner, unindexed) are
//   deformed alike. Values follow the scene's time and any shutter offset.
//   The skinning's own primvars ("skel:jointIndices", ...) are consumed.
// Not posed: prims bound to a skeleton inside a native instance's
// prototype, and rigidly bound prims that are not point-based (their
// transform would be skinned).
//
// The client calls SetTime with the stage scene index's time (the posed
// prims whose pose can change are dirtied then) and ApplyPendingUpdates
// after the stage scene index's (after an edit of the stage every skeleton
// binding is found again and each posed prim dirtied).

#include "HdKsForwardingSceneIndex.h"

#include <pxr/usd/usd/notice.h>
#include <pxr/usd/usd/stage.h>

#include <atomic>
#include <memory>

namespace orvane::usd {

class SkinningSceneIndex;
using SkinningSceneIndexRefPtr = PXR_NS::TfRefPtr<SkinningSceneIndex>;

class SkinningSceneIndex : public HdKsForwardingSceneIndex {
public:
    static SkinningSceneIndexRefPtr New(const PXR_NS::HdSceneIndexBaseRefPtr &input,
                                        const PXR_NS::UsdStageRefPtr &stage, PXR_NS::UsdTimeCode time);
    ~SkinningSceneIndex() override;

    PXR_NS::HdSceneIndexPrim GetPrim(const PXR_NS::SdfPath &path) const override;
    PXR_NS::SdfPathVector GetChildPrimPaths(const PXR_NS::SdfPath &path) const override;

    void SetTime(PXR_NS::UsdTimeCode time);
    void ApplyPendingUpdates();

    // What it resolves, and how; shared with the data sources it hands out,
    // which may outlive a rebuild.
    struct Bindings;

private:
    SkinningSceneIndex(const PXR_NS::HdSceneIndexBaseRefPtr &input, const PXR_NS::UsdStageRefPtr &stage,
                       PXR_NS::UsdTimeCode time);
    void StageChanged(const PXR_NS::UsdNotice::ObjectsChanged &notice, const PXR_NS::UsdStageWeakPtr &sender);
    // The dirty notices of every resolved prim: a posed prim's points and
    // primvars, all of a skeleton prim's data, or only what can change with
    // time.
    void DirtyAll(const Bindings &bindings, PXR_NS::HdSceneIndexObserver::DirtiedPrimEntries &dirtied) const;

    PXR_NS::UsdStageRefPtr stage;
    std::shared_ptr<Bindings> bindings;
    PXR_NS::TfNotice::Key stageKey;
    std::atomic<bool> stageEdited{false};
};

} // namespace orvane::usd
