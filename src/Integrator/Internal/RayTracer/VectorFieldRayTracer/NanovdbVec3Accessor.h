#pragma once
// Reads a NanoVDB grid of three-float vectors (value type Vec3f, NanoVDB 32.x
// memory layout) straight from the bytes of a buffer: the root index box, the
// vector stored for a voxel (root tile table, upper node of 32^3 entries,
// lower node of 16^3, leaf of 8^3 voxels) and a smooth sample between voxels
// that blends directions and lengths separately.
//
// Only the layout's offsets are relied upon: the 672-byte grid header and the
// 64-byte tree header are followed by the root at byte 736; with Vec3f values
// the root's tiles start at 832 and are 32 bytes, node entries are 16 bytes
// (a child offset or a value), leaf values are packed at a 12-byte stride
// from byte 128 of the leaf. Child offsets are signed 64-bit byte offsets
// from the parent node. Value masks are never consulted (an inactive voxel
// reads as its stored value); a coordinate outside every root tile reads
// (0, 0, 0), not the grid's background.
//
// Every load is bounds-checked (NanovdbByteReader), so a damaged grid reads
// zeros instead of faulting; GridProblem checks the header once, when a grid
// is handed over, so that a grid of another kind is rejected with a reason.

#include "Internal/Utility/NanovdbByteReader.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Math.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace orvane {

class NanovdbVec3Accessor {
public:
    // Grid header fields (NanoVDB GridData / TreeData).
    static constexpr uint64_t kMagic = 0x304244566f6e614eull; // "NanoVDB0"
    static constexpr uint32_t kMajorVersion = 32u;            // the ABI whose offsets are used here
    static constexpr uint32_t kGridTypeVec3f = 6u;
    static constexpr uint64_t kMagicOffset = 0;
    static constexpr uint64_t kVersionOffset = 16;   // major << 21 | minor << 10 | patch
    static constexpr uint64_t kGridSizeOffset = 32;  // uint64, bytes of the whole grid
    static constexpr uint64_t kGridTypeOffset = 636; // uint32
    static constexpr uint64_t kTreeOffset = 672;
    static constexpr uint64_t kTreeRootOffset = kTreeOffset + 24; // mNodeOffset[3], root from the tree
    static constexpr uint64_t kTreeSize = 64;
    // Root node.
    static constexpr uint64_t kRootOffset = 736;
    static constexpr uint64_t kRootTileCount = 760; // uint32
    static constexpr uint64_t kRootTiles = 832;
    static constexpr uint64_t kRootTileSize = 32;
    static constexpr uint64_t kTileChild = 8;  // int64, from the root; 0 = no child
    static constexpr uint64_t kTileValue = 20; // three floats
    // Internal nodes: box and flags, value mask, child mask, statistics, table.
    static constexpr uint64_t kUpperChildMask = 32 + 4096;
    static constexpr uint64_t kUpperTable = kUpperChildMask + 4096 + 32;
    static constexpr uint64_t kLowerChildMask = 32 + 512;
    static constexpr uint64_t kLowerTable = kLowerChildMask + 512 + 32;
    static constexpr uint64_t kEntrySize = 16;
    // Leaf: origin, box, flags, value mask and statistics, then the values.
    static constexpr uint64_t kLeafValues = 128;
    static constexpr uint64_t kLeafValueSize = 12;

    explicit NanovdbVec3Accessor(compute::ByteBufferView gridBytes) noexcept
        : grid{gridBytes}, root_table_size{grid.Load<uint32_t>(kRootTileCount)} {}

    // Why `size` bytes at `data` are not a Vec3f grid this reader can walk;
    // empty when they are. Checks the magic number, the major version, the
    // value type, that the root follows the tree header and that the buffer
    // holds the stated grid size and the root's tile table.
    static std::string GridProblem(const void *data, uint64_t size) {
        const auto *bytes = static_cast<const std::byte *>(data);
        auto load = [&](uint64_t offset, auto v) {
            if (offset + sizeof(v) <= size) std::memcpy(&v, bytes + offset, sizeof(v));
            return v;
        };
        if (data == nullptr || size < kRootTiles)
            return "it holds " + std::to_string(size) + " bytes, fewer than a NanoVDB grid header (" +
                   std::to_string(kRootTiles) + ")";
        if (load(kMagicOffset, uint64_t{0}) != kMagic) return "it does not start with the NanoVDB magic number";
        const uint32_t version = load(kVersionOffset, uint32_t{0});
        if ((version >> 21) != kMajorVersion)
            return "its NanoVDB version " + std::to_string(version >> 21) + "." +
                   std::to_string((version >> 10) & 2047u) + " is not " + std::to_string(kMajorVersion) + ".x";
        const uint32_t type = load(kGridTypeOffset, uint32_t{0});
        if (type != kGridTypeVec3f)
            return "its value type " + std::to_string(type) + " is not Vec3f (" + std::to_string(kGridTypeVec3f) + ")";
        if (load(kTreeRootOffset, uint64_t{0}) != kTreeSize) return "its root does not follow the tree header";
        const uint64_t gridSize = load(kGridSizeOffset, uint64_t{0});
        if (gridSize > size || gridSize < kRootTiles)
            return "its header states " + std::to_string(gridSize) + " bytes but the buffer holds " +
                   std::to_string(size);
        const uint64_t tiles = load(kRootTileCount, uint32_t{0});
        if (kRootTiles + tiles * kRootTileSize > gridSize)
            return "its root table of " + std::to_string(tiles) + " tiles runs past the grid";
        return {};
    }

