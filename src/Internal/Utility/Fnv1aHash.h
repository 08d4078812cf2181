#pragma once
// 32-bit FNV-1a of one 32-bit value, its four bytes least significant first:
// a cheap hash that spreads neighbouring ids (component labels, for example)
// far apart before they are turned into colours with hash_to_rgb.

#include <cstdint>

namespace orvane::kernel_math {

inline uint32_t fnv1a_hash(uint32_t x) noexcept {
    uint32_t h = 2166136261u; // offset basis
    for (uint32_t i = 0; i < 4u; ++i) h = (h ^ ((x >> (8u * i)) & 255u)) * 16777619u; // FNV prime, mod 2^32
    return h;
}

} // namespace orvane::kernel_math

using orvane::kernel_math::fnv1a_hash;
