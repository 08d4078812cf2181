/*
 * Overlays the material bindings that UsdShade computes onto the prims of an input scene index,
 * for the parts of a stage where collection bindings are authored. Resolve walks the stage up
 * front and builds a table from prim path to bindings, which GetPrim consults on each query. Stage
 * edits do not rebuild that table: StageChanged just raises a flag, and ApplyPendingUpdates later
 * does the recomputing and tells observers. An edit therefore stays invisible here until
 * ApplyPendingUpdates is called.
 */
#include "CollectionBindingSceneIndex.h"

#include <pxr/base/tf/stringUtils.h>
#include <pxr/imaging/hd/containerDataSourceEditor.h>
#include <pxr/imaging/hd/materialBindingSchema.h>
#include <pxr/imaging/hd/materialBindingsSchema.h>
#include <pxr/imaging/hd/retainedDataSource.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usdGeom/imageable.h>
#include <pxr/usd/usdGeom/subset.h>
#include <pxr/usd/usdShade/materialBindingAPI.h>
#include <pxr/usd/usdShade/tokens.h>

#include <unordered_map>
#include <unordered_set>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::usd {

namespace {

const std::string &CollectionBindingPrefix() {
    // The trailing colon limits matches to names with a further part after the token,
    // purpose-specific bindings included.
    static const std::string prefix = UsdShadeTokens->materialBindingCollection.GetString() + ":";
    return prefix;
}

// Whether the prim authors a collection binding of any purpose.
bool AuthorsCollectionBinding(const UsdPrim &prim) {
    // GetRelationship is invalid for an attribute, so an attribute that merely shares the prefix
    // does not count.
    for (const TfToken &name : prim.GetAuthoredPropertyNames())
        if (TfStringStartsWith(name.GetString(), CollectionBindingPrefix()) && prim.GetRelationship(name))
            return true;
    return false;
}

// The purposes Hydra's material bindings are keyed by, as UsdShade names
// them.
const TfTokenVector &Purposes() {
    static const TfTokenVector purposes{UsdShadeTokens->allPurpose, UsdShadeTokens->full, UsdShadeTokens->preview};
    return purposes;
}

} // namespace

// A path in the map has its input bindings overridden, even where no material was found; a path
// not in it keeps them.
struct CollectionBindingSceneIndex::Resolution {
    // Per prim, the material data source of its material bindings.
    std::unordered_map<SdfPath, HdContainerDataSourceHandle, SdfPath::Hash> bindings;
};

namespace {

std::shared_ptr<const CollectionBindingSceneIndex::Resolution> Resolve(const UsdStageRefPtr &stage) {
    auto resolution = std::make_shared<CollectionBindingSceneIndex::Resolution>();
    // The prims beneath a prim that authors a collection binding (each
    // once, a nested one's within its outer one's range), that Hydra draws
    // or binds: imageable prims and geometry subsets.
    std::vector<UsdPrim> reached;
    UsdPrimRange range = stage->Traverse();
    for (auto it = range.begin(); it != range.end(); ++it) {
        if (!AuthorsCollectionBinding(*it)) continue;
        UsdPrimRange beneath(*it);
        for (const UsdPrim &prim : beneath)
            if (prim.IsA<UsdGeomImageable>() || prim.IsA<UsdGeomSubset>()) reached.push_back(prim);
        // The inner range has already gathered this subtree. If /A and /A/B both author a binding,
        // going on into /A would gather /A/B a second time.
        it.PruneChildren();
    }
    if (reached.empty()) return resolution;
    std::vector<std::vector<UsdShadeMaterial>> bound;
    // Indexed as bound[purpose][prim], in the orders of Purposes() and reached; the loop below
    // relies on both.
    for (const TfToken &purpose : Purposes())
        bound.push_back(UsdShadeMaterialBindingAPI::ComputeBoundMaterials(reached, purpose));
    for (size_t i = 0; i < reached.size(); ++i) {
        TfTokenVector names;
        std::vector<HdDataSourceBaseHandle> values;
        for (size_t p = 0; p < Purposes().size(); ++p) {
            // A purpose with no material still gets an entry, holding an empty path.
            const SdfPath material = bound[p][i] ? bound[p][i].GetPath() : SdfPath();
            names.push_back(Purposes()[p]);
            values.push_back(HdMaterialBindingSchema::Builder()
                                 .SetPath(HdRetainedTypedSampledDataSource<SdfPath>::New(material))
                                 .Build());
        }
        resolution->bindings.emplace(reached[i].GetPath(),
                                     HdRetainedContainerDataSource::New(names.size(), names.data(), values.data()));
    }
    return resolution;
}

void DirtyAll(const CollectionBindingSceneIndex::Resolution &of, HdSceneIndexObserver::DirtiedPrimEntries &dirtied) {
    for (const auto &[path, bindings] : of.bindings)
        dirtied.emplace_back(path, HdDataSourceLocatorSet{HdMaterialBindingsSchema::GetDefaultLocator()});
}

} // namespace

