#pragma once
// The delegate's render buffer: host memory with Hydra's description
// (width, height, format) attached. The render thread downloads the core AOV
// named by coreAovName straight into it, four floats per pixel.
//
// The store holds width x height pixels of the larger of 16 bytes and the
// format's size, so a download of the core's float4 pixels always fits;
// memory once reserved stays reserved for the next Allocate.

#include "hd/HdRenderBuffer.h"
#include "UT/UT_HUSDExtraAOVResource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HdKsRenderBuffer : public HdRenderBuffer {
public:
    explicit HdKsRenderBuffer(const SdfPath &id) : HdRenderBuffer(id) {}
    ~HdKsRenderBuffer() override;

    bool Allocate(const GfVec3i &dimensions, HdFormat format, bool multiSampled) override;
    unsigned int GetWidth() const override { return width; }
    unsigned int GetHeight() const override { return height; }
    unsigned int GetDepth() const override { return 1; }
    HdFormat GetFormat() const override { return format; }
    bool IsMultiSampled() const override { return false; }
    void *Map() override { return store.empty() && store.capacity() == 0 ? nullptr : store.data(); }
    void Unmap() override {}
    bool IsMapped() const override { return !store.empty(); }
    void Resolve() override {}
    bool IsConverged() const override { return converged; }
    VtValue GetResource(bool multiSampled) const override;

    // Bytes the store holds now (0 when deallocated).
    size_t StoreBytes() const { return store.size(); }

    // Written by the render pass under the render state's bufferMutex.
    std::string coreAovName;

protected:
    void _Deallocate() override;

private:
    // Both stores emptied, their memory kept; the caller holds both mutexes.
    void Clear();

    UT_HUSDExtraAOVResourcePtr extraAovResource;
    uint32_t width = 0;
    uint32_t height = 0;
    HdFormat format = HdFormatInvalid;
    std::vector<uint8_t> store;
    std::vector<uint8_t> secondStore;
    bool converged = false;
};
