#pragma once
// Kernel-side latent fetch of neural materials: the per-material record, the
// UDIM tile offset, the latent pyramid (three filtered texture reads at the
// hit's uv) and the three-level spatial hash grid (trilinear over hashed
// lattice corners at the hit's object-space position), each followed by
// sine and cosine features of the coordinate. Plain per-hit functions over
// the handler's bindless array.
//
// Bindless layout: a latent pyramid loaded at counter value c has its levels
// in the texture part of slots 3c, 3c + 1, 3c + 2; a hash-grid table loaded
// at counter value c sits in the buffer part of slot c.

#include "Integrator/Internal/MaterialHandler/NeuralMaterialDecoder.h"
#include "Internal/Utility/KernelConversion.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Math.h>

#include <array>
#include <cmath>
#include <cstdint>

namespace orvane {

// One material's latent data. A kernel record of four uints.
struct NeuralMaterial {
    uint32_t mapStartingId = 0; // counter value of the material's first latent file
    uint32_t type = 0;          // 0 one pyramid, 1 UDIM tiles of pyramids, 2 hash grid
    uint32_t udimLevelX = 0;    // tile columns (type 1 only)
    uint32_t udimLevelY = 0;    // tile rows (type 1 only)
};
static_assert(sizeof(NeuralMaterial) == 16);

inline constexpr uint32_t kNeuralTypePyramid = 0;
inline constexpr uint32_t kNeuralTypeTiles = 1;
inline constexpr uint32_t kNeuralTypeHashGrid = 2;

} // namespace orvane

// 2 pi as the float 0x40C90FDB.
inline constexpr float kNeuralTwoPi = 6.2831855f;

// Hash of an integer lattice point into a table of `tableSize` entries (a
// power of two), with wrap-around uint arithmetic.
inline uint32_t ngp_hash3(const orvane::compute::int3 &c, uint32_t seed, uint32_t tableSize) noexcept {
    uint32_t h = static_cast<uint32_t>(c.x) * 0x8DA6B343u;
    h ^= static_cast<uint32_t>(c.y) * 0xD8163841u;
    h ^= static_cast<uint32_t>(c.z) * 0xCB1AB31Fu;
    h ^= seed;
    return h & (tableSize - 1u);
}

// Entries 0..8 of the latent: channels 0..2 of pyramid levels 0, 1, 2 of the
// pyramid at counter value `slot`, sampled at uv with each level's sampler
// (linear, clamp to edge). A level missing from the array reads zero. The
// other entries stay zero.
template <size_t N>
inline std::array<float, N> PyramidFetch(const orvane::compute::float2 &uv,
                                         const orvane::compute::BindlessArrayView &bindless, uint32_t slot) noexcept {
    static_assert(N >= 9);
    std::array<float, N> result{};
    for (uint32_t i = 0; i < 3; ++i) {
        const size_t t = size_t{slot} * 3u + i;
        if (!bindless.has_tex2d(t)) continue;
        const orvane::compute::float4 s = bindless.tex2d(t).sample(uv);
        result[3 * i] = s.x;
        result[3 * i + 1] = s.y;
        result[3 * i + 2] = s.z;
    }
    return result;
}

