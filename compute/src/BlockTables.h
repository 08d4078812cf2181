/*
 * Provides the bit access, index weights and subset lookups for 16-byte texture blocks. BitReader
 * and BitWriter keep a running bit position over a Block128, so fields must be read or written in
 * the order of the format unless the reader seeks. For a texel, subset_of picks the endpoint pair,
 * anchor_of tells which index is stored one bit short, and weights_for with interpolate turns the
 * index into a value between the endpoints.
 */
#pragma once
// Shared pieces of the BC6H and BC7 codecs: bit access to a 128-bit block
// (least significant bit first: bit 0 is the low bit of byte 0), the index
// weights and the partition tables of the two formats.

#include <orvane/compute/Vector.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvane::compute::internal {

struct Block128 {
    uint64_t lo = 0, hi = 0;
    // Copies 16 bytes with memcpy, so b needs no alignment. The halves take the byte order of the
    // host, and bit 0 is the low bit of byte 0 on a little-endian one.
    static Block128 load(const std::byte *b) noexcept {
        Block128 r;
        std::memcpy(&r.lo, b, 8);
        std::memcpy(&r.hi, b + 8, 8);
        return r;
    }
    void store(std::byte *b) const noexcept {
        std::memcpy(b, &lo, 8);
        std::memcpy(b + 8, &hi, 8);
    }
    // n (<= 32) bits starting at bit pos.
    uint get(uint pos, uint n) const noexcept {
        // A zero-width read may stand at position 128, just past the block, where the shift below
        // would be by 64 bits and undefined.
        if (n == 0) return 0;
        uint64_t v;
        if (pos >= 64) v = hi >> (pos - 64);
        else if (pos + n <= 64) v = lo >> pos;
        else v = (lo >> pos) | (hi << (64 - pos));
        // A field may straddle the halves: at pos 60 with n = 8, lo >> 60 gives the low four bits
        // and hi << 4 the rest. The 64-bit one keeps the mask valid for n = 32.
        return static_cast<uint>(v & ((uint64_t{1} << n) - 1u));
    }
    // Bits are only ORed in, so the target range must still be zero; writing a field twice merges
    // both values. Bits of value above the lowest n are ignored.
    void set(uint pos, uint n, uint value) noexcept {
        for (uint i = 0; i < n; ++i) {
            const uint64_t bit = (value >> i) & 1u;
            const uint p = pos + i;
            if (p < 64) lo |= bit << p;
            else hi |= bit << (p - 64);
        }
    }
};

class BitReader {
public:
    explicit BitReader(const Block128 &b) noexcept : _block{b} {}
    uint read(uint n) noexcept {
        const uint v = _block.get(_pos, n);
        _pos += n;
        return v;
    }
    uint position() const noexcept { return _pos; }
    void seek(uint pos) noexcept { _pos = pos; }

private:
    // Held by reference, so the block must outlive the reader.
    const Block128 &_block;
    uint _pos = 0;
};

class BitWriter {
public:
    void write(uint value, uint n) noexcept {
        _block.set(_pos, n, value);
        _pos += n;
    }
    uint position() const noexcept { return _pos; }
    const Block128 &block() const noexcept { return _block; }

private:
    // Starts as all zeros, which Block128::set needs. The position only moves forward, so no bit
    // is written twice.
    Block128 _block;
    uint _pos = 0;
};

// Interpolation weights out of 64 for 2-, 3- and 4-bit indices.
inline constexpr uint8_t weights2[4] = {0, 21, 43, 64};
// Each weight table runs from 0 to 64 and is symmetric. Swapping the endpoints and replacing a
// 3-bit index i by 7 - i thus gives the same values, for example 9 at index 1 and 55 at index 6.
inline constexpr uint8_t weights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
inline constexpr uint8_t weights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};
// Any width other than 2 or 3 gets the 16-entry table, so index_bits must be 2, 3 or 4.
inline const uint8_t *weights_for(uint index_bits) noexcept {
    return index_bits == 2 ? weights2 : (index_bits == 3 ? weights3 : weights4);
}
// Adding 32 before the shift rounds to nearest. Weights 0 and 64 return e0 and e1 exactly; between
// 0 and 255, weight 21 gives (5355 + 32) >> 6 = 84.
inline int interpolate(int e0, int e1, uint w) noexcept {
    return ((64 - static_cast<int>(w)) * e0 + static_cast<int>(w) * e1 + 32) >> 6;
}

