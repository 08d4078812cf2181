#pragma once
// "noise2d": one of five procedural noises, chosen by the stored "mode" while
// building (a link on it has no effect), published with the float3 store:
//   0 signed 2-D gradient noise of the coordinate (noise_perlin_2d);
//   1 fractal_noise of (coordinate, 0) with detail = "octaves", roughness 1;
//   2 the kernel maths' cellular noise of the coordinate, with "octaves"
//     feature points per cell (clamped to [0, 64]);
//   3 the kernel maths' simplex noise of the object-space position, 6 octaves;
//   4 the noise texture of the stored "dimension" (1 to 4) at the world
//     position (x only in 1-D, (P, 0) in 4-D) or, in 2-D, the hit's uv, times
//     "scale", with distortion: its colour.
// The coordinate of modes 0 to 2 is the linked "texcoord", or else the hit's
// uv times "tiling". Any other mode or dimension publishes nothing beyond the
// empty output (zero). "amplitude" and "pivot" are declared for hosts only.
//
// This header also holds the pattern nodes' noise library: free functions
// outside any namespace that compute lookup3 hashes, improved gradient noise
// of one to four dimensions with its quintic fade, fractal sums with a
// fractional octave count and the distorted three-channel noise texture.
// They are plain inline code, so every call site gets its own copy (the step
// of a node that calls them is one function). Integers are 32-bit and wrap;
// every float-to-integer conversion follows the kernels' one rule
// (float_to_int, float_to_uint: toward zero, modulo 2^32, NaN to 0).

#include "Internal/Utility/KernelConversion.h"
#include "Internal/Utility/NoiseFractal.h"
#include "Internal/Utility/NoiseHash.h"
#include "Scene/ShaderGraph/ExecutableNode.h"

#include <orvane/compute/Math.h>

#include <cmath>
#include <cstdint>

