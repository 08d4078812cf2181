#pragma once
// Block-compressed texels: decoders of BC1 to BC7 and the two encoders the
// block-compression extension writes itself (BC6H and BC7; BC1, BC3, BC4 and
// BC5 are encoded with stb_dxt there).
//
// A block covers 4 x 4 texels; texel i of a block is at (i % 4, i / 4).
// Decoded values are floats: unorm formats in [0, 1]; BC6 is the unsigned
// half-float format (BC6H_UF16). Missing channels read as 0, alpha as 1;
// a BC1 block in its three-color mode gives transparent black for index 3.
// Blocks the formats reserve (BC7 without a mode bit, BC6H's four reserved
// modes) decode to zero, as the graphics APIs define.

#include <orvane/compute/PixelFormat.h>

#include <cstddef>
#include <cstdint>

namespace orvane::compute {

// One texel of one block of a block-compressed storage.
float4 decode_block_texel(PixelStorage storage, const std::byte *block, uint texel) noexcept;
// All 16 texels of one block.
void decode_block(PixelStorage storage, const std::byte *block, float4 texels[16]) noexcept;

// BC7 from 16 texels of 8-bit RGBA (64 bytes, texel after texel): a block of
// one color in mode 5, which reads it exactly; any other block in mode 6
// (one subset, RGBA endpoints of 7 bits plus a p-bit each, 4-bit indices),
// where texels that share one alpha read it exactly. alpha_importance weighs
// the alpha error against the color error.
void encode_bc7_block(const uint8_t rgba[64], float alpha_importance, std::byte out[16]) noexcept;

// BC6H_UF16 in mode 11 (one region, unquantized 10-bit endpoints, 4-bit
// indices) from 16 RGB texels (alpha is ignored). Negative values and NaN
// encode as 0, values beyond the largest half float as the largest.
void encode_bc6h_block(const float4 rgb[16], std::byte out[16]) noexcept;

} // namespace orvane::compute
