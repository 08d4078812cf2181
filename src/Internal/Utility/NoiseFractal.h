#pragma once
// Fractal noise: octaves of the texture-driven gradient noise with a
// per-octave frequency factor (lacunarity), a fixed amplitude decay of 0.55
// and an optional domain warp, remapped to [0, 1]. There is no normalization
// by the total amplitude (below 1 / 0.45); the final clamp bounds the sum.

#include "Internal/Utility/NoiseGradient.h"
#include "Internal/Utility/NoiseHash.h"

#include <orvane/compute/Math.h>

#include <type_traits>

namespace orvane::kernel_noise {

using namespace orvane::compute;

// The domain-warp offset: 100 + 100 * hash_float_pair((t, channel)) per channel.
inline float3 warp_offset(float t) noexcept {
    return float3{100.0f + 100.0f * hash_float_pair(float2{t, 0.0f}), 100.0f + 100.0f * hash_float_pair(float2{t, 1.0f}),
                  100.0f + 100.0f * hash_float_pair(float2{t, 2.0f})};
}

inline float3 gradient_noise3_unit(const float3 &x) noexcept { return gradient_noise3(x) * 0.5f + 0.5f; }

// T is float, float2 or float3: the width of the gradient noise summed.
template <typename T>
inline T FractalNoise(uint32_t octaves, const float3 &p, float distortion, float lacunarity) noexcept {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, float2> || std::is_same_v<T, float3>);
    T sum{0.0f};
    float frequency = 1.0f, amplitude = 1.0f;
    for (uint32_t i = 0; i < octaves; ++i) {
        float3 q = p * frequency;
        if (distortion != 0.0f) q = q + gradient_noise3_unit(q + warp_offset(0.0f)) * distortion;
        if constexpr (std::is_same_v<T, float>) sum = sum + gradient_noise(q) * amplitude;
        else if constexpr (std::is_same_v<T, float2>) sum = sum + gradient_noise2(q) * amplitude;
        else sum = sum + gradient_noise3(q) * amplitude;
        frequency = frequency * lacunarity;
        amplitude = amplitude * 0.55f;
    }
    return clamp(sum * 0.5f + 0.5f, 0.0f, 1.0f);
}

} // namespace orvane::kernel_noise

using orvane::kernel_noise::FractalNoise;
using orvane::kernel_noise::gradient_noise3_unit;
using orvane::kernel_noise::warp_offset;

namespace orvane::noise {

// Fractal noise of one, two or three channels as a float3: output_channel 3
// gives three channels, 2 gives two and a zero third, any other value one
// channel copied into all three. A negative octave count sums no octave.
inline compute::float3 CompositeNoise(const compute::float3 &p, int octaves, float distortion, float lacunarity,
                                      int output_channel) noexcept {
    const uint32_t n = static_cast<uint32_t>(std::max(octaves, 0));
    if (output_channel == 3) return kernel_noise::FractalNoise<compute::float3>(n, p, distortion, lacunarity);
    if (output_channel == 2) {
        const compute::float2 v = kernel_noise::FractalNoise<compute::float2>(n, p, distortion, lacunarity);
        return compute::float3{v.x, v.y, 0.0f};
    }
    const float s = kernel_noise::FractalNoise<float>(n, p, distortion, lacunarity);
    return compute::float3{s, s, s};
}

} // namespace orvane::noise
