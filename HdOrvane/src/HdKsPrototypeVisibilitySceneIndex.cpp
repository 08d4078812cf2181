// The visibility of instanced prototypes on Hydra's scene-index path. USD
// decides whether a point instancer's prototype draws from the prototype's
// own visibility (its root's and that of the prims between the root and the
// prim) and the instancer's, never from the prims that merely hold the
// prototype: prototypes are commonly kept under an invisible scope so that
// they do not draw where they are defined. UsdImaging's scene indices place
// each instancer's copy of a prototype beneath the prototype itself, so
// their flattened visibility inherits that scope's, and the instances of a
// prototype under an invisible parent would not draw (the legacy
// UsdImagingDelegate draws them). This filter gives every prim of a
// prototype copy (a prim whose instancedBy data names the prototype root it
// lies under) the visibility USD gives it, read from the scene before it was
// flattened (the input of the chain's HdFlatteningSceneIndex); without such
// a scene upstream it passes everything on unchanged. Appended for each of
// the renderer plug-ins, as the light-linking filter is.

#include "HdKsForwardingSceneIndex.h"
#include "HdKsRendererNames.h"

#include <pxr/imaging/hd/filteringSceneIndex.h>
#include <pxr/imaging/hd/flatteningSceneIndex.h>
#include <pxr/imaging/hd/instancedBySchema.h>
#include <pxr/imaging/hd/overlayContainerDataSource.h>
#include <pxr/imaging/hd/retainedDataSource.h>
#include <pxr/imaging/hd/sceneIndexPluginRegistry.h>
#include <pxr/imaging/hd/visibilitySchema.h>

#include <deque>
#include <mutex>
#include <set>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// The flattening scene indices upstream of `scene` (through merging,
// filtering and encapsulating scene indices), each with the scene it
// flattens.
struct Flattening {
    HdSceneIndexBaseRefPtr flattened, unflattened;
};
std::vector<Flattening> FlatteningScenes(const HdSceneIndexBaseRefPtr &scene) {
    std::vector<Flattening> found;
    std::deque<HdSceneIndexBaseRefPtr> open{scene};
    std::set<const HdSceneIndexBase *> seen;
    while (!open.empty()) {
        const HdSceneIndexBaseRefPtr next = open.front();
        open.pop_front();
        if (!next || !seen.insert(get_pointer(next)).second) continue;
        if (HdEncapsulatingSceneIndexBase *encapsulating = HdEncapsulatingSceneIndexBase::Cast(next)) {
            const std::vector<HdSceneIndexBaseRefPtr> inner = encapsulating->GetEncapsulatedScenes();
            open.insert(open.end(), inner.begin(), inner.end());
        }
        const HdFilteringSceneIndexBaseRefPtr filter = TfDynamic_cast<HdFilteringSceneIndexBaseRefPtr>(next);
        if (!filter) continue;
        const std::vector<HdSceneIndexBaseRefPtr> inputs = filter->GetInputScenes();
        if (TfDynamic_cast<HdFlatteningSceneIndexRefPtr>(next)) {
            if (!inputs.empty()) found.push_back({next, inputs.front()});
            continue;
        }
        open.insert(open.end(), inputs.begin(), inputs.end());
    }
    return found;
}

// The prim's visibility data (visible where it gives none): as authored in
// the unflattened scene, inherited in the flattened one.
bool Visible(const HdSceneIndexPrim &prim) {
    const HdBoolDataSourceHandle visibility = HdVisibilitySchema::GetFromParent(prim.dataSource).GetVisibility();
    return !visibility || visibility->GetTypedValue(0.0f);
}

class PrototypeVisibility : public HdKsForwardingSceneIndex {
public:
    static TfRefPtr<PrototypeVisibility> New(const HdSceneIndexBaseRefPtr &input) {
        return TfCreateRefPtr(new PrototypeVisibility(input));
    }

