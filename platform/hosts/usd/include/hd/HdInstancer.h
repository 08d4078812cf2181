#pragma once
// The base of instancers: the placements of prototypes, owned by the render
// index.

#include "USD_API.h"
#include "hd/HdTypes.h"
#include "sdf/SdfPath.h"

class HdSceneDelegate;
class HdRenderParam;
class HdRenderIndex;

class USD_API HdInstancer {
public:
    HdInstancer(HdSceneDelegate *delegate, const SdfPath &id) : delegate(delegate), id(id) {}
    virtual ~HdInstancer();
    const SdfPath &GetId() const { return id; }
    HdSceneDelegate *GetDelegate() const { return delegate; }
    // The instancer that instances this one; empty at the top.
    const SdfPath &GetParentId() const { return parentId; }

    virtual void Sync(HdSceneDelegate *delegate, HdRenderParam *renderParam, HdDirtyBits *dirtyBits) {}
    virtual void Finalize(HdRenderParam *renderParam) {}
    virtual HdDirtyBits GetInitialDirtyBitsMask() const;

    // Syncs the instancer and its parents (each once per dirty state), as
    // Rprims do before they read instance data.
    static void _SyncInstancerAndParents(HdRenderIndex &index, const SdfPath &instancerId);

protected:
    // Takes the parent id from the delegate.
    void _UpdateInstancer(HdSceneDelegate *delegate, HdDirtyBits *dirtyBits);

private:
    HdSceneDelegate *delegate;
    SdfPath id;
    SdfPath parentId;
};
