#pragma once
// Bounds-checked reads of a NanoVDB grid's bytes and the index arithmetic of
// its tree, shared by the grid readers of every value type (the node tables
// differ by value type, the key and entry indices do not).
//
// A load whose bytes lie outside the buffer reads as zero, so offsets taken
// from a short or damaged grid can never read past it; every test against a
// loaded offset therefore fails safe (no child, value 0).

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Math.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace orvane {

class NanovdbByteReader {
public:
    NanovdbByteReader() noexcept = default;
    explicit NanovdbByteReader(compute::ByteBufferView bytes) noexcept : bytes{bytes} {}

    uint64_t size() const noexcept { return bytes.size(); }

    // The T at `offset`, or a zero T when any of its bytes lies outside.
    template <typename T>
    T Load(uint64_t offset) const noexcept {
        T v{};
        if (offset <= bytes.size() && sizeof(T) <= bytes.size() - offset)
            std::memcpy(&v, bytes.data() + offset, sizeof(T));
        return v;
    }

    // Bit n of the mask of 64-bit words that starts at byte `mask` (word
    // n / 64, bit n % 64), read as (low, high) 32-bit halves.
    bool ChildBit(uint64_t mask, uint32_t n) const noexcept {
        const compute::uint2 word = Load<compute::uint2>(mask + 8ull * (n >> 6));
        const uint32_t b = n & 63u;
        return b > 31u ? (word.y & (1u << (b - 32u))) != 0u : (word.x & (1u << b)) != 0u;
    }

    // The voxel at or below an index-space position (the floor of each
    // coordinate) and the fraction above it, for trilinear reads. False for a
    // position that is not finite or whose floor lies outside the 32-bit
    // coordinates (with room for the neighbour above): no voxel of any grid
    // lies there, and converting such a float to int is undefined.
    static bool VoxelBelow(const compute::float3 &p, compute::int3 &base, compute::float3 &fraction) noexcept {
        constexpr float kLimit = 2147483648.0f; // 2^31; the largest float below it is 2^31 - 128
        if (!(p.x >= -kLimit && p.x < kLimit && p.y >= -kLimit && p.y < kLimit && p.z >= -kLimit && p.z < kLimit))
            return false;
        base = compute::int3{static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)),
                             static_cast<int>(std::floor(p.z))};
        fraction = compute::float3{p.x - static_cast<float>(base.x), p.y - static_cast<float>(base.y),
                                   p.z - static_cast<float>(base.z)};
        return true;
    }

    // The 64-bit root key of the 4096^3 region holding ijk, as (low, high)
    // words: coordinates reinterpreted as unsigned and shifted logically, so
    // negative coordinates give large 20-bit values, as in NanoVDB.
    static compute::uint2 coord_to_key(compute::int3 ijk) noexcept {
        const uint32_t x = static_cast<uint32_t>(ijk.x) >> 12, y = static_cast<uint32_t>(ijk.y) >> 12,
                       z = static_cast<uint32_t>(ijk.z) >> 12;
        return compute::uint2{z | (y << 21), (x << 10) | (y >> 11)};
    }
    // Entry indices inside the upper (32^3), lower (16^3) and leaf (8^3)
    // nodes; masking first keeps every term non-negative.
    static uint32_t upper_coord_to_offset(compute::int3 ijk) noexcept {
        return static_cast<uint32_t>((((ijk.x & 4095) >> 7) << 10) + (((ijk.y & 4095) >> 7) << 5) +
                                     ((ijk.z & 4095) >> 7));
    }
    static uint32_t lower_coord_to_offset(compute::int3 ijk) noexcept {
        return static_cast<uint32_t>((((ijk.x & 127) >> 3) << 8) + (((ijk.y & 127) >> 3) << 4) + ((ijk.z & 127) >> 3));
    }
    static uint32_t leaf_coord_to_offset(compute::int3 ijk) noexcept {
        return static_cast<uint32_t>(((ijk.x & 7) << 6) + ((ijk.y & 7) << 3) + (ijk.z & 7));
    }

private:
    compute::ByteBufferView bytes;
};

} // namespace orvane
