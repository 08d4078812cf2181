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
        EXPECT_EQ(t.perm[256 + i], t.perm[i]);
    }
    int fixedPoints = 0;
    for (uint32_t i = 0; i < 256; ++i) fixedPoints += t.perm[i] == i;
    EXPECT_LT(fixedPoints, 10); // shuffled, not the identity
    EXPECT_EQ(orvane::noise::BuildNoisePermutation(), t.perm); // deterministic
}

TEST(NoiseTables, TexelsFollowThePermutation) {
    const NoiseTables &t = GetNoiseTables();
    for (uint32_t y : {0u, 1u, 77u, 255u})
        for (uint32_t x : {0u, 3u, 128u, 255u}) {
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
    EXPECT_EQ(sample_permutation(t, {1.0f + 3.5f / 256.0f, 2.0f / 256.0f}).x, texel(3, 2));
    EXPECT_EQ(sample_gradient(t, 1.0f).x, t.gradient[0] / 255.0f);
}
