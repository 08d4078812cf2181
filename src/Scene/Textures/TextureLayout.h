#pragma once
// Byte layout of texture levels, shared by the cache file reader, the
// conversion to block formats and textures made from raw bytes: level l is
// level 0 halved l times (integer halving) in both directions; uncompressed
// levels are rows of pixels, block levels rows of 4 x 4 blocks.

#include "Scene/Textures/Texture.h"

#include <cstdint>
#include <vector>

namespace orvane::texture_layout {

// Types 0 to 5 hold blocks (0 to 3 are reserved for further block formats).
constexpr bool IsBlockType(TEXTURE_TYPE type) noexcept { return static_cast<uint32_t>(type) <= 5u; }

// Bytes per block of a block type: 8 for the reserved 8-byte formats 0 and 2,
// 16 otherwise.
constexpr uint64_t BlockBytes(TEXTURE_TYPE type) noexcept {
    return (type == 0u || type == 2u) ? 8u : 16u;
}

// Bytes per pixel of an uncompressed type; every type outside 6 to 14 is
// held as 8-bit RGBA.
constexpr uint64_t PixelBytes(TEXTURE_TYPE type) noexcept {
    switch (type) {
        case TEXTURE_TYPE_R8: return 1u;
        case TEXTURE_TYPE_RG8: case TEXTURE_TYPE_R16F: return 2u;
        case TEXTURE_TYPE_RGBA8: case TEXTURE_TYPE_RG16F: case TEXTURE_TYPE_R32F: return 4u;
        case TEXTURE_TYPE_RGBA16F: case TEXTURE_TYPE_RG32F: return 8u;
        case TEXTURE_TYPE_RGBA32F: return 16u;
        default: return 4u;
    }
}

// Bytes of a level of width w and height h.
constexpr uint64_t LevelBytes(TEXTURE_TYPE type, uint64_t w, uint64_t h) noexcept {
    if (IsBlockType(type)) return ((w + 3u) / 4u) * ((h + 3u) / 4u) * BlockBytes(type);
    return w * h * PixelBytes(type);
}

// Offsets of level 0 and of every further level, as long as the next level
// still has pixels and fits into `size` bytes, at most 1 + maxLevels entries.
// With `exact` the levels must end exactly at `size`; when they do not, the
// result is empty (a damaged layout).
inline std::vector<int64_t> LevelOffsets(TEXTURE_TYPE type, uint32_t width, uint32_t height, uint64_t size,
                                         uint32_t maxLevels, bool exact) {
    std::vector<int64_t> offsets;
    uint64_t offset = 0u;
    uint64_t w = width, h = height;
    for (uint32_t level = 0u; level <= maxLevels && w > 0u && h > 0u; ++level, w >>= 1u, h >>= 1u) {
        const uint64_t bytes = LevelBytes(type, w, h);
        if (bytes > size - offset) break;
        offsets.push_back(static_cast<int64_t>(offset));
        offset += bytes;
        if (exact && offset == size) return offsets;
    }
    if (exact) offsets.clear();
    return offsets;
}

} // namespace orvane::texture_layout