namespace orvane {

class Noise2DNode : public ExecutableNode {
public:
    explicit Noise2DNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane

// ---- lookup3 hashes (Bob Jenkins) ------------------------------------------------

inline uint32_t noise_rot(uint32_t x, uint32_t k) noexcept { return (x << k) | (x >> (32u - k)); }

// lookup3's final(a, b, c).
inline void noise_final(uint32_t &a, uint32_t &b, uint32_t &c) noexcept {
    c ^= b; c -= noise_rot(b, 14);
    a ^= c; a -= noise_rot(c, 11);
    b ^= a; b -= noise_rot(a, 25);
    c ^= b; c -= noise_rot(b, 16);
    a ^= c; a -= noise_rot(c, 4);
    b ^= a; b -= noise_rot(a, 14);
    c ^= b; c -= noise_rot(b, 24);
}

// lookup3's mix(a, b, c).
inline void noise_mix(uint32_t &a, uint32_t &b, uint32_t &c) noexcept {
    a -= c; a ^= noise_rot(c, 4);  c += b;
    b -= a; b ^= noise_rot(a, 6);  a += c;
    c -= b; c ^= noise_rot(b, 8);  b += a;
    a -= c; a ^= noise_rot(c, 16); c += b;
    b -= a; b ^= noise_rot(a, 19); a += c;
    c -= b; c ^= noise_rot(b, 4);  b += a;
}

// Every hash starts a, b and c at 0xDEADBEEF + (words << 2) + 13.
inline uint32_t hash_uint(uint32_t kx) noexcept {
    uint32_t a = 0xDEADBF00u, b = a, c = a;
    a += kx;
    noise_final(a, b, c);
    return c;
}

inline uint32_t hash_uint2(uint32_t kx, uint32_t ky) noexcept { return orvane::kernel_noise::hash_uint_pair(kx, ky); }

inline uint32_t hash_uint3(uint32_t kx, uint32_t ky, uint32_t kz) noexcept {
    uint32_t a = 0xDEADBF08u, b = a, c = a;
    c += kz;
    b += ky;
    a += kx;
    noise_final(a, b, c);
    return c;
}

inline uint32_t hash_uint4(uint32_t kx, uint32_t ky, uint32_t kz, uint32_t kw) noexcept {
    uint32_t a = 0xDEADBF0Cu, b = a, c = a;
    a += kx;
    b += ky;
    c += kz;
    noise_mix(a, b, c);
    a += kw;
    noise_final(a, b, c);
    return c;
}

// Signed words hash by their two's-complement bits.
inline uint32_t hash_int(int32_t kx, int32_t ky) noexcept {
    return hash_uint2(static_cast<uint32_t>(kx), static_cast<uint32_t>(ky));
}
inline uint32_t hash_int3(int32_t kx, int32_t ky, int32_t kz) noexcept {
    return hash_uint3(static_cast<uint32_t>(kx), static_cast<uint32_t>(ky), static_cast<uint32_t>(kz));
}

// Hashes as fractions: the uint 0xFFFFFFFF as a float is 2^32, so the
// largest hashes round to exactly 1.
inline constexpr float kNoiseHashDivisor = static_cast<float>(0xFFFFFFFFu);

inline float hash_uint_to_float(uint32_t kx) noexcept { return static_cast<float>(hash_uint(kx)) / kNoiseHashDivisor; }
inline float hash_uint2_to_float(uint32_t kx, uint32_t ky) noexcept {
    return static_cast<float>(hash_uint2(kx, ky)) / kNoiseHashDivisor;
}
// Floats hash by value (truncated), not by their bits: 0.3 and 0.7 hash alike.
inline float hash_float_to_float(float k) noexcept {
    return static_cast<float>(hash_uint(orvane::float_to_uint(k))) / kNoiseHashDivisor;
}
inline float hash_float2_to_float(orvane::compute::float2 k) noexcept { return orvane::kernel_noise::hash_float_pair(k); }

// ---- interpolation and gradients ---------------------------------------------------

// Perlin's quintic 6t^5 - 15t^4 + 10t^3.
inline float fade(float t) noexcept { return (t * t * t) * (t * (t * 6.0f - 15.0f) + 10.0f); }

// x - floor(x), with the floor's cell in i.
inline float floorfrac(float x, int32_t &i) noexcept {
    const float f = std::floor(x);
    i = orvane::float_to_int(f);
    return x - f;
}

// c0, c1 at y = 0 and c2, c3 at y = 1.
inline float bi_mix(float c0, float c1, float c2, float c3, float x, float y) noexcept {
    const float x1 = 1.0f - x;
    return (1.0f - y) * (c0 * x1 + c1 * x) + y * (c2 * x1 + c3 * x);
}

inline float tri_mix(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7, float x, float y,
                     float z) noexcept {
    const float x1 = 1.0f - x, y1 = 1.0f - y, z1 = 1.0f - z;
    return z1 * (y1 * (a0 * x1 + a1 * x) + y * (a2 * x1 + a3 * x)) +
           z * (y1 * (a4 * x1 + a5 * x) + y * (a6 * x1 + a7 * x));
}

inline float quad_mix(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7, float a8,
                      float a9, float a10, float a11, float a12, float a13, float a14, float a15, float x, float y,
                      float z, float w) noexcept {
    return orvane::compute::lerp(tri_mix(a0, a1, a2, a3, a4, a5, a6, a7, x, y, z),
                                 tri_mix(a8, a9, a10, a11, a12, a13, a14, a15, x, y, z), w);
}

inline float negate_if(float val, uint32_t condition) noexcept { return condition != 0u ? -val : val; }

// The gradient sets of improved noise, picked by the low bits of a corner
// hash and dotted with the corner offset.
inline float noise_grad(uint32_t hash, float x) noexcept {
    const uint32_t h = hash & 15u;
    const float g = static_cast<float>(1u + (h & 7u));
    return negate_if(g, h & 8u) * x;
}
inline float noise_grad(uint32_t hash, float x, float y) noexcept {
    const uint32_t h = hash & 7u;
    const float u = h < 4u ? x : y;
    const float v = 2.0f * (h < 4u ? y : x);
    return negate_if(u, h & 1u) + negate_if(v, h & 2u);
}
inline float noise_grad(uint32_t hash, float x, float y, float z) noexcept {
    const uint32_t h = hash & 15u;
    const float u = h < 8u ? x : y;
    const float vt = (h == 12u || h == 14u) ? x : z;
    const float v = h < 4u ? y : vt;
    return negate_if(u, h & 1u) + negate_if(v, h & 2u);
}
inline float noise_grad(uint32_t hash, float x, float y, float z, float w) noexcept {
    const uint32_t h = hash & 31u;
    const float u = h < 24u ? x : y;
    const float v = h < 16u ? y : z;
    const float s = h < 8u ? z : w;
    return (negate_if(u, h & 1u) + negate_if(v, h & 2u)) + negate_if(s, h & 4u);
}

// ---- lattice gradient noise ---------------------------------------------------------
// Corner k of a cell lies at cell + (k & 1, k >> 1 & 1, ...); a cell
// coordinate plus one wraps in 32 bits, so negative cells hash as large
// unsigned values. Every function is 0 on the lattice and unscaled.

inline uint32_t noise_next_cell(int32_t c) noexcept { return static_cast<uint32_t>(c) + 1u; }

inline float perlin_1d(float x) noexcept {
    int32_t X;
    const float fx = floorfrac(x, X);
    const float u = fade(fx);
    const uint32_t x0 = static_cast<uint32_t>(X), x1 = noise_next_cell(X);
    return orvane::compute::lerp(noise_grad(hash_uint(x0), fx), noise_grad(hash_uint(x1), fx - 1.0f), u);
}

inline float perlin_2d(float x, float y) noexcept {
    int32_t X, Y;
    const float fx = floorfrac(x, X), fy = floorfrac(y, Y);
    const float u = fade(fx), v = fade(fy);
    const uint32_t x0 = static_cast<uint32_t>(X), x1 = noise_next_cell(X);
    const uint32_t y0 = static_cast<uint32_t>(Y), y1 = noise_next_cell(Y);
    return bi_mix(noise_grad(hash_uint2(x0, y0), fx, fy), noise_grad(hash_uint2(x1, y0), fx - 1.0f, fy),
                  noise_grad(hash_uint2(x0, y1), fx, fy - 1.0f), noise_grad(hash_uint2(x1, y1), fx - 1.0f, fy - 1.0f),
                  u, v);
}

inline float perlin_3d(float x, float y, float z) noexcept {
    int32_t X, Y, Z;
    const float fx = floorfrac(x, X), fy = floorfrac(y, Y), fz = floorfrac(z, Z);
    const float u = fade(fx), v = fade(fy), w = fade(fz);
    const uint32_t x0 = static_cast<uint32_t>(X), x1 = noise_next_cell(X);
    const uint32_t y0 = static_cast<uint32_t>(Y), y1 = noise_next_cell(Y);
    const uint32_t z0 = static_cast<uint32_t>(Z), z1 = noise_next_cell(Z);
    const float gx = fx - 1.0f, gy = fy - 1.0f, gz = fz - 1.0f;
    return tri_mix(noise_grad(hash_uint3(x0, y0, z0), fx, fy, fz), noise_grad(hash_uint3(x1, y0, z0), gx, fy, fz),
                   noise_grad(hash_uint3(x0, y1, z0), fx, gy, fz), noise_grad(hash_uint3(x1, y1, z0), gx, gy, fz),
                   noise_grad(hash_uint3(x0, y0, z1), fx, fy, gz), noise_grad(hash_uint3(x1, y0, z1), gx, fy, gz),
                   noise_grad(hash_uint3(x0, y1, z1), fx, gy, gz), noise_grad(hash_uint3(x1, y1, z1), gx, gy, gz), u,
                   v, w);
}

inline float perlin_4d(float x, float y, float z, float w) noexcept {
    int32_t cell[4];
    float f[4];
    f[0] = floorfrac(x, cell[0]);
    f[1] = floorfrac(y, cell[1]);
    f[2] = floorfrac(z, cell[2]);
    f[3] = floorfrac(w, cell[3]);
    float g[16];
    for (uint32_t k = 0; k < 16u; ++k) {
        uint32_t c[4];
        float d[4];
        for (uint32_t axis = 0; axis < 4u; ++axis) {
            const uint32_t bit = (k >> axis) & 1u;
            c[axis] = bit ? noise_next_cell(cell[axis]) : static_cast<uint32_t>(cell[axis]);
            d[axis] = bit ? f[axis] - 1.0f : f[axis];
        }
        g[k] = noise_grad(hash_uint4(c[0], c[1], c[2], c[3]), d[0], d[1], d[2], d[3]);
    }
    return quad_mix(g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7], g[8], g[9], g[10], g[11], g[12], g[13], g[14],
                    g[15], fade(f[0]), fade(f[1]), fade(f[2]), fade(f[3]));
}

inline float noise_perlin(orvane::compute::float3 p) noexcept { return perlin_3d(p.x, p.y, p.z); }

// ---- signed, scaled and unsigned noise ------------------------------------------------

inline float noise_scale1(float r) noexcept { return 0.25f * r; }
inline float noise_scale2(float r) noexcept { return 0.6616f * r; }
inline float noise_scale3(float r) noexcept { return 0.9820f * r; }
inline float noise_scale4(float r) noexcept { return 0.8344f * r; }

// The scaled noise, 0 where the Perlin value is infinite (a NaN passes).
inline float noise_finite_or_zero(float r, float scaled) noexcept { return std::isinf(r) ? 0.0f : scaled; }

inline float snoise_1d(float p) noexcept {
    const float r = perlin_1d(p);
    return noise_finite_or_zero(r, noise_scale1(r));
}
inline float snoise_2d(orvane::compute::float2 p) noexcept {
    const float r = perlin_2d(p.x, p.y);
    return noise_finite_or_zero(r, noise_scale2(r));
}
inline float snoise_3d(orvane::compute::float3 p) noexcept {
    const float r = perlin_3d(p.x, p.y, p.z);
    return noise_finite_or_zero(r, noise_scale3(r));
}
inline float snoise_4d(orvane::compute::float4 p) noexcept {
    const float r = perlin_4d(p.x, p.y, p.z, p.w);
    return noise_finite_or_zero(r, noise_scale4(r));
}
// The 3-D noise with the 4-D scale.
inline float snoise(orvane::compute::float3 p) noexcept {
    const float r = noise_perlin(p);
    return noise_finite_or_zero(r, noise_scale4(r));
}
// No infinity test here.
inline float noise_perlin_2d(orvane::compute::float2 p) noexcept { return noise_scale2(perlin_2d(p.x, p.y)); }

// About [0, 1], 0.5 on the lattice.
inline float noise_1d(float p) noexcept { return 0.5f * snoise_1d(p) + 0.5f; }
inline float noise_2d(orvane::compute::float2 p) noexcept { return 0.5f * snoise_2d(p) + 0.5f; }
inline float noise_3d(orvane::compute::float3 p) noexcept { return 0.5f * snoise_3d(p) + 0.5f; }
inline float noise_4d(orvane::compute::float4 p) noexcept { return 0.5f * snoise_4d(p) + 0.5f; }
inline float fnoise(orvane::compute::float3 p) noexcept { return 0.5f * snoise(p) + 0.5f; }

// ---- fractal sums -----------------------------------------------------------------------
// n + 1 octaves at doubling frequency for detail clamped to [0, maxDetail]
// with n its whole part, weighted by clamp(roughness, 0, 1) per octave and
// normalized by the weights; a fractional detail blends in one more octave.

template <typename P, typename Noise>
inline float noise_fractal_sum(P p, float detail, float roughness, float maxDetail, Noise noise) noexcept {
    float fscale = 1.0f, amp = 1.0f, maxamp = 0.0f, sum = 0.0f;
    detail = orvane::compute::clamp(detail, 0.0f, maxDetail);
    const int32_t n = orvane::float_to_int(detail);
    const float decay = orvane::compute::clamp(roughness, 0.0f, 1.0f);
    for (int32_t i = 0; i < n + 1; ++i) {
        const float t = noise(p * fscale);
        sum += t * amp;
        maxamp += amp;
        amp *= decay;
        fscale *= 2.0f;
    }
    const float rmd = detail - std::floor(detail);
    if (rmd != 0.0f) {
        const float t = noise(p * fscale);
        const float sum2 = sum + t * amp;
        return (1.0f - rmd) * (sum / maxamp) + rmd * (sum2 / (maxamp + amp));
    }
    return sum / maxamp;
}

inline float fractal_noise_1d(float p, float detail, float roughness) noexcept {
    return noise_fractal_sum(p, detail, roughness, 15.0f, [](float q) { return noise_1d(q); });
}
inline float fractal_noise_2d(orvane::compute::float2 p, float detail, float roughness) noexcept {
    return noise_fractal_sum(p, detail, roughness, 15.0f, [](orvane::compute::float2 q) { return noise_2d(q); });
}
inline float fractal_noise_3d(orvane::compute::float3 p, float detail, float roughness) noexcept {
    return noise_fractal_sum(p, detail, roughness, 15.0f, [](orvane::compute::float3 q) { return noise_3d(q); });
}
inline float fractal_noise_4d(orvane::compute::float4 p, float detail, float roughness) noexcept {
    return noise_fractal_sum(p, detail, roughness, 15.0f, [](orvane::compute::float4 q) { return noise_4d(q); });
}
inline float fractal_noise(orvane::compute::float3 p, float detail, float roughness) noexcept {
    return noise_fractal_sum(p, detail, roughness, 16.0f, [](orvane::compute::float3 q) { return fnoise(q); });
}

// ---- seed offsets ----------------------------------------------------------------------
// In [100, 200]: far from the origin, so that channels and distortion
// components sample unrelated parts of the noise.

inline float random_float_offset(float seed) noexcept {
    return 100.0f + 100.0f * (static_cast<float>(hash_uint(orvane::float_to_uint(seed))) / kNoiseHashDivisor);
}
inline orvane::compute::float2 random_float2_offset(float seed) noexcept {
    return orvane::compute::float2{100.0f + 100.0f * hash_float2_to_float(orvane::compute::float2{seed, 0.0f}),
                                   100.0f + 100.0f * hash_float2_to_float(orvane::compute::float2{seed, 1.0f})};
}
// The kernel maths' domain-warp offset is this very offset.
inline orvane::compute::float3 random_float3_offset(float seed) noexcept { return orvane::kernel_noise::warp_offset(seed); }
inline orvane::compute::float4 random_float4_offset(float seed) noexcept {
    orvane::compute::float4 r;
    for (int i = 0; i < 4; ++i)
        r[i] = 100.0f + 100.0f * hash_float2_to_float(orvane::compute::float2{seed, static_cast<float>(i)});
    return r;
}

// ---- the noise texture ---------------------------------------------------------------------
// Distortion: every component j of p moves by the signed noise at p + the
// offset of seed j, times distortion, all computed from the undisplaced p.

inline void noise_texture_distort_1d(float &p, float distortion) noexcept {
    p += snoise_1d(p + random_float_offset(0.0f)) * distortion;
}
inline void noise_texture_distort_2d(orvane::compute::float2 &p, float distortion) noexcept {
    const orvane::compute::float2 d{snoise_2d(p + random_float2_offset(0.0f)) * distortion,
                                    snoise_2d(p + random_float2_offset(1.0f)) * distortion};
    p = p + d;
}
inline void noise_texture_distort_3d(orvane::compute::float3 &p, float distortion) noexcept {
    const orvane::compute::float3 d{snoise_3d(p + random_float3_offset(0.0f)) * distortion,
                                    snoise_3d(p + random_float3_offset(1.0f)) * distortion,
                                    snoise_3d(p + random_float3_offset(2.0f)) * distortion};
    p = p + d;
}
inline void noise_texture_distort_4d(orvane::compute::float4 &p, float distortion) noexcept {
    const orvane::compute::float4 d{snoise_4d(p + random_float4_offset(0.0f)) * distortion,
                                    snoise_4d(p + random_float4_offset(1.0f)) * distortion,
                                    snoise_4d(p + random_float4_offset(2.0f)) * distortion,
                                    snoise_4d(p + random_float4_offset(3.0f)) * distortion};
    p = p + d;
}

// value: the fractal sum at the (distorted) position; color: (value, the sum
// at the position shifted by the offsets of seeds N and N + 1) in N-D.
inline void noise_texture_1d(float co, float detail, float roughness, float distortion, float &value,
                             orvane::compute::float3 &color) noexcept {
    float p = co;
    if (distortion != 0.0f) noise_texture_distort_1d(p, distortion);
    value = fractal_noise_1d(p, detail, roughness);
    color = orvane::compute::float3{value, fractal_noise_1d(p + random_float_offset(1.0f), detail, roughness),
                                    fractal_noise_1d(p + random_float_offset(2.0f), detail, roughness)};
}
inline void noise_texture_2d(orvane::compute::float2 co, float detail, float roughness, float distortion, float &value,
                             orvane::compute::float3 &color) noexcept {
    orvane::compute::float2 p = co;
    if (distortion != 0.0f) noise_texture_distort_2d(p, distortion);
    value = fractal_noise_2d(p, detail, roughness);
    color = orvane::compute::float3{value, fractal_noise_2d(p + random_float2_offset(2.0f), detail, roughness),
                                    fractal_noise_2d(p + random_float2_offset(3.0f), detail, roughness)};
}
inline void noise_texture_3d(orvane::compute::float3 co, float detail, float roughness, float distortion, float &value,
                             orvane::compute::float3 &color) noexcept {
    orvane::compute::float3 p = co;
    if (distortion != 0.0f) noise_texture_distort_3d(p, distortion);
    value = fractal_noise_3d(p, detail, roughness);
    color = orvane::compute::float3{value, fractal_noise_3d(p + random_float3_offset(3.0f), detail, roughness),
                                    fractal_noise_3d(p + random_float3_offset(4.0f), detail, roughness)};
}
inline void noise_texture_4d(orvane::compute::float4 co, float detail, float roughness, float distortion, float &value,
                             orvane::compute::float3 &color) noexcept {
    orvane::compute::float4 p = co;
    if (distortion != 0.0f) noise_texture_distort_4d(p, distortion);
    value = fractal_noise_4d(p, detail, roughness);
    color = orvane::compute::float3{value, fractal_noise_4d(p + random_float4_offset(4.0f), detail, roughness),
                                    fractal_noise_4d(p + random_float4_offset(5.0f), detail, roughness)};
}
