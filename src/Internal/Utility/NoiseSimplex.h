#pragma once
// Three-dimensional simplex noise: one octave (SimplexNoiseRaw) and the mean
// of several octaves at doubling frequencies (noise::SimplexNoise).

#include "Internal/Utility/NoiseHash.h"

#include <orvane/compute/Math.h>

namespace orvane::kernel_noise {

using namespace orvane::compute;

// One octave of simplex noise with the raw hash33 vectors as gradients
// (neither normalized nor from a fixed set), surflets of radius^2 0.6 and
// falloff power 4. Signed and not remapped; it can exceed 1 in magnitude.
inline float SimplexNoiseRaw(const float3 &p) noexcept {
    constexpr float F = 0.33333334f; // skew factor 1/3
    constexpr float G = 0.16666667f; // unskew factor 1/6
    const float3 s = floor(p + (p.x + p.y + p.z) * F);
    const float3 x0 = p - (s - (s.x + s.y + s.z) * G);
    const float3 e = step(float3{0.0f}, x0 - float3{x0.y, x0.z, x0.x});
    const float3 ezxy{e.z, e.x, e.y};
    const float3 i1 = e * (1.0f - ezxy);
    const float3 i2 = 1.0f - ezxy * (1.0f - e);
    const float3 x1 = x0 - (i1 - G);
    const float3 x2 = x0 - (i2 - 0.33333334f);
    const float3 x3 = x0 - 0.5f;
    float4 w = max(float4{0.6f} - float4{dot(x0, x0), dot(x1, x1), dot(x2, x2), dot(x3, x3)}, 0.0f);
    const float4 d{dot(hash33(s), x0), dot(hash33(s + i1), x1), dot(hash33(s + i2), x2), dot(hash33(s + 1.0f), x3)};
    const float4 w4 = ((w * w) * w) * w;
    return dot(float4{31.316f}, d * w4);
}

} // namespace orvane::kernel_noise

using orvane::kernel_noise::SimplexNoiseRaw;

namespace orvane::noise {

// The mean of SimplexNoiseRaw(p * 2^i) over the octaves i = 0 .. n - 1; 0 for
// n = 0.
inline float SimplexNoise(uint32_t n, const compute::float3 &p) noexcept {
    float sum = 0.0f, amplitude = 1.0f, weight = 0.0f, frequency = 1.0f;
    for (uint32_t i = 0; i < n; ++i) {
        sum += kernel_noise::SimplexNoiseRaw(p * frequency) * amplitude;
        frequency = frequency * 2.0f;
        weight += amplitude;
        amplitude = amplitude * 1.0f;
    }
    return weight > 0.0f ? sum / weight : 0.0f;
}

} // namespace orvane::noise