    HdSceneIndexPrim GetPrim(const SdfPath &path) const override {
        HdSceneIndexPrim prim = _GetInputSceneIndex()->GetPrim(path);
        if (!prim.dataSource) return prim;
        const SdfPath root = PrototypeRoot(prim, path);
        if (root.IsEmpty()) return prim;
        const HdSceneIndexBaseRefPtr unflattened = UnflattenedSceneOf(path);
        if (!unflattened) return prim;
        const bool visible = PrototypeVisible(*unflattened, prim, path, root);
        if (visible == Visible(prim)) return prim;
        static const HdContainerDataSourceHandle shown = Visibility(true), hidden = Visibility(false);
        prim.dataSource = HdOverlayContainerDataSource::New(visible ? shown : hidden, prim.dataSource);
        return prim;
    }

protected:
    explicit PrototypeVisibility(const HdSceneIndexBaseRefPtr &input) : HdKsForwardingSceneIndex(input) {}


private:
    static HdContainerDataSourceHandle Visibility(bool visible) {
        return HdRetainedContainerDataSource::New(
            HdVisibilitySchema::GetSchemaToken(),
            HdVisibilitySchema::Builder().SetVisibility(HdRetainedTypedSampledDataSource<bool>::New(visible)).Build());
    }

    // The prototype root among the prim's instancedBy roots that holds it
    // (the deepest); empty for a prim of no prototype copy.
    static SdfPath PrototypeRoot(const HdSceneIndexPrim &prim, const SdfPath &path) {
        const HdPathArrayDataSourceHandle roots = HdInstancedBySchema::GetFromParent(prim.dataSource).GetPrototypeRoots();
        if (!roots) return SdfPath();
        SdfPath found;
        for (const SdfPath &root : roots->GetTypedValue(0.0f))
            if (path.HasPrefix(root) && root.GetPathElementCount() > found.GetPathElementCount()) found = root;
        return found;
    }

    // Visible when no prim from the prim up to its prototype root is authored
    // invisible and every instancer that instances it is visible.
    bool PrototypeVisible(HdSceneIndexBase &unflattened, const HdSceneIndexPrim &prim, const SdfPath &path,
                          const SdfPath &root) const {
        for (SdfPath p = path; p.HasPrefix(root); p = p.GetParentPath()) {
            if (!Visible(unflattened.GetPrim(p))) return false;
            if (p == root) break;
        }
        const HdPathArrayDataSourceHandle instancers = HdInstancedBySchema::GetFromParent(prim.dataSource).GetPaths();
        if (!instancers) return true;
        for (const SdfPath &instancer : instancers->GetTypedValue(0.0f))
            if (instancer != path && !instancer.HasPrefix(root) && !Visible(GetPrim(instancer)))
                return false;
        return true;
    }

    // The scene that the flattening scene index holding the prim flattens;
    // null when none holds it. The render index adds its scenes after this
    // filter is made, so they are looked for when first needed.
    HdSceneIndexBaseRefPtr UnflattenedSceneOf(const SdfPath &path) const {
        std::lock_guard<std::mutex> lock(mutex);
        if (flattenings.empty()) flattenings = FlatteningScenes(_GetInputSceneIndex());
        for (const Flattening &f : flattenings)
            if (f.flattened->GetPrim(path).dataSource) return f.unflattened;
        return nullptr;
    }

    mutable std::mutex mutex;
    mutable std::vector<Flattening> flattenings; // under mutex
};

} // namespace

TF_REGISTRY_FUNCTION(HdSceneIndexPlugin) {
    const auto append = [](const std::string &, const HdSceneIndexBaseRefPtr &input,
                           const HdContainerDataSourceHandle &) -> HdSceneIndexBaseRefPtr {
        return PrototypeVisibility::New(input);
    };
    for (const char *renderer : HdKsRendererDisplayNames)
        HdSceneIndexPluginRegistry::GetInstance().RegisterSceneIndexForRenderer(
            renderer, append, nullptr, 0, HdSceneIndexPluginRegistry::InsertionOrderAtStart);
}
