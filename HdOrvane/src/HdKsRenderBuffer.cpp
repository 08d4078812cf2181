#include "HdKsRenderBuffer.h"

#include "HdKsRenderState.h"

#include <pxr/base/gf/half.h>
#include <pxr/base/gf/vec3i.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

constexpr size_t planeStride = size_t{1} << 28;

// A float as the integer type I: rounded to nearest and clamped to its
// range; NaN gives 0.
template <class I>
I ToInteger(float v) {
    if (std::isnan(v)) return 0;
    const double r = std::nearbyint(double(v));
    const double lo = double(std::numeric_limits<I>::min()), hi = double(std::numeric_limits<I>::max());
    return static_cast<I>(std::clamp(r, lo, hi));
}

// A float in [0, 1] (UNorm) or [-1, 1] (SNorm) as the 8-bit code, rounded.
uint8_t ToUNorm8(float v) { return std::isnan(v) ? 0 : uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
int8_t ToSNorm8(float v) { return std::isnan(v) ? 0 : int8_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 127.0f)); }

// Writes the first `count` components of one pixel in the component format.
void WriteComponents(HdFormat component, const float *value, size_t count, bool bitsAreIds, uint8_t *out) {
    for (size_t c = 0; c < count; ++c) {
        const float v = value[c];
        switch (component) {
        case HdFormatUNorm8: out[c] = ToUNorm8(v); break;
        case HdFormatSNorm8: reinterpret_cast<int8_t *>(out)[c] = ToSNorm8(v); break;
        case HdFormatFloat16: {
            const GfHalf half(v);
            std::memcpy(out + 2 * c, &half, 2);
            break;
        }
        case HdFormatFloat32: std::memcpy(out + 4 * c, &v, 4); break;
        case HdFormatInt16: {
            const int16_t i = ToInteger<int16_t>(v);
            std::memcpy(out + 2 * c, &i, 2);
            break;
        }
        case HdFormatUInt16: {
            const uint16_t i = ToInteger<uint16_t>(v);
            std::memcpy(out + 2 * c, &i, 2);
            break;
        }
        case HdFormatInt32: {
            // The id AOVs carry their 32-bit ids as the bits of a float.
            const int32_t i = bitsAreIds ? std::bit_cast<int32_t>(v) : ToInteger<int32_t>(v);
            std::memcpy(out + 4 * c, &i, 4);
            break;
        }
        default: break;
        }
    }
}

// A format's component format, component count and pixel size. Hydra's own
// helpers (HdGetComponentFormat, HdDataSizeOfFormat) know no 16-bit integer
// formats in this USD, so the layout is read off the enumeration: seven
// component formats of 1 to 4 components each, in a row, then depth with
// stencil (a float and a byte, padded to 8 bytes).
struct FormatLayout {
    HdFormat component = HdFormatInvalid;
    size_t count = 0;
    size_t pixelBytes = 0;
};
static_assert(HdFormatSNorm8 == 4 && HdFormatFloat16 == 8 && HdFormatFloat32 == 12 && HdFormatInt16 == 16 &&
              HdFormatUInt16 == 20 && HdFormatInt32 == 24 && HdFormatFloat32UInt8 == 28);

FormatLayout LayoutOf(HdFormat format) {
    if (format == HdFormatFloat32UInt8) return {HdFormatFloat32UInt8, 1, 8};
    if (format < HdFormatUNorm8 || format > HdFormatInt32Vec4) return {};
    constexpr size_t componentBytes[7] = {1, 1, 2, 4, 2, 2, 4};
    const int group = int(format) / 4;
    const size_t count = size_t(int(format) % 4) + 1;
    return {HdFormat(group * 4), count, componentBytes[group] * count};
}

bool IsIdAov(const std::string &name) { return name == "crypto_prim" || name == "crypto_mat"; }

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
    std::lock_guard<std::mutex> lock(state.bufferMutex);
    Clear();
    const size_t pixelSize = LayoutOf(newFormat).pixelBytes;
    if (pixelSize == 0) return false;
    width = static_cast<uint32_t>(std::max(0, dimensions[0]));
    height = static_cast<uint32_t>(std::max(0, dimensions[1]));
    format = newFormat;
    store.assign(size_t{width} * height * pixelSize, 0);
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
    return true;
}

void HdKsRenderBuffer::_Deallocate() {
    std::lock_guard<std::mutex> lock(state.bufferMutex);
    Clear();
}

void *HdKsRenderBuffer::Map() {
    ++mappers;
    return store.empty() && store.capacity() == 0 ? nullptr : store.data();
}

void HdKsRenderBuffer::Unmap() {
    if (mappers.load() > 0) --mappers;
}

bool HdKsRenderBuffer::WritePixels(const orvane::compute::float4 *pixels, uint32_t pixelWidth, uint32_t pixelHeight) {
    if (pixelWidth != width || pixelHeight != height || store.empty()) return false;
    const FormatLayout layout = LayoutOf(format);
    const size_t pixelSize = layout.pixelBytes;
    const size_t count = size_t{width} * height;
    const bool ids = IsIdAov(coreAovName);
    if (format == HdFormatFloat32UInt8) {
        // Depth and stencil: the first component as the depth, stencil 0.
        for (size_t i = 0; i < count; ++i) {
            uint8_t *out = store.data() + i * pixelSize;
            std::memcpy(out, &pixels[i].x, 4);
            std::memset(out + 4, 0, pixelSize - 4);
        }
        return true;
    }
    for (size_t i = 0; i < count; ++i) {
        const float value[4] = {pixels[i].x, pixels[i].y, pixels[i].z, pixels[i].w};
        WriteComponents(layout.component, value, layout.count, ids, store.data() + i * pixelSize);
    }
    return true;
}

VtValue HdKsRenderBuffer::GetResource(bool) const {
    if (coreAovName == "beauty") return VtValue(extraAovResource);
    return VtValue();
}
