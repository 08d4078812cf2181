// Decoders of BC1 to BC5 and the dispatch over every block-compressed storage.
//
// BC1: two RGB565 colors c0, c1 and 2-bit indices; c0 > c1 gives four
// colors (c0, c1, 2/3 c0 + 1/3 c1, 1/3 c0 + 2/3 c1), otherwise three and
// transparent black. BC2 and BC3 put an alpha block (4-bit explicit alpha, or
// a BC4 block) before a BC1 color block that always has four colors. BC4
// holds two 8-bit values and 3-bit indices: a0 > a1 gives eight values
// interpolated in sevenths, otherwise six in fifths plus 0 and 1. BC5 is two
// BC4 blocks, red then green.

#include <orvane/compute/BlockCodec.h>

#include <cstring>

namespace orvane::compute {

namespace internal {
float4 decode_bc6h_texel(const std::byte *block, uint texel) noexcept;
float4 decode_bc7_texel(const std::byte *block, uint texel) noexcept;
} // namespace internal

namespace {

uint load16(const std::byte *p) noexcept {
    return static_cast<uint>(std::to_integer<uint8_t>(p[0])) | static_cast<uint>(std::to_integer<uint8_t>(p[1])) << 8;
}
uint load32(const std::byte *p) noexcept { return load16(p) | load16(p + 2) << 16; }

float3 rgb565(uint c) noexcept {
    const uint r = (c >> 11) & 31u, g = (c >> 5) & 63u, b = c & 31u;
    return float3{static_cast<float>((r << 3) | (r >> 2)), static_cast<float>((g << 2) | (g >> 4)),
                  static_cast<float>((b << 3) | (b >> 2))} / 255.0f;
}

float4 bc1_texel(const std::byte *p, uint t, bool always_four_colors) noexcept {
    const uint c0 = load16(p), c1 = load16(p + 2);
    const uint index = (load32(p + 4) >> (2u * t)) & 3u;
    const float3 a = rgb565(c0), b = rgb565(c1);
    if (index == 0u) return float4{a, 1.0f};
    if (index == 1u) return float4{b, 1.0f};
    if (always_four_colors || c0 > c1)
        return float4{index == 2u ? (2.0f * a + b) / 3.0f : (a + 2.0f * b) / 3.0f, 1.0f};
    return index == 2u ? float4{(a + b) * 0.5f, 1.0f} : float4{0.0f};
}

float bc4_texel(const std::byte *p, uint t) noexcept {
    const int a0 = std::to_integer<uint8_t>(p[0]), a1 = std::to_integer<uint8_t>(p[1]);
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(std::to_integer<uint8_t>(p[2 + i])) << (8 * i);
    const int i = static_cast<int>((bits >> (3u * t)) & 7u);
    float v;
    if (i == 0) v = static_cast<float>(a0);
    else if (i == 1) v = static_cast<float>(a1);
    else if (a0 > a1) v = static_cast<float>((8 - i) * a0 + (i - 1) * a1) / 7.0f;
    else if (i < 6) v = static_cast<float>((6 - i) * a0 + (i - 1) * a1) / 5.0f;
    else v = i == 6 ? 0.0f : 255.0f;
    return v / 255.0f;
}

} // namespace

float4 decode_block_texel(PixelStorage storage, const std::byte *block, uint t) noexcept {
    switch (storage) {
        case PixelStorage::BC1: return bc1_texel(block, t, false);
        case PixelStorage::BC2: {
            const uint a = (load32(block + (t / 8u) * 4u) >> (4u * (t % 8u))) & 15u;
            return float4{bc1_texel(block + 8, t, true).xyz(), static_cast<float>(a) / 15.0f};
        }
        case PixelStorage::BC3: return float4{bc1_texel(block + 8, t, true).xyz(), bc4_texel(block, t)};
        case PixelStorage::BC4: return float4{bc4_texel(block, t), 0.0f, 0.0f, 1.0f};
        case PixelStorage::BC5: return float4{bc4_texel(block, t), bc4_texel(block + 8, t), 0.0f, 1.0f};
        case PixelStorage::BC6: return internal::decode_bc6h_texel(block, t);
        case PixelStorage::BC7: return internal::decode_bc7_texel(block, t);
        default: return float4{0.0f};
    }
}

void decode_block(PixelStorage storage, const std::byte *block, float4 texels[16]) noexcept {
    for (uint t = 0; t < 16; ++t) texels[t] = decode_block_texel(storage, block, t);
}

} // namespace orvane::compute
