/*
 * Checks the lookup tables behind the gradient noise: a permutation of 0 to 255 stored twice, a
 * 256 x 256 texture of precomputed permutation lookups, and a row of 256 encoded gradients. The
 * first tests fix the permutation itself, since the texture is derived from it. The later ones
 * recompute texels from it and check that sampling wraps at the borders.
 */
#include "Internal/Utility/NoiseTables.h"

#include <gtest/gtest.h>

#include <algorithm>

using orvane::noise::GetNoiseTables;
using orvane::noise::NoiseTables;

TEST(NoiseTables, PermutationIsAShuffleRepeatedOnce) {
    const NoiseTables &t = GetNoiseTables();
    std::array<uint32_t, 256> sorted{};
    std::copy(t.perm.begin(), t.perm.begin() + 256, sorted.begin());
    std::sort(sorted.begin(), sorted.end());
    for (uint32_t i = 0; i < 256; ++i) {
        EXPECT_EQ(sorted[i], i);
        // The second copy lets lookups run past 255 without a mask: perm[x] + y + 1 reaches at
        // most 255 + 255 + 1 = 511, the last index.
        EXPECT_EQ(t.perm[256 + i], t.perm[i]);
    }
    int fixedPoints = 0;
    for (uint32_t i = 0; i < 256; ++i) fixedPoints += t.perm[i] == i;
    EXPECT_LT(fixedPoints, 10); // shuffled, not the identity
    EXPECT_EQ(orvane::noise::BuildNoisePermutation(), t.perm); // deterministic
}

TEST(NoiseTables, PermutationIsTheParkMillerShuffle) {
    // Drawn with the minimal standard generator seeded with 1, skipping
    // states above 2^30: the same table on every platform and library.
    const std::array<uint32_t, 512> perm = orvane::noise::BuildNoisePermutation();
    const uint32_t first[16] = {177, 249, 28, 77, 184, 143, 244, 58, 90, 5, 76, 189, 129, 30, 68, 241};
    const uint32_t last[16] = {251, 157, 212, 207, 130, 34, 250, 3, 100, 228, 38, 24, 225, 173, 67, 74};
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(perm[i], first[i]) << i;
        EXPECT_EQ(perm[240 + i], last[i]) << 240 + i;
    }
    EXPECT_EQ(perm[256], 177u);
    const NoiseTables &t = GetNoiseTables();
    const auto texel = [&](uint32_t x, uint32_t y) {
        const uint8_t *p = &t.permutation[4 * (y * 256 + x)];
        return std::array<uint32_t, 4>{p[0], p[1], p[2], p[3]};
    };
    // perm[0] = 177 and perm[1] = 249, so the texel holds perm[177], perm[178], perm[249] and
    // perm[250]; the last two are the 228 and 38 listed above.
    EXPECT_EQ(texel(0, 0), (std::array<uint32_t, 4>{237, 161, 228, 38}));
    EXPECT_EQ(texel(1, 0), (std::array<uint32_t, 4>{228, 38, 175, 64}));
    // Here both indices pass 255: 74 + 255 = 329 reads the same value as perm[73], and 177 + 255 =
    // 432 the same as perm[176].
    EXPECT_EQ(texel(255, 255), (std::array<uint32_t, 4>{16, 11, 252, 237}));
}

TEST(NoiseTables, TexelsFollowThePermutation) {
    const NoiseTables &t = GetNoiseTables();
    for (uint32_t y : {0u, 1u, 77u, 255u})
        for (uint32_t x : {0u, 3u, 128u, 255u}) {
            // A and B belong to the neighbouring columns x and x + 1; at x = 255 the second reads
            // perm[256], which equals perm[0].
            const uint32_t A = t.perm[x] + y, B = t.perm[x + 1] + y;
            const uint8_t *texel = &t.permutation[4 * (y * 256 + x)];
            EXPECT_EQ(texel[0], t.perm[A]);
            EXPECT_EQ(texel[1], t.perm[A + 1]);
            EXPECT_EQ(texel[2], t.perm[B]);
            EXPECT_EQ(texel[3], t.perm[B + 1]);
        }
    for (uint32_t x = 0; x < 256; ++x) {
        const uint8_t *g = &t.gradient[4 * x];
        int zeros = 0;
        for (int c = 0; c < 3; ++c) {
            // The bytes 0, 128 and 255 stand for -1, 0 and 1. 128 decodes to 2 * 128 / 255 - 1 =
            // 1/255, not exactly 0.
            EXPECT_TRUE(g[c] == 0 || g[c] == 128 || g[c] == 255);
            zeros += g[c] == 128;
        }
        EXPECT_EQ(zeros, 1); // every gradient is a cube-edge midpoint
        EXPECT_EQ(g[3], 255);
    }
}

TEST(NoiseTables, PointSamplingWrapsLikeRepeatAddressing) {
    const NoiseTables &t = GetNoiseTables();
    const auto texel = [&](uint32_t x, uint32_t y) { return t.permutation[4 * (y * 256 + x)] / 255.0f; };
    EXPECT_EQ(sample_permutation(t, {0.0f, 0.0f}).x, texel(0, 0));
    EXPECT_EQ(sample_permutation(t, {-1.0f / 256.0f, 0.0f}).x, texel(255, 0));
    // The whole part is dropped and the rest rounds down to a texel: 3.5 gives column 3, with no
    // blending towards column 4.
    EXPECT_EQ(sample_permutation(t, {1.0f + 3.5f / 256.0f, 2.0f / 256.0f}).x, texel(3, 2));
    EXPECT_EQ(sample_gradient(t, 1.0f).x, t.gradient[0] / 255.0f);
}
