#pragma once
// A filtering scene index that passes its input on as it comes: every prim,
// every child list and every notice. The delegate's own filters, and
// orvane-usd's, derive from it and override only what they change (a
// prim's data, its children, one kind of notice).

#include <pxr/imaging/hd/filteringSceneIndex.h>

class HdKsForwardingSceneIndex : public PXR_NS::HdSingleInputFilteringSceneIndexBase {
public:
    PXR_NS::HdSceneIndexPrim GetPrim(const PXR_NS::SdfPath &path) const override {
        return _GetInputSceneIndex()->GetPrim(path);
    }
    PXR_NS::SdfPathVector GetChildPrimPaths(const PXR_NS::SdfPath &path) const override {
        return _GetInputSceneIndex()->GetChildPrimPaths(path);
    }

protected:
    explicit HdKsForwardingSceneIndex(const PXR_NS::HdSceneIndexBaseRefPtr &input)
        : PXR_NS::HdSingleInputFilteringSceneIndexBase(input) {}

    void _PrimsAdded(const PXR_NS::HdSceneIndexBase &,
                     const PXR_NS::HdSceneIndexObserver::AddedPrimEntries &entries) override {
        _SendPrimsAdded(entries);
    }
    void _PrimsRemoved(const PXR_NS::HdSceneIndexBase &,
                       const PXR_NS::HdSceneIndexObserver::RemovedPrimEntries &entries) override {
        _SendPrimsRemoved(entries);
    }
    void _PrimsDirtied(const PXR_NS::HdSceneIndexBase &,
                       const PXR_NS::HdSceneIndexObserver::DirtiedPrimEntries &entries) override {
        _SendPrimsDirtied(entries);
    }
};
