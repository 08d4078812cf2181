#pragma once
// The noise tables of improved gradient noise (Perlin 2002) in the texture
// form of GPU Gems 2, chapter 26: the permutation hashing of the lattice
// corners and the corner gradients are read from two small RGBA8 textures
// instead of being computed.
//
// The tables are constants: the permutation is the one the process-wide
// shared resources draw (minimal-standard LCG seeded with 1), so a device
// image of them (slot 0 permutation, slot 1 gradients of the shared bindless
// array) holds exactly the texels given here. Kernel code reads the texels
// directly with the point filtering and repeat addressing of those images.

#include "Internal/Utility/KernelConversion.h"

#include <orvane/compute/Math.h>

#include <array>
#include <cstdint>

namespace orvane::noise {

struct NoiseTables {
    static constexpr uint32_t kPermutationSize = 256; // the permutation texture is 256 x 256
    static constexpr uint32_t kGradientSize = 256;    // the gradient texture is 256 x 1

    // perm[0..255] a permutation of 0..255, repeated in perm[256..511].
    std::array<uint32_t, 512> perm;
    // RGBA8 texel (x, y) at 4 * (y * 256 + x): (AA, AB, BA, BB) with
    // A = perm[x] + y, AA = perm[A], AB = perm[A + 1], B = perm[x + 1] + y,
    // BA = perm[B], BB = perm[B + 1].
    std::array<uint8_t, 256 * 256 * 4> permutation;
    // RGBA8 texel x at 4 * x: ((g + 1) / 2, 1) of the gradient g = G[perm[x] mod 16]
    // of the 16 improved-noise gradients, a component 0 stored as 128.
    std::array<uint8_t, 256 * 4> gradient;
};

// The process-wide tables, built on first use (thread-safe) and kept until
// the process exits.
const NoiseTables &GetNoiseTables();

// The 512-entry permutation alone: entries 0..255 start as 0..255 and, for i
// from 255 down to 1, swap with the entry at a draw from 0..255: the top 8
// bits of a 30-bit value of the minimal standard generator (16807 s mod
// 2^31 - 1, seeded with 1), whose states above 2^30 are skipped.
std::array<uint32_t, 512> BuildNoisePermutation();

// Point-filtered, repeat-addressed reads of the two textures at normalized
// coordinates, as the shared images are sampled: texel floor(u * 256) mod 256,
// channels as unsigned-normalized floats.
inline compute::float4 sample_permutation(const NoiseTables &t, compute::float2 uv) noexcept {
    const uint32_t x = static_cast<uint32_t>(float_to_int(std::floor(uv.x * 256.0f))) & 255u;
    const uint32_t y = static_cast<uint32_t>(float_to_int(std::floor(uv.y * 256.0f))) & 255u;
    const uint8_t *texel = &t.permutation[4 * (y * 256 + x)];
    return compute::float4{texel[0] / 255.0f, texel[1] / 255.0f, texel[2] / 255.0f, texel[3] / 255.0f};
}

inline compute::float4 sample_gradient(const NoiseTables &t, float u) noexcept {
    const uint32_t x = static_cast<uint32_t>(float_to_int(std::floor(u * 256.0f))) & 255u;
    const uint8_t *texel = &t.gradient[4 * x];
    return compute::float4{texel[0] / 255.0f, texel[1] / 255.0f, texel[2] / 255.0f, texel[3] / 255.0f};
}

} // namespace orvane::noise
