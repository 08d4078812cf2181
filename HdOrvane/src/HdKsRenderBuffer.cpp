#include "HdKsRenderBuffer.h"

#include "HdKsRenderState.h"

#include <algorithm>
#include <mutex>

namespace {
// Every change of any buffer's stores, inside bufferMutex.
std::mutex storageMutex;
constexpr size_t planeStride = size_t{1} << 28;
} // namespace

HdKsRenderBuffer::~HdKsRenderBuffer() = default;

void HdKsRenderBuffer::Clear() {
    width = 0;
    height = 0;
    format = HdFormatInvalid;
    converged = false;
    store.clear();
    secondStore.clear();
}

bool HdKsRenderBuffer::Allocate(const GfVec3i &dimensions, HdFormat newFormat, bool) {
    HdKsRenderState *state = HdKsRenderState::Get();
    std::lock_guard<std::mutex> lock(state->bufferMutex);
    size_t bytes = 0;
    {
        std::lock_guard<std::mutex> storage(storageMutex);
        Clear();
        width = static_cast<uint32_t>(std::max(0, dimensions[0]));
        height = static_cast<uint32_t>(std::max(0, dimensions[1]));
        format = newFormat;
        const size_t pixelSize = HdDataSizeOfFormat(newFormat);
        // The core downloads four floats per pixel whatever the format.
        bytes = pixelSize == 0 ? 0 : size_t{width} * height * std::max<size_t>(16, pixelSize);
        store.assign(bytes, 0);
    }
    auto resource = std::make_shared<UT_HUSDExtraAOVResource>();
    std::vector<uint8_t> *planes = &secondStore;
    // Planes lie 2^28 bytes apart in the second store; one outside it maps
    // to nothing.
    resource->mapFunction = [planes](int plane) -> void * {
        if (plane < 0) return nullptr;
        const size_t offset = size_t(plane) * planeStride;
        return offset < planes->size() ? planes->data() + offset : nullptr;
    };
    resource->unmapFunction = [](int) {};
    extraAovResource = std::move(resource);
    return HdDataSizeOfFormat(newFormat) != 0;
}

void HdKsRenderBuffer::_Deallocate() {
    HdKsRenderState *state = HdKsRenderState::Get();
    std::lock_guard<std::mutex> lock(state->bufferMutex);
    std::lock_guard<std::mutex> storage(storageMutex);
    Clear();
}

VtValue HdKsRenderBuffer::GetResource(bool) const {
    if (coreAovName == "beauty") return VtValue(extraAovResource);
    return VtValue();
}
