#pragma once
// Reads a NanoVDB float grid (NanoVDB 32.x memory layout) straight from the
// bytes of a buffer slot of a bindless array, as kernels see it: the root
// index box, and voxel values by walking the tree (root tile table, upper
// internal node of 32^3 children, lower node of 16^3, leaf of 8^3 voxels),
// with a trilinear filter for positions between voxels.
//
// Only the offsets of the layout are relied upon (no NanoVDB header is
// needed): the 672-byte grid header and 64-byte tree header are followed by
// the root node at byte 736, whose box, tile count and 32-byte tiles are read
// below. Value masks are never consulted, so an inactive voxel reads as the
// value stored for it; a coordinate outside every root tile reads 0, not the
// grid's background.
//
// Every load is checked against the buffer: a short or damaged buffer reads
// 0 where its offsets lead outside it, instead of faulting. An empty slot
// gives an accessor that reads 0 everywhere.

#include "Internal/Utility/NanovdbByteReader.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Math.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace orvane {

class NanovdbAccessor {
public:
    // Byte offsets of the layout (from the start of the grid buffer, or of a
    // node for the node tables).
    static constexpr uint32_t kRootOffset = 736;       // after the grid and tree headers
    static constexpr uint32_t kRootTileCount = 760;    // uint32
    static constexpr uint32_t kRootTiles = 800;        // 32 bytes per tile
    static constexpr uint32_t kRootTileSize = 32;
    static constexpr uint32_t kUpperChildMask = 32 + 4096; // after box, flags and value mask
    static constexpr uint32_t kUpperTable = kUpperChildMask + 4096 + 32;
    static constexpr uint32_t kLowerChildMask = 32 + 512;
    static constexpr uint32_t kLowerTable = kLowerChildMask + 512 + 32;
    static constexpr uint32_t kLeafValues = 96;

    NanovdbAccessor(compute::BindlessArrayView array, uint32_t slot) noexcept
        : NanovdbAccessor{array.has_buffer(slot) ? array.byte_buffer(slot) : compute::ByteBufferView{}} {}
    explicit NanovdbAccessor(compute::ByteBufferView gridBytes) noexcept
        : grid{gridBytes}, tileCount{Load<uint32_t>(kRootTileCount)} {}

    // The root's index-space bounding box (inclusive voxel coordinates).
    void get_meta_data(compute::int3 &bbMin, compute::int3 &bbMax) const noexcept {
        const compute::int2 a = Load<compute::int2>(kRootOffset);
        const compute::int2 b = Load<compute::int2>(kRootOffset + 8);
        const compute::int2 c = Load<compute::int2>(kRootOffset + 16);
        bbMin = compute::int3{a.x, a.y, b.x};
        bbMax = compute::int3{b.y, c.x, c.y};
    }

    // The value stored for voxel ijk.
    float get_value(compute::int3 ijk) const noexcept {
        const compute::uint2 key = coord_to_key(ijk);
        int tile = -1;
        for (uint32_t i = 0; i < tileCount; ++i) {
            const uint64_t at = kRootTiles + uint64_t{kRootTileSize} * i;
            if (at + kRootTileSize > grid.size()) break; // a count larger than the table
            const compute::uint2 k = Load<compute::uint2>(at);
            if (k.x == key.x && k.y == key.y) {
                tile = static_cast<int>(i);
                break;
            }
        }
        if (tile < 0) return 0.0f;
        const uint64_t t = kRootTiles + uint64_t{kRootTileSize} * static_cast<uint32_t>(tile);
        const uint32_t child = Load<compute::uint2>(t + 8).x;
        if (child == 0) return Load<float>(t + 20);
        // Child offsets are relative to the parent node; only their low
        // 32 bits are used (grids below 4 GiB).
        const uint64_t upper = uint64_t{kRootOffset} + child;
        const uint32_t n = upper_coord_to_offset(ijk);
        const uint64_t upperEntry = upper + kUpperTable + 8ull * n;
        if (!ChildBit(upper + kUpperChildMask, n)) return Load<float>(upperEntry);
        const uint64_t lower = upper + Load<compute::uint2>(upperEntry).x;
        const uint32_t m = lower_coord_to_offset(ijk);
        const uint64_t lowerEntry = lower + kLowerTable + 8ull * m;
        if (!ChildBit(lower + kLowerChildMask, m)) return Load<float>(lowerEntry);
        const uint64_t leaf = lower + Load<compute::uint2>(lowerEntry).x;
        return Load<float>(leaf + kLeafValues + 4ull * leaf_coord_to_offset(ijk));
    }

    // Trilinear blend of the eight voxels around an index-space position
    // (voxel (i, j, k) sits at the integer position (i, j, k)); 0 for a
    // position that is not finite or lies beyond every grid's coordinates.
    float get_value(compute::float3 p) const noexcept {
        compute::int3 base;
        compute::float3 f;
        if (!NanovdbByteReader::VoxelBelow(p, base, f)) return 0.0f;
        float v[8];
        for (int c = 0; c < 8; ++c)
            v[c] = get_value(compute::int3{base.x + (c & 1), base.y + ((c >> 1) & 1), base.z + ((c >> 2) & 1)});
        const float a = Lerp(v[0], v[1], f.x), b = Lerp(v[2], v[3], f.x);
        const float c = Lerp(v[4], v[5], f.x), d = Lerp(v[6], v[7], f.x);
        return Lerp(Lerp(a, b, f.y), Lerp(c, d, f.y), f.z);
    }

    // The 64-bit root key of the 4096^3 region holding ijk, as (low, high)
    // words: coordinates reinterpreted as unsigned and shifted logically.
    static compute::uint2 coord_to_key(compute::int3 ijk) noexcept { return NanovdbByteReader::coord_to_key(ijk); }
    static uint32_t upper_coord_to_offset(compute::int3 ijk) noexcept {
        return NanovdbByteReader::upper_coord_to_offset(ijk);
    }
    static uint32_t lower_coord_to_offset(compute::int3 ijk) noexcept {
        return NanovdbByteReader::lower_coord_to_offset(ijk);
    }
    static uint32_t leaf_coord_to_offset(compute::int3 ijk) noexcept {
        return NanovdbByteReader::leaf_coord_to_offset(ijk);
    }

private:
    template <typename T>
    T Load(uint64_t offset) const noexcept {
        return grid.Load<T>(offset);
    }
    bool ChildBit(uint64_t mask, uint32_t n) const noexcept { return grid.ChildBit(mask, n); }
    static float Lerp(float a, float b, float t) noexcept { return a + t * (b - a); }

    NanovdbByteReader grid;
    uint32_t tileCount;
};

} // namespace orvane
