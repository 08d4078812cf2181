#pragma once
// The delegate's render buffer: host memory in the format Hydra asked for
// (width x height pixels of that format's size) with Hydra's description
// attached. The render thread downloads the core AOV named by coreAovName as
// four floats per pixel and converts it into the buffer's format
// (WritePixels): normalised and integer formats are clamped and rounded,
// half floats rounded, missing components dropped.
//
// Memory once reserved stays reserved for the next Allocate.

#include "UT/UT_HUSDExtraAOVResource.h"

#include <orvane/compute/Vector.h>

#include <pxr/imaging/hd/renderBuffer.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HdKsRenderState;

class HdKsRenderBuffer : public PXR_NS::HdRenderBuffer {
public:
    // `state`: the render state of the delegate that made the buffer (its
    // bufferMutex guards the pixel memory).
    HdKsRenderBuffer(const PXR_NS::SdfPath &id, HdKsRenderState &state) : HdRenderBuffer(id), state(state) {}
    ~HdKsRenderBuffer() override;

    bool Allocate(const PXR_NS::GfVec3i &dimensions, PXR_NS::HdFormat format, bool multiSampled) override;
    unsigned int GetWidth() const override { return width; }
    unsigned int GetHeight() const override { return height; }
    unsigned int GetDepth() const override { return 1; }
    PXR_NS::HdFormat GetFormat() const override { return format; }
    bool IsMultiSampled() const override { return false; }
    // The pixels, or null while nothing is allocated.
    void *Map() override;
    void Unmap() override;
    bool IsMapped() const override { return mappers.load() > 0; }
    void Resolve() override {}
    bool IsConverged() const override { return converged.load(); }
    PXR_NS::VtValue GetResource(bool multiSampled) const override;

    // Bytes the store holds now (0 when deallocated).
    size_t StoreBytes() const { return store.size(); }
    // Converts width x height float4 pixels into the store; nothing unless
    // the buffer holds exactly that many pixels. The caller holds bufferMutex.
    bool WritePixels(const orvane::compute::float4 *pixels, uint32_t pixelWidth, uint32_t pixelHeight);
    void SetConverged(bool value) { converged = value; }

    // Written by the render pass under the render state's bufferMutex.
    std::string coreAovName;

protected:
    void _Deallocate() override;

private:
    // Both stores emptied, their memory kept; the caller holds bufferMutex.
    void Clear();

    HdKsRenderState &state;
    UT_HUSDExtraAOVResourcePtr extraAovResource;
    uint32_t width = 0;
    uint32_t height = 0;
    PXR_NS::HdFormat format = PXR_NS::HdFormatInvalid;
    std::vector<uint8_t> store;
    std::vector<uint8_t> secondStore;
    std::atomic<int> mappers{0};
    std::atomic<bool> converged{false};
};
