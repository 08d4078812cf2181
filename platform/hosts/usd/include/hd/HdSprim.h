/*
 * Sets the contract for state prims, which the render index syncs before instancers and Rprims, so
 * geometry can rely on them.
 */
#pragma once
// The base of state prims (cameras, lights, materials).

#include "USD_API.h"
#include "hd/HdTypes.h"
#include "sdf/SdfPath.h"

class HdSceneDelegate;
class HdRenderParam;

class USD_API HdSprim {
public:
    explicit HdSprim(const SdfPath &id) : id(id) {}
    virtual ~HdSprim();
    const SdfPath &GetId() const { return id; }
    virtual void Sync(HdSceneDelegate *delegate, HdRenderParam *renderParam, HdDirtyBits *dirtyBits) = 0;
    // Runs before deletion, while renderParam is still usable.
    virtual void Finalize(HdRenderParam *renderParam);
    virtual HdDirtyBits GetInitialDirtyBitsMask() const = 0;

private:
    SdfPath id;
};
