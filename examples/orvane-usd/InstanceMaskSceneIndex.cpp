/*
 * Finds the point instancers whose ids may be animated and, at a new time, tells observers that
 * their masks have changed. The filter alters no data: the dirty notice alone makes Hydra pull the
 * mask again. The legacy path uses only the search.
 */
#include "InstanceMaskSceneIndex.h"

#include <pxr/imaging/hd/instancerTopologySchema.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usdGeom/pointInstancer.h>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::usd {

SdfPathVector InstancersWithVaryingIds(const UsdStageRefPtr &stage) {
    SdfPathVector found;
    if (!stage) return found;
    for (const UsdPrim &prim : stage->Traverse()) {
        if (!prim.IsA<UsdGeomPointInstancer>()) continue;
        const UsdAttribute ids = UsdGeomPointInstancer(prim).GetIdsAttr();
        // The test is conservative: several time samples are enough, even if their values are
        // equal.
        if (ids && ids.ValueMightBeTimeVarying()) found.push_back(prim.GetPath());
    }
    return found;
}

InstanceMaskSceneIndexRefPtr InstanceMaskSceneIndex::New(const HdSceneIndexBaseRefPtr &input,
                                                         const UsdStageRefPtr &stage, UsdTimeCode time) {
    // The constructor is private, and TfCreateRefPtr takes over the new object's first reference.
    return TfCreateRefPtr(new InstanceMaskSceneIndex(input, stage, time));
}

InstanceMaskSceneIndex::InstanceMaskSceneIndex(const HdSceneIndexBaseRefPtr &input, const UsdStageRefPtr &stage,
                                               UsdTimeCode time)
    : HdKsForwardingSceneIndex(input), stage(stage), time(time) {}

void InstanceMaskSceneIndex::SetTime(UsdTimeCode newTime) {
    // Nothing is dirtied when the time stays the same.
    if (newTime == time) return;
    time = newTime;
    // Only the mask: the rest of the instancer's topology (its prototypes)
    // is what UsdImaging propagates its prototypes from.
    const HdDataSourceLocator mask =
        HdInstancerTopologySchema::GetDefaultLocator().Append(HdInstancerTopologySchemaTokens->mask);
    HdSceneIndexObserver::DirtiedPrimEntries dirtied;
    // Searched anew at each new time, so stage edits need no tracking here.
    for (const SdfPath &path : InstancersWithVaryingIds(stage)) dirtied.emplace_back(path, HdDataSourceLocatorSet{mask});
    if (!dirtied.empty()) _SendPrimsDirtied(dirtied);
}

} // namespace orvane::usd
