/*
 * Splits the work between a base that follows Hydra's sync cycle and a renderer's subclass that
 * owns the pixels. The subclass supplies the storage, its mapping and its state through the pure
 * virtual methods.
 */
#pragma once
// An image buffer a render delegate fills and Hydra reads. The base Sync
// allocates from the scene delegate's buffer descriptor; Finalize
// deallocates.

#include "gf/GfVec3i.h"
#include "hd/HdBprim.h"
#include "vt/VtValue.h"

#include <cstdint>

class USD_API HdRenderBuffer : public HdBprim {
public:
    enum DirtyBits : HdDirtyBits { Clean = 0, DirtyDescription = 1 << 0, AllDirty = DirtyDescription };
    using HdBprim::HdBprim;
    ~HdRenderBuffer() override;

    void Sync(HdSceneDelegate *delegate, HdRenderParam *renderParam, HdDirtyBits *dirtyBits) override;
    // Storage is released here and not in the base destructor, because by then the subclass's
    // _Deallocate can no longer be reached.
    void Finalize(HdRenderParam *renderParam) override;
    HdDirtyBits GetInitialDirtyBitsMask() const override { return AllDirty; }

    virtual bool Allocate(const GfVec3i &dimensions, HdFormat format, bool multiSampled) = 0;
    virtual unsigned int GetWidth() const = 0;
    virtual unsigned int GetHeight() const = 0;
    virtual unsigned int GetDepth() const = 0;
    virtual HdFormat GetFormat() const = 0;
    virtual bool IsMultiSampled() const = 0;
    // Untyped because the pixel layout depends on GetFormat; each Map is to be paired with an
    // Unmap.
    virtual void *Map() = 0;
    virtual void Unmap() = 0;
    virtual bool IsMapped() const = 0;
    virtual void Resolve() = 0;
    virtual bool IsConverged() const = 0;
    // An empty value means that the buffer offers no resource of its own.
    virtual VtValue GetResource(bool multiSampled) const { return VtValue(); }

protected:
    virtual void _Deallocate() = 0;
};
