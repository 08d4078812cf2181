#pragma once
// A reduced xxHash32 of one to four 32-bit words (not the byte-stream XXH32):
// the words are folded with the xxHash32 primes and finished by its
// avalanche mix.

#include <orvane/compute/Vector.h>

#include <cstdint>

namespace orvane::detail {
constexpr uint32_t kPrime32_2 = 2246822519u;
constexpr uint32_t kPrime32_3 = 3266489917u;
constexpr uint32_t kPrime32_4 = 668265263u;
constexpr uint32_t kPrime32_5 = 374761393u;
constexpr uint32_t rotl32(uint32_t x, uint32_t r) noexcept { return (x << r) | (x >> (32u - r)); }
constexpr uint32_t xxhash32_finish(uint32_t h) noexcept {
    h = kPrime32_2 * (h ^ (h >> 15));
    h = kPrime32_3 * (h ^ (h >> 13));
    return h ^ (h >> 16);
}
constexpr uint32_t xxhash32_round(uint32_t h, uint32_t c) noexcept {
    h += c * kPrime32_3;
    return kPrime32_4 * rotl32(h, 17);
}
// The four-word hash of (x, y, z, w) folded over x and y (w, the last word,
// starts it): xxhash32(uint4) is xxhash32_finish(xxhash32_round(this, z)),
// for a caller that hashes many z with one (x, y, w).
constexpr uint32_t xxhash32_prefix(uint32_t x, uint32_t y, uint32_t w) noexcept {
    return xxhash32_round(xxhash32_round(w + kPrime32_5, x), y);
}
} // namespace orvane::detail

constexpr uint32_t xxhash32(uint32_t p) noexcept {
    using namespace orvane::detail;
    return xxhash32_finish(kPrime32_4 * rotl32(p + kPrime32_5, 17));
}
constexpr uint32_t xxhash32(orvane::compute::uint2 p) noexcept {
    using namespace orvane::detail;
    return xxhash32_finish(kPrime32_4 * rotl32(p.y + kPrime32_5 + p.x * kPrime32_3, 17));
}
constexpr uint32_t xxhash32(orvane::compute::uint3 p) noexcept {
    using namespace orvane::detail;
    const uint32_t h = kPrime32_4 * rotl32(p.z + kPrime32_5 + p.x * kPrime32_3, 17);
    return xxhash32_finish(xxhash32_round(h, p.y));
}
constexpr uint32_t xxhash32(orvane::compute::uint4 p) noexcept {
    using namespace orvane::detail;
    return xxhash32_finish(xxhash32_round(xxhash32_prefix(p.x, p.y, p.w), p.z));
}
