#pragma once
// Kernel side of the PMJ02 sampler. 2-D values are points of the PMJ02BN
// sets shifted per pixel by a blue-noise offset (a Cranley-Patterson rotation
// that differs per pixel and per dimension); 1-D values are stratified over
// the pixel's sample count: the sample index is permuted by a hash-keyed
// permutation and jittered inside its stratum by the same blue-noise array.
// Dimensions are consumed in order from 2: one per get1D, two per get2D.

#include "Integrator/Internal/Sampler/XxHash32.h"
#include "Internal/Utility/BlueNoise.h"
#include "Internal/Utility/Pmj02Table.h"

#include <orvane/compute/Buffer.h>

#include <algorithm>
#include <cstdint>

namespace orvane {

// The device resources of one PMJ02 sampler, which its kernels bind.
struct PMJ02Resources {
    compute::BufferView<compute::uint4> states;   // per slot: pixel key, noise texel, sample index, dimension
    compute::BufferView<compute::uint2> sequence; // one entry: (mask w, sample count n)
    compute::BufferView<compute::uint2> points;   // the PMJ02BN table
    compute::BufferView<uint16_t> blueNoise;      // the 128 x 128 x 48 blue-noise volume
};

// The first dimension a generator draws, and the first whose pairs read
// their point set at an index permuted per pixel and dimension: the pairs
// below it, one for each point set, read theirs at the raw sample index, so
// that over a pixel's samples each of them follows the first.
constexpr uint32_t kPmj02FirstDimension = 2u;
constexpr uint32_t kPmj02FirstPermutedDimension = 2u * kPmj02SetCount;

namespace detail {

constexpr uint32_t kPmj02HashSeed = 0x0FFFCCC5u;

// Kensler's hash-based permutation ("Correlated Multi-Jittered Sampling",
// 2013): each pass is a bijection of [0, w], so cycle-walking until the value
// falls below l permutes [0, l) for each key p, and the final rotation by p
// keeps it one. The walk is bounded at 1024 passes (never reached for l up to
// 1025); the final modulo keeps the result in [0, l) either way.
inline uint32_t pmj02_permute(uint32_t i, uint32_t l, uint32_t w, uint32_t p) noexcept {
    for (int pass = 0; pass < 1024; ++pass) {
        i ^= p;
        i *= 0xE170893Du;
        i ^= p >> 16;
        i ^= (i & w) >> 4;
        i ^= p >> 8;
        i *= 0x0929EB3Fu;
        i ^= p >> 23;
        i ^= (i & w) >> 1;
        i *= 1u | (p >> 27);
        i *= 0x6935FA69u;
        i ^= (i & w) >> 11;
        i *= 0x74DCB303u;
        i ^= (i & w) >> 2;
        i *= 0x9E501CC3u;
        i ^= (i & w) >> 2;
        i *= 0xC860A3DFu;
        i &= w;
        i ^= i >> 5;
        if (i < l) break;
    }
    // (i + p) mod l; when the 32-bit sum wraps (p within l of 2^32), add back
    // 2^32 mod l, or the rotation would map two indices to one.
    const uint32_t sum = i + p;
    // A power of two divides 2^32: its modulo is a mask and a wrap changes
    // nothing (the sample counts are powers of two as a rule).
    if ((l & (l - 1u)) == 0u) return sum & (l - 1u);
    uint32_t r = sum % l;
    if (sum < p) r = static_cast<uint32_t>((uint64_t{r} + (0u - l) % l) % l);
    return r;
}

// The smallest 2^k - 1 at least n - 1.
constexpr uint32_t pmj02_mask(uint32_t n) noexcept {
    uint32_t t = n - 1u;
    t |= t >> 1;
    t |= t >> 2;
    t |= t >> 4;
    t |= t >> 8;
    t |= t >> 16;
    return t;
}

// The permutation key's hash, xxhash32(pixel.x, pixel.y, dimension,
// seed), folded over the pixel when a generator starts: each draw adds its
// dimension and the finish.
inline uint32_t pmj02_pixel_key(compute::uint2 pixel) noexcept {
    return xxhash32_prefix(pixel.x, pixel.y, kPmj02HashSeed);
}

} // namespace detail

struct PMJ02Generator {
    uint32_t pixelKey;   // detail::pmj02_pixel_key of the pixel
    uint32_t noiseTexel; // _blue_noise_texel of the pixel
    uint32_t index;
    uint32_t dimension;
    compute::uint2 sequence; // (w, n)
    const PMJ02Resources *resources;

