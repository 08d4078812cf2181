#pragma once
// The noise functions of MaterialX's standard noise nodes, behind the
// "mtlx_" patterns of "cell_noise": hashed cell noise of one and three
// values, 3-D Perlin noise and its fractal sum, and 3-D Worley noise with one
// jittered feature point per unit cell. They build on the pattern noise
// library (Noise2DNode.h); WorleyDistance is an ordinary function, compiled
// once and called for every cell, the others are inline.

#include "Scene/Internal/Noise2DNode.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cstdint>

namespace orvane {

// A uint as a fraction: the uint 0xFFFFFFFF as a float is 2^32, so the
// largest values give exactly 1.
inline float bits_to_01(uint32_t u) noexcept { return static_cast<float>(u) / kNoiseHashDivisor; }

// Constant on every unit cube [i, i + 1) x [j, j + 1) x [k, k + 1): the
// floor, not truncation, picks the cube.
inline compute::int3 CellOf(const compute::float3 &p) noexcept {
    return compute::int3{float_to_int(std::floor(p.x)), float_to_int(std::floor(p.y)), float_to_int(std::floor(p.z))};
}

inline float CellNoiseFloat(const compute::float3 &p) noexcept {
    const compute::int3 c = CellOf(p);
    return bits_to_01(hash_int3(c.x, c.y, c.z));
}
inline float CellNoise3d(const compute::float3 &p) noexcept { return CellNoiseFloat(p); }

inline compute::float3 CellNoiseVec3(const compute::float3 &p) noexcept {
    const compute::int3 c = CellOf(p);
    const uint32_t x = static_cast<uint32_t>(c.x), y = static_cast<uint32_t>(c.y), z = static_cast<uint32_t>(c.z);
    return compute::float3{bits_to_01(hash_uint4(x, y, z, 0u)), bits_to_01(hash_uint4(x, y, z, 1u)),
                           bits_to_01(hash_uint4(x, y, z, 2u))};
}

// Signed, 0 on the lattice: the 3-D lattice noise with MaterialX's scale.
inline float PerlinNoise3d(const compute::float3 &p) noexcept { return 0.982f * perlin_3d(p.x, p.y, p.z); }

// The octave count comes from an input, so it is bounded before its loop.
inline constexpr int32_t kMaxNoiseOctaves = 64;

// Octaves of PerlinNoise3d, each scaled by `diminish` and at `lacunarity`
// times the previous frequency; 0 for octaves <= 0.
inline float PerlinFractal3d(compute::float3 p, int32_t octaves, float lacunarity, float diminish) noexcept {
    const int32_t n = std::clamp(octaves, 0, kMaxNoiseOctaves);
    float r = 0.0f, a = 1.0f;
    for (int32_t i = 0; i < n; ++i) {
        r += a * PerlinNoise3d(p);
        a *= diminish;
        p = p * lacunarity;
    }
    return r;
}

// The feature point of the neighbour (x, y, z) of cell (X, Y, Z), relative to
// the base cell: jitter 0 puts it at the cell's centre, 1 anywhere in it.
inline compute::float3 WorleyCellPoint(int32_t x, int32_t y, int32_t z, int32_t X, int32_t Y, int32_t Z,
                                       float jitter) noexcept {
    // The cell sums wrap like every integer of the noise code.
    const auto sum = [](int32_t a, int32_t b) {
        return static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)));
    };
    compute::float3 o = CellNoiseVec3(compute::float3{sum(x, X), sum(y, Y), sum(z, Z)});
    o = (o - 0.5f) * jitter + 0.5f;
    return compute::float3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)} + o;
}

// From p (local to the base cell) to that feature point: metric 2 the
// Manhattan, 3 the Chebyshev and every other metric the squared Euclidean
// distance.
float WorleyDistance(const compute::float3 &p, int32_t x, int32_t y, int32_t z, int32_t X, int32_t Y, int32_t Z,
                     float jitter, int32_t metric) noexcept;

// The three smallest distances to the feature points of the 27 cells around
// p, ascending (square-rooted for metric 0), or with style 1 the random
// triple of the cell that holds the nearest feature point.
inline compute::float3 WorleyNoise3d(const compute::float3 &p, float jitter, int32_t style, int32_t metric) noexcept {
    int32_t X, Y, Z;
    const compute::float3 q{floorfrac(p.x, X), floorfrac(p.y, Y), floorfrac(p.z, Z)};
    compute::float3 s{1000000.0f};
    compute::float3 m{0.0f};
    for (int32_t x = -1; x <= 1; ++x)
        for (int32_t y = -1; y <= 1; ++y)
            for (int32_t z = -1; z <= 1; ++z) {
                const float d = WorleyDistance(q, x, y, z, X, Y, Z, jitter, metric);
                if (d < s.x) {
                    s = compute::float3{d, s.x, s.y};
                    m = WorleyCellPoint(x, y, z, X, Y, Z, jitter) - q;
                } else if (d < s.y) {
                    s = compute::float3{s.x, d, s.y};
                } else if (d < s.z) {
                    s.z = d;
                }
            }
    if (style == 1) return CellNoiseVec3(m + p);
    return metric == 0 ? compute::sqrt(s) : s;
}

} // namespace orvane