    // The root's index-space bounding box (inclusive voxel coordinates).
    void get_meta_data(compute::int3 &bbox_min, compute::int3 &bbox_max) const noexcept {
        const compute::int2 a = grid.Load<compute::int2>(kRootOffset);
        const compute::int2 b = grid.Load<compute::int2>(kRootOffset + 8);
        const compute::int2 c = grid.Load<compute::int2>(kRootOffset + 16);
        bbox_min = compute::int3{a.x, a.y, b.x};
        bbox_max = compute::int3{b.y, c.x, c.y};
    }

    // The vector stored for voxel ijk. The root table is scanned linearly and
    // its first matching tile wins.
    compute::float3 get_value(compute::int3 ijk) const noexcept {
        const compute::uint2 key = NanovdbByteReader::coord_to_key(ijk);
        int64_t found = -1;
        for (uint32_t i = 0; i < root_table_size; ++i) {
            const uint64_t at = kRootTiles + kRootTileSize * i;
            if (at + kRootTileSize > grid.size()) break; // a count larger than the table
            const compute::uint2 k = grid.Load<compute::uint2>(at);
            if (k.x == key.x && k.y == key.y) {
                found = i;
                break;
            }
        }
        if (found < 0) return compute::float3{0.0f};
        const uint64_t tile = kRootTiles + kRootTileSize * static_cast<uint64_t>(found);
        const uint64_t child = grid.Load<uint64_t>(tile + kTileChild);
        if (child == 0) return get_aligned_float3(tile + kTileValue);
        // Offsets are signed; unsigned wrap-around adds a negative one.
        const uint64_t upper = kRootOffset + child;
        const uint32_t n = NanovdbByteReader::upper_coord_to_offset(ijk);
        const uint64_t upperEntry = upper + kUpperTable + kEntrySize * n;
        if (!grid.ChildBit(upper + kUpperChildMask, n)) return get_aligned_float3(upperEntry);
        const uint64_t lower = upper + grid.Load<uint64_t>(upperEntry);
        const uint32_t m = NanovdbByteReader::lower_coord_to_offset(ijk);
        const uint64_t lowerEntry = lower + kLowerTable + kEntrySize * m;
        if (!grid.ChildBit(lower + kLowerChildMask, m)) return get_aligned_float3(lowerEntry);
        const uint64_t leaf = lower + grid.Load<uint64_t>(lowerEntry);
        return get_aligned_float3(leaf + kLeafValues + kLeafValueSize * NanovdbByteReader::leaf_coord_to_offset(ijk));
    }

    // The field at an index-space position (voxel (i, j, k) sits at the
    // integer point (i, j, k)): the eight surrounding voxels' unit directions
    // and lengths are blended trilinearly, each on its own, and the result is
    // the blended direction normalized and scaled by the blended length, so
    // two equally long vectors blend to one of that length. A corner shorter
    // than 1e-5 counts as direction +z. The base voxel is floor(p), so that
    // negative positions interpolate the voxels around them; a position that
    // is not finite or lies beyond every grid's coordinates reads 0.
    compute::float3 get_value(compute::float3 p) const noexcept {
        compute::int3 base;
        compute::float3 t;
        if (!NanovdbByteReader::VoxelBelow(p, base, t)) return compute::float3{0.0f};
        compute::float3 direction{0.0f};
        float length = 0.0f;
        for (int k = 0; k < 8; ++k) {
            const int bx = k & 1, by = (k >> 1) & 1, bz = (k >> 2) & 1;
            const compute::float3 v = get_value(compute::int3{base.x + bx, base.y + by, base.z + bz});
            const float m = compute::length(v);
            const compute::float3 d = m < 1e-5f ? compute::float3{0.0f, 0.0f, 1.0f} : v / m;
            const float w = (bx ? t.x : 1.0f - t.x) * (by ? t.y : 1.0f - t.y) * (bz ? t.z : 1.0f - t.z);
            direction = direction + w * d;
            length += w * m;
        }
        // Corner directions that cancel exactly leave no direction to scale.
        if (!(compute::length(direction) > 0.0f)) return compute::float3{0.0f};
        return compute::normalize(direction) * length;
    }

    uint32_t RootTableSize() const noexcept { return root_table_size; }

private:
    // Three floats read one by one: leaf values are only 4-byte aligned.
    compute::float3 get_aligned_float3(uint64_t offset) const noexcept {
        return compute::float3{grid.Load<float>(offset), grid.Load<float>(offset + 4), grid.Load<float>(offset + 8)};
    }

    NanovdbByteReader grid;
    uint32_t root_table_size;
};

} // namespace orvane