// Partitions: for two subsets bit i is the subset of texel i; for three,
// bits 2i and 2i+1. The anchors are the texels whose index of the second
// (third) subset is stored with its top bit omitted (texel 0 for the first).
inline constexpr uint16_t partitions2[64] = {
    0xCCCC, 0x8888, 0xEEEE, 0xECC8, 0xC880, 0xFEEC, 0xFEC8, 0xEC80,
    0xC800, 0xFFEC, 0xFE80, 0xE800, 0xFFE8, 0xFF00, 0xFFF0, 0xF000,
    0xF710, 0x008E, 0x7100, 0x08CE, 0x008C, 0x7310, 0x3100, 0x8CCE,
    0x088C, 0x3110, 0x6666, 0x366C, 0x17E8, 0x0FF0, 0x718E, 0x399C,
    0xAAAA, 0xF0F0, 0x5A5A, 0x33CC, 0x3C3C, 0x55AA, 0x9696, 0xA55A,
    0x73CE, 0x13C8, 0x324C, 0x3BDC, 0x6996, 0xC33C, 0x9966, 0x0660,
    0x0272, 0x04E4, 0x4E40, 0x2720, 0xC936, 0x936C, 0x39C6, 0x639C,
    0x9336, 0x9CC6, 0x817E, 0xE718, 0xCCF0, 0x0FCC, 0x7744, 0xEE22,
};
inline constexpr uint32_t partitions3[64] = {
    0xAA685050, 0x6A5A5040, 0x5A5A4200, 0x5450A0A8, 0xA5A50000, 0xA0A05050,
    0x5555A0A0, 0x5A5A5050, 0xAA550000, 0xAA555500, 0xAAAA5500, 0x90909090,
    0x94949494, 0xA4A4A4A4, 0xA9A59450, 0x2A0A4250, 0xA5945040, 0x0A425054,
    0xA5A5A500, 0x55A0A0A0, 0xA8A85454, 0x6A6A4040, 0xA4A45000, 0x1A1A0500,
    0x0050A4A4, 0xAAA59090, 0x14696914, 0x69691400, 0xA08585A0, 0xAA821414,
    0x50A4A450, 0x6A5A0200, 0xA9A58000, 0x5090A0A8, 0xA8A09050, 0x24242424,
    0x00AA5500, 0x24924924, 0x24499224, 0x50A50A50, 0x500AA550, 0xAAAA4444,
    0x66660000, 0xA5A0A5A0, 0x50A050A0, 0x69286928, 0x44AAAA44, 0x66666600,
    0xAA444444, 0x54A854A8, 0x95809580, 0x96969600, 0xA85454A8, 0x80959580,
    0xAA141414, 0x96960000, 0xAAAA1414, 0xA05050A0, 0xA0A5A5A0, 0x96000000,
    0x40804080, 0xA9A8A9A8, 0xAAAAAA44, 0x2A4A5254,
};
inline constexpr uint8_t anchor2[64] = {
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
    15, 2, 8, 2, 2, 8, 8, 15, 2, 8, 2, 2, 8, 8, 2, 2,
    15, 15, 6, 8, 2, 8, 15, 15, 2, 8, 2, 2, 2, 15, 15, 6,
    6, 2, 6, 8, 15, 15, 2, 2, 15, 15, 15, 15, 15, 2, 2, 15,
};
inline constexpr uint8_t anchor3_second[64] = {
    3, 3, 15, 15, 8, 3, 15, 15, 8, 8, 6, 6, 6, 5, 3, 3,
    3, 3, 8, 15, 3, 3, 6, 10, 5, 8, 8, 6, 8, 5, 15, 15,
    8, 15, 3, 5, 6, 10, 8, 15, 15, 3, 15, 5, 15, 15, 15, 15,
    3, 15, 5, 5, 5, 8, 5, 10, 5, 10, 8, 13, 15, 12, 3, 3,
};
inline constexpr uint8_t anchor3_third[64] = {
    15, 8, 8, 3, 15, 15, 3, 8, 15, 15, 15, 15, 15, 15, 15, 8,
    15, 8, 15, 3, 15, 8, 15, 8, 3, 15, 6, 10, 15, 15, 10, 8,
    15, 3, 15, 10, 10, 8, 9, 10, 6, 15, 8, 15, 3, 6, 6, 8,
    15, 3, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3, 15, 15, 8,
};

// With one subset every texel is in subset 0 and partition is not used. Otherwise partition must
// be below 64 and texel below 16, as neither is checked.
inline uint subset_of(uint subsets, uint partition, uint texel) noexcept {
    if (subsets == 2) return (partitions2[partition] >> texel) & 1u;
    if (subsets == 3) return (partitions3[partition] >> (2u * texel)) & 3u;
    return 0u;
}
// The subset must be smaller than subsets. Subset 0 is answered first, which also covers blocks
// with a single subset.
inline uint anchor_of(uint subsets, uint partition, uint subset) noexcept {
    if (subset == 0) return 0u;
    if (subsets == 2) return anchor2[partition];
    return subset == 1 ? anchor3_second[partition] : anchor3_third[partition];
}

} // namespace orvane::compute::internal