namespace orvane::neural {

// Seeds of the three hash-grid levels: (l + 1) * 0x9E3779B1 modulo 2^32.
inline constexpr uint32_t kHashGridSeeds[3] = {0x9E3779B1u, 0x3C6EF362u, 0xDAA66D13u};
inline constexpr uint32_t kHashGridTableSize = 131072;

// The counter value of the pyramid to read: the material's first one, plus
// the tile of uv for a tiled material. The tile indices are clamped to the
// material's tile rectangle (a negative or NaN coordinate gives tile 0), so
// a uv outside it reads the nearest tile of the same material.
inline uint32_t ApplyUdimTileOffset(const NeuralMaterial &m, const compute::float2 &uv) noexcept {
    uint32_t slot = m.mapStartingId;
    if (m.udimLevelX > 0) {
        const auto tile = [](float coordinate, uint32_t levels) -> uint32_t {
            const uint32_t last = levels > 0 ? levels - 1u : 0u;
            if (!(coordinate >= 1.0f)) return 0u; // negative, below one, or NaN
            if (coordinate >= static_cast<float>(last)) return last;
            return float_to_uint(coordinate);
        };
        slot += tile(uv.x, m.udimLevelX) + tile(uv.y, m.udimLevelY) * m.udimLevelX;
    }
    return slot;
}

// Pyramid latent: the three levels at fract(uv), then sin(2 pi u' f) in
// entries 9..11 and cos(2 pi v' f) in 12..14 for f = 1, 2, 4.
inline decoder::Latent FetchPyramidLatent(const compute::float2 &uv, const compute::BindlessArrayView &bindless,
                                          uint32_t slot) noexcept {
    const compute::float2 f = compute::fract(uv);
    decoder::Latent latent = PyramidFetch<decoder::kInputs>(f, bindless, slot);
    const float scales[3] = {1.0f, 2.0f, 4.0f};
    for (int k = 0; k < 3; ++k) {
        latent[9 + k] = std::sin((kNeuralTwoPi * f.x) * scales[k]);
        latent[12 + k] = std::cos((kNeuralTwoPi * f.y) * scales[k]);
    }
    return latent;
}

// Table entry h of hash-grid level `level` of the material: three floats of
// the buffer at counter value mapStartingId + level; zero when the slot holds
// no buffer or the entry lies outside it.
inline compute::float3 FetchHashGridEntry(const NeuralMaterial &m, const compute::BindlessArrayView &bindless,
                                          uint32_t level, uint32_t h) noexcept {
    const size_t slot = size_t{m.mapStartingId} + level;
    if (!bindless.has_buffer(slot)) return compute::float3{0.0f};
    const compute::BufferView<float> table = bindless.buffer<float>(slot);
    const size_t base = size_t{h} * 3u;
    if (base + 2 >= table.size()) return compute::float3{0.0f};
    return compute::float3{table[base], table[base + 1], table[base + 2]};
}

// Hash-grid latent at object-space position P: per level l (resolution
// r = 16 * 2^l) the trilinear blend of the eight hashed corners of the cell
// of P * (r - 1), upper corners clamped to r - 1; then sin(2 pi P.x f) in
// entries 9, 10, cos(2 pi P.y f) in 11, 12 and cos(2 pi P.z f) in 13, 14 for
// f = 1, 2.
inline decoder::Latent FetchHashGridLatent(const NeuralMaterial &m, const compute::BindlessArrayView &bindless,
                                           const compute::float3 &P) noexcept {
    decoder::Latent latent{};
    for (uint32_t l = 0; l < 3; ++l) {
        const int r = 16 << l;
        const compute::float3 q = P * static_cast<float>(r - 1);
        const compute::float3 fq = compute::floor(q);
        const compute::int3 i0 = float_to_int(fq);
        // min(i0 + 1, r - 1), written so that a far-away i0 cannot overflow.
        const compute::int3 i1 = compute::min(i0, compute::int3{r - 2}) + compute::int3{1};
        const compute::float3 t = q - compute::float3{static_cast<float>(i0.x), static_cast<float>(i0.y),
                                                      static_cast<float>(i0.z)};
        compute::float3 v{0.0f};
        for (int corner = 0; corner < 8; ++corner) {
            const bool ux = corner & 1, uy = corner & 2, uz = corner & 4;
            const compute::int3 c{ux ? i1.x : i0.x, uy ? i1.y : i0.y, uz ? i1.z : i0.z};
            const float w = (ux ? t.x : 1.0f - t.x) * (uy ? t.y : 1.0f - t.y) * (uz ? t.z : 1.0f - t.z);
            const uint32_t h = ngp_hash3(c, kHashGridSeeds[l], kHashGridTableSize);
            v = v + w * FetchHashGridEntry(m, bindless, l, h);
        }
        latent[3 * l] = v.x;
        latent[3 * l + 1] = v.y;
        latent[3 * l + 2] = v.z;
    }
    const float scales[2] = {1.0f, 2.0f};
    for (int k = 0; k < 2; ++k) {
        latent[9 + k] = std::sin((kNeuralTwoPi * P.x) * scales[k]);
        latent[11 + k] = std::cos((kNeuralTwoPi * P.y) * scales[k]);
        latent[13 + k] = std::cos((kNeuralTwoPi * P.z) * scales[k]);
    }
    return latent;
}

// The latent of a hit of material m.
inline decoder::Latent FetchLatent(const NeuralMaterial &m, const compute::BindlessArrayView &bindless,
                                   const compute::float2 &uv, const compute::float3 &objectPosition) noexcept {
    if (m.type == kNeuralTypeHashGrid) return FetchHashGridLatent(m, bindless, objectPosition);
    return FetchPyramidLatent(uv, bindless, ApplyUdimTileOffset(m, uv));
}

} // namespace orvane::neural