CollectionBindingSceneIndexRefPtr CollectionBindingSceneIndex::New(const HdSceneIndexBaseRefPtr &input,
                                                                   const UsdStageRefPtr &stage) {
    return TfCreateRefPtr(new CollectionBindingSceneIndex(input, stage));
}

CollectionBindingSceneIndex::CollectionBindingSceneIndex(const HdSceneIndexBaseRefPtr &input,
                                                         const UsdStageRefPtr &stage)
    : HdKsForwardingSceneIndex(input), stage(stage), resolution(Resolve(stage)) {
    stageKey = TfNotice::Register(TfCreateWeakPtr(this), &CollectionBindingSceneIndex::StageChanged,
                                  UsdStageWeakPtr(stage));
}

CollectionBindingSceneIndex::~CollectionBindingSceneIndex() { TfNotice::Revoke(stageKey); }

// A prim without a data source is returned as it came, so the overlay never gives data to a path
// the input has none for.
HdSceneIndexPrim CollectionBindingSceneIndex::GetPrim(const SdfPath &path) const {
    HdSceneIndexPrim prim = _GetInputSceneIndex()->GetPrim(path);
    if (!prim.dataSource) return prim;
    const auto it = resolution->bindings.find(path);
    if (it != resolution->bindings.end())
        prim.dataSource = HdContainerDataSourceEditor(prim.dataSource)
                              .Set(HdMaterialBindingsSchema::GetDefaultLocator(), it->second)
                              .Finish();
    return prim;
}

void CollectionBindingSceneIndex::ApplyPendingUpdates() {
    if (!stageEdited) return;
    // Cleared before resolving, so that an edit announced during the work raises it again for the
    // next call.
    stageEdited = false;
    HdSceneIndexObserver::DirtiedPrimEntries dirtied;
    // Both tables are dirtied: a prim that left the reach of a binding is only in the old one, a
    // newly reached prim only in the new.
    DirtyAll(*resolution, dirtied);
    resolution = Resolve(stage);
    DirtyAll(*resolution, dirtied);
    // Sent once the new table is in place, since observers may call GetPrim while handling it.
    if (!dirtied.empty()) _SendPrimsDirtied(dirtied);
}

void CollectionBindingSceneIndex::StageChanged(const UsdNotice::ObjectsChanged &notice, const UsdStageWeakPtr &) {
    if (!notice.GetResyncedPaths().empty()) {
        stageEdited = true;
        return;
    }
    for (const SdfPath &path : notice.GetChangedInfoOnlyPaths()) {
        const std::string &name = path.GetName();
        // Direct bindings count too, as they compete with collection bindings in the result. An
        // edit of "collection:lit:includes" raises the flag, one of "xformOp:translate" does not.
        if (path.IsPropertyPath() && (TfStringStartsWith(name, UsdShadeTokens->materialBinding.GetString()) ||
                                      TfStringStartsWith(name, "collection:"))) {
            stageEdited = true;
            return;
        }
    }
}

} // namespace orvane::usd
