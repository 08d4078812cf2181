#pragma once
// Improved gradient noise (Perlin 2002) in its texture-lookup form: one
// permutation-table read hashes the four (x, y) corner pairs of the lattice
// cell at once, and eight gradient-table reads give the corner gradients.
// The two- and three-channel variants dot rotated copies of each gradient
// (g.yzx, g.zxy) with the corner offset, which decorrelates the channels at
// no extra lookup. Zero at every lattice point, periodic with period 256 on
// every axis, neither normalized nor clamped.

#include "Internal/Utility/NoiseTables.h"

#include <orvane/compute/Math.h>

namespace orvane::kernel_noise {

using namespace orvane::compute;

inline float3 quintic_fade(const float3 &t) noexcept { return t * t * t * (t * (6.0f * t - 15.0f) + 10.0f); }

inline float4 perm_2d(const float2 &uv) noexcept { return noise::sample_permutation(noise::GetNoiseTables(), uv); }

namespace detail {
// The gradient at table coordinate u, decoded from its 8-bit storage: a
// stored 0 component decodes to 1/255, not to exactly 0.
inline float3 table_gradient(const noise::NoiseTables &t, float u) noexcept {
    const float4 s = noise::sample_gradient(t, u);
    return 2.0f * s.xyz() - 1.0f;
}
struct Grad1 {
    static float at(const noise::NoiseTables &t, float u, const float3 &d) noexcept {
        return dot(table_gradient(t, u), d);
    }
};
struct Grad2 {
    static float2 at(const noise::NoiseTables &t, float u, const float3 &d) noexcept {
        const float3 g = table_gradient(t, u);
        return float2{dot(g, d), dot(float3{g.y, g.z, g.x}, d)};
    }
};
struct Grad3 {
    static float3 at(const noise::NoiseTables &t, float u, const float3 &d) noexcept {
        const float3 g = table_gradient(t, u);
        return float3{dot(g, d), dot(float3{g.y, g.z, g.x}, d), dot(float3{g.z, g.x, g.y}, d)};
    }
};

template <typename Grad>
inline auto gradient_noise_body(const float3 &p) noexcept {
    const noise::NoiseTables &t = noise::GetNoiseTables();
    const float3 L = floor(p);
    float3 P = fmod(L, float3{256.0f}); // keeps the sign of L; repeat addressing wraps it
    const float3 f = p - L;
    const float3 w = quintic_fade(f);
    P = P / 256.0f;
    constexpr float one = 1.0f / 256.0f;
    // Channels: x corner (0, 0), z (1, 0), y (0, 1), w (1, 1) in (x, y);
    // one more texel in u is the upper z layer.
    const float4 AA = noise::sample_permutation(t, P.xy()) + P.z;
    const auto x00 = lerp(Grad::at(t, AA.x, f), Grad::at(t, AA.z, f + float3{-1.0f, 0.0f, 0.0f}), w.x);
    const auto x10 = lerp(Grad::at(t, AA.y, f + float3{0.0f, -1.0f, 0.0f}), Grad::at(t, AA.w, f + float3{-1.0f, -1.0f, 0.0f}), w.x);
    const auto x01 = lerp(Grad::at(t, AA.x + one, f + float3{0.0f, 0.0f, -1.0f}),
                          Grad::at(t, AA.z + one, f + float3{-1.0f, 0.0f, -1.0f}), w.x);
    const auto x11 = lerp(Grad::at(t, AA.y + one, f + float3{0.0f, -1.0f, -1.0f}),
                          Grad::at(t, AA.w + one, f + float3{-1.0f, -1.0f, -1.0f}), w.x);
    return lerp(lerp(x00, x10, w.y), lerp(x01, x11, w.y), w.z);
}
} // namespace detail

inline float grad_perm(float u, const float3 &d) noexcept { return detail::Grad1::at(noise::GetNoiseTables(), u, d); }
inline float2 grad_perm2(float u, const float3 &d) noexcept { return detail::Grad2::at(noise::GetNoiseTables(), u, d); }
inline float3 grad_perm3(float u, const float3 &d) noexcept { return detail::Grad3::at(noise::GetNoiseTables(), u, d); }

inline float gradient_noise(const float3 &p) noexcept { return detail::gradient_noise_body<detail::Grad1>(p); }
inline float2 gradient_noise2(const float3 &p) noexcept { return detail::gradient_noise_body<detail::Grad2>(p); }
inline float3 gradient_noise3(const float3 &p) noexcept { return detail::gradient_noise_body<detail::Grad3>(p); }

} // namespace orvane::kernel_noise

using orvane::kernel_noise::grad_perm;
using orvane::kernel_noise::grad_perm2;
using orvane::kernel_noise::grad_perm3;
using orvane::kernel_noise::gradient_noise;
using orvane::kernel_noise::gradient_noise2;
using orvane::kernel_noise::gradient_noise3;
using orvane::kernel_noise::perm_2d;
using orvane::kernel_noise::quintic_fade;
