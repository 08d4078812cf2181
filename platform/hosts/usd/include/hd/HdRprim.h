/*
 * Defines the life of a geometry prim: created with an id, marked with its initial dirty bits,
 * synced as bits are set, then finalized before deletion. Subclasses pull their data from the
 * scene delegate in Sync, where the protected helpers refresh the state kept here.
 */
#pragma once
// The base of geometry prims (meshes, curves, points, volumes).

#include "USD_API.h"
#include "hd/HdChangeTracker.h"
#include "hd/HdTypes.h"
#include "sdf/SdfPath.h"
#include "tf/TfToken.h"

class HdSceneDelegate;
class HdRenderParam;

class USD_API HdRprim {
public:
    explicit HdRprim(const SdfPath &id) : id(id) {}
    virtual ~HdRprim();

    const SdfPath &GetId() const { return id; }
    const SdfPath &GetInstancerId() const { return instancerId; }
    bool IsVisible() const { return visible; }

    virtual HdDirtyBits GetInitialDirtyBitsMask() const = 0;
    // May run on several worker threads at once for different prims, so state shared through
    // renderParam needs its own locking.
    virtual void Sync(HdSceneDelegate *delegate, HdRenderParam *renderParam, HdDirtyBits *dirtyBits,
                      const TfToken &reprToken) = 0;
    virtual void Finalize(HdRenderParam *renderParam);
    virtual TfTokenVector const &GetBuiltinPrimvarNames() const = 0;
    virtual void UpdateRenderTag(HdSceneDelegate *delegate, HdRenderParam *renderParam);

protected:
    virtual HdDirtyBits _PropagateDirtyBits(HdDirtyBits bits) const = 0;
    virtual void _InitRepr(const TfToken &reprToken, HdDirtyBits *dirtyBits) = 0;
    // Takes the prim's instancer id from the delegate when DirtyInstancer.
    void _UpdateInstancer(HdSceneDelegate *delegate, HdDirtyBits *dirtyBits);
    // Takes the visibility from the delegate.
    void _UpdateVisibility(HdSceneDelegate *delegate, HdDirtyBits *dirtyBits);

private:
    SdfPath id;
    // Empty until _UpdateInstancer fills it; private, so subclasses read it through
    // GetInstancerId.
    SdfPath instancerId;
    bool visible = true;
};
