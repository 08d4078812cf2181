/*
 * Pins the noise hashes to worked values, then checks their symmetries and ranges. The integer
 * hashes come first because the float values at zero input are those integers divided by 2^32. A
 * changed constant or rounding rule in a hash shows up here directly, before it shifts the noises
 * built on it.
 */
#include "Internal/Utility/NoiseHash.h"

#include <gtest/gtest.h>

using namespace orvane::compute;

TEST(NoiseHash, IntegerHashWorkedValues) {
    struct Case2 { uint2 in, out; };
    // Results are compared exactly, as unsigned arithmetic wraps modulo 2^32 on every platform.
    for (const Case2 &c : {Case2{{0, 0}, {417608103u, 90043601u}}, Case2{{1, 2}, {45825804u, 214070181u}}}) {
        const uint2 h = pcg2d(c.in);
        EXPECT_EQ(h.x, c.out.x);
        EXPECT_EQ(h.y, c.out.y);
    }
    struct Case3 { uint3 in, out; };
    for (const Case3 &c : {Case3{{0, 0, 0}, {3119754415u, 417608103u, 866310003u}},
                           Case3{{1, 2, 3}, {2132725156u, 2462854567u, 1809016737u}}}) {
        const uint3 h = pcg3d(c.in);
        EXPECT_EQ(h.x, c.out.x);
        EXPECT_EQ(h.y, c.out.y);
        EXPECT_EQ(h.z, c.out.z);
    }
    EXPECT_EQ(orvane::kernel_noise::hash_uint_pair(0, 0), 0xDC3D74F9u);
    EXPECT_EQ(orvane::kernel_noise::hash_uint_pair(1, 2), 272092061u);
}

TEST(NoiseHash, FloatHashWorkedValues) {
    const float2 r2 = rand2({0, 0});
    // 417608103 / 2^32 = 0.0972320. The same integer is the y of pcg3d at zero, so r3.y below
    // repeats this number.
    EXPECT_NEAR(r2.x, 0.0972320f, 1e-6f);
    EXPECT_NEAR(r2.y, 0.0209649f, 1e-6f);
    const float3 r3 = rand3({0, 0, 0});
    EXPECT_NEAR(r3.x, 0.726374f, 1e-6f);
    EXPECT_NEAR(r3.y, 0.0972320f, 1e-6f);
    EXPECT_NEAR(r3.z, 0.201704f, 1e-6f);
    EXPECT_NEAR(orvane::kernel_noise::hash_float_pair({0, 0}), 0.860313f, 1e-6f);
    const float3 h = hash33({0, 0, 0});
    // Zero input gives the low end of each range: -1 for hash33, 0 for noise_hash.
    EXPECT_EQ(h.x, -1.0f);
    EXPECT_EQ(h.y, -1.0f);
    EXPECT_EQ(h.z, -1.0f);
    EXPECT_EQ(noise_hash({0, 0, 0}), 0.0f);
}

TEST(NoiseHash, SymmetriesAndRanges) {
    using orvane::kernel_noise::hash_float_pair;
    // Truncation: a whole unit square hashes alike, and -0.5 truncates to 0.
    EXPECT_EQ(hash_float_pair({0.2f, 5.9f}), hash_float_pair({0.0f, 5.0f}));
    EXPECT_EQ(hash_float_pair({-0.5f, 0.0f}), hash_float_pair({0.0f, 0.0f}));
    // rand3 must give equal results for p and -p at every point, but rand2 must not. One differing
    // pair clears the flag, so a chance match elsewhere does no harm.
    bool rand2Symmetric = true;
    for (float x = -3.1f; x < 3.0f; x += 0.37f)
        for (float y = -2.3f; y < 2.0f; y += 0.41f) {
            const float3 p{x, y, 0.5f * x - y};
            const float3 a = rand3(p), b = rand3(-p);
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            EXPECT_EQ(a.z, b.z);
            const float2 c = rand2({x, y}), d = rand2({-x, -y});
            rand2Symmetric = rand2Symmetric && c.x == d.x && c.y == d.y;
            const float3 g = hash33(p);
            for (float v : {g.x, g.y, g.z}) {
                EXPECT_GE(v, -1.0f);
                EXPECT_LT(v, 1.0f);
            }
            // The factor 1000 takes the coordinates into the thousands, where the result must
            // still stay below 1.
            const float n = noise_hash(p * 1000.0f);
            EXPECT_GE(n, 0.0f);
            EXPECT_LT(n, 1.0f);
        }
    EXPECT_FALSE(rand2Symmetric);
}
