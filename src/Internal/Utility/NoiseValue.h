#pragma once
// Value noise: hashed lattice values, smoothed over their neighbours and
// interpolated linearly (no fade curve). Results lie in [0, 1.25).

#include "Internal/Utility/NoiseHash.h"

#include <orvane/compute/Math.h>

namespace orvane::kernel_noise {

using namespace orvane::compute;

// A lattice value blurred with its neighbours: 1/4 of its own hash, 1/8 of
// each face neighbour's and 1/16 of four diagonal neighbours' (the corners of
// a regular tetrahedron around p), weights summing to 1.25.
inline float smooth_noise(const float3 &p) noexcept {
    const float centre = noise_hash(p) / 4.0f;
    const float faces = (noise_hash(p + float3{0.0f, 0.0f, -1.0f}) + noise_hash(p + float3{0.0f, 0.0f, 1.0f}) +
                         noise_hash(p + float3{0.0f, -1.0f, 0.0f}) + noise_hash(p + float3{0.0f, 1.0f, 0.0f}) +
                         noise_hash(p + float3{-1.0f, 0.0f, 0.0f}) + noise_hash(p + float3{1.0f, 0.0f, 0.0f})) /
                        8.0f;
    const float corners = (noise_hash(p + float3{1.0f, 1.0f, 1.0f}) + noise_hash(p + float3{1.0f, -1.0f, -1.0f}) +
                           noise_hash(p + float3{-1.0f, 1.0f, -1.0f}) + noise_hash(p + float3{-1.0f, -1.0f, 1.0f})) /
                          16.0f;
    return corners + faces + centre;
}

// Trilinear interpolation of smooth_noise at the eight lattice corners
// around p; equals smooth_noise at integer points.
inline float perlin_noise(const float3 &p) noexcept {
    float v[2][2][2];
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            for (int c = 0; c < 2; ++c)
                v[a][b][c] = smooth_noise(float3{std::floor(p.x + static_cast<float>(a)),
                                                 std::floor(p.y + static_cast<float>(b)),
                                                 std::floor(p.z + static_cast<float>(c))});
    const float3 t = fract(p);
    const float x00 = lerp(v[0][0][0], v[1][0][0], t.x), x10 = lerp(v[0][1][0], v[1][1][0], t.x);
    const float x01 = lerp(v[0][0][1], v[1][0][1], t.x), x11 = lerp(v[0][1][1], v[1][1][1], t.x);
    const float y0 = lerp(x00, x10, t.y), y1 = lerp(x01, x11, t.y);
    return lerp(y0, y1, t.z);
}

} // namespace orvane::kernel_noise

using orvane::kernel_noise::perlin_noise;
using orvane::kernel_noise::smooth_noise;
