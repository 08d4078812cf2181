#include "Internal/Utility/NoiseTables.h"

#include <utility>

namespace orvane::noise {

namespace {

// The 16 gradients of improved noise: the 12 cube-edge midpoints, with four
// of them repeated to fill a power of two.
constexpr int kGradients[16][3] = {
    {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1}, {1, 0, -1},  {-1, 0, -1},
    {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0},  {0, -1, 1}, {-1, 1, 0}, {0, -1, -1},
};

// (g + 1) / 2 as unsigned-normalized 8 bits: -1 -> 0, 0 -> 128 (0.5 rounds
// up), 1 -> 255.
uint8_t encode_gradient(int g) { return g < 0 ? 0 : (g == 0 ? 128 : 255); }

NoiseTables build_tables() {
    NoiseTables t{};
    t.perm = BuildNoisePermutation();
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x) {
            const uint32_t A = t.perm[x] + y, B = t.perm[x + 1] + y;
            uint8_t *texel = &t.permutation[4 * (y * 256 + x)];
            texel[0] = static_cast<uint8_t>(t.perm[A]);
            texel[1] = static_cast<uint8_t>(t.perm[A + 1]);
            texel[2] = static_cast<uint8_t>(t.perm[B]);
            texel[3] = static_cast<uint8_t>(t.perm[B + 1]);
        }
    for (uint32_t x = 0; x < 256; ++x) {
        const int *g = kGradients[t.perm[x] % 16];
        uint8_t *texel = &t.gradient[4 * x];
        texel[0] = encode_gradient(g[0]);
        texel[1] = encode_gradient(g[1]);
        texel[2] = encode_gradient(g[2]);
        texel[3] = 255;
    }
    return t;
}

} // namespace

std::array<uint32_t, 512> BuildNoisePermutation() {
    std::array<uint32_t, 512> perm{};
    for (uint32_t i = 0; i < 256; ++i) perm[i] = i;
    // The minimal standard generator of Park and Miller, seeded with 1. A
    // draw keeps the first state in [1, 2^30] (a uniform 30-bit value once
    // 1 is taken off) and uses its top 8 bits. Spelled out rather than left
    // to a library's uniform distribution, whose method differs between
    // implementations: the table must be the same everywhere.
    uint64_t state = 1;
    const auto draw = [&state]() -> uint32_t {
        for (;;) {
            state = state * 16807u % 2147483647u;
            if (state >= 1u && state <= (uint64_t{1} << 30)) return static_cast<uint32_t>((state - 1u) >> 22);
        }
    };
    for (uint32_t i = 255; i >= 1; --i) std::swap(perm[i], perm[draw()]);
    for (uint32_t i = 0; i < 256; ++i) perm[256 + i] = perm[i];
    return perm;
}

const NoiseTables &GetNoiseTables() {
    static const NoiseTables tables = build_tables();
    return tables;
}

} // namespace orvane::noise
