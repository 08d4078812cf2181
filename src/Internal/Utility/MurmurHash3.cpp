/*
 * Mixes the whole 4-byte blocks into the running hash in order, then the 1 to 3 leftover bytes,
 * then the length; fmix32 finally spreads every input bit across the 32-bit result.
 */
#include "Internal/Utility/MurmurHash3.h"

namespace {

// r must lie in 1 to 31: r = 0 would shift by 32, which is undefined.
constexpr uint32_t rotl32(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

constexpr uint32_t fmix32(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

// Blocks are little-endian words whatever the machine; read them byte by byte so
// that unaligned input is fine.
uint32_t LoadLittleEndian(const unsigned char *p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

} // namespace

uint32_t MurmurHash3_x86_32(const void *key, int len, uint32_t seed) {
    const auto *data = static_cast<const unsigned char *>(key);
    const int blocks = len / 4;
    constexpr uint32_t c1 = 0xcc9e2d51u;
    constexpr uint32_t c2 = 0x1b873593u;
    uint32_t h1 = seed;

    for (int i = 0; i < blocks; ++i) {
        uint32_t k1 = LoadLittleEndian(data + 4 * i);
        k1 *= c1;
        k1 = rotl32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
        h1 = rotl32(h1, 13);
        h1 = h1 * 5 + 0xe6546b64u;
    }

    const unsigned char *tail = data + 4 * blocks;
    uint32_t k1 = 0;
    switch (len & 3) {
    case 3: k1 ^= uint32_t(tail[2]) << 16; [[fallthrough]];
    case 2: k1 ^= uint32_t(tail[1]) << 8; [[fallthrough]];
    case 1:
        k1 ^= tail[0];
        k1 *= c1;
        k1 = rotl32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
    }

    // A tail of zero bytes gives k1 = 0 and leaves h1 as it was, so only the length tells such an
    // input from the shorter one.
    h1 ^= static_cast<uint32_t>(len);
    return fmix32(h1);
}