    // n is the per-pixel sample count over which indices are permuted; a
    // count of 0 is taken as 1.
    static PMJ02Generator Start(const PMJ02Resources *resources, compute::uint2 pixel, uint32_t index,
                                uint32_t n) noexcept {
        n = std::max(n, 1u);
        return PMJ02Generator{detail::pmj02_pixel_key(pixel), _blue_noise_texel(pixel), index, kPmj02FirstDimension,
                              compute::uint2{detail::pmj02_mask(n), n}, resources};
    }
    static PMJ02Generator Restore(const PMJ02Resources *resources, uint32_t slot) noexcept {
        const compute::uint4 v = resources->states.read(slot);
        return PMJ02Generator{v.x, v.y, v.z, v.w, read_sequence(resources), resources};
    }

    // In [0, 0.99999994]: stratum permute(index) of n, jittered by the blue
    // noise of layer `dimension`.
    float get1D() noexcept {
        const uint32_t w = sequence.x, n = sequence.y;
        const uint32_t k = detail::pmj02_permute(index, n, w, permutation_key());
        const float b = blue_noise(dimension);
        const float r = 1.0f / static_cast<float>(n);
        const float v = (static_cast<float>(k) + b) * r;
        dimension += 1u;
        return std::clamp(v, 0.0f, 0x1.fffffep-1f);
    }

    // In [0, 1)^2: point j of set (dimension / 2) mod 5, shifted by the blue
    // noise of layers dimension and dimension + 1. Below
    // kPmj02FirstPermutedDimension the raw sample index, from there on one
    // permuted per pixel and dimension.
    compute::float2 get2D() noexcept {
        uint32_t j = index;
        const uint32_t q = dimension / 2u;
        if (dimension >= kPmj02FirstPermutedDimension) j = detail::pmj02_permute(index, sequence.y, sequence.x, permutation_key());
        const compute::float2 o{blue_noise(dimension), blue_noise(dimension + 1u)};
        const compute::float2 u = _pmj02bn_sample(q, j, resources->points);
        dimension += 2u;
        const compute::float2 s = u + o;
        return compute::float2{s.x - std::floor(s.x), s.y - std::floor(s.y)};
    }

    // Every storing thread writes the same (w, n) to the one sequence entry;
    // the words are written atomically so that the stores do not race.
    void store(uint32_t slot) const noexcept {
        resources->states.write(slot, compute::uint4{pixelKey, noiseTexel, index, dimension});
        const compute::BufferView<uint32_t> words = resources->sequence.as<uint32_t>();
        words.atomic(0).store(sequence.x);
        words.atomic(1).store(sequence.y);
    }

private:
    // xxhash32(pixel.x, pixel.y, dimension, kPmj02HashSeed), from the pixel's part.
    uint32_t permutation_key() const noexcept {
        return detail::xxhash32_finish(detail::xxhash32_round(pixelKey, dimension));
    }
    float blue_noise(uint32_t layer) const noexcept { return _blue_noise_at(layer, noiseTexel, resources->blueNoise); }
    static compute::uint2 read_sequence(const PMJ02Resources *resources) noexcept {
        const compute::BufferView<uint32_t> words = resources->sequence.as<uint32_t>();
        return compute::uint2{words.atomic(0).load(), words.atomic(1).load()};
    }
};

} // namespace orvane
