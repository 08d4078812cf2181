#pragma once
// Stateless hashes and random functions from which the noise functions draw
// their randomness. Register arithmetic only: 32-bit unsigned integer maths
// wraps, float-to-uint conversions follow the kernels' rule
// (KernelConversion.h), and a uint-to-float conversion rounds to nearest, so
// a hash of 4294967168 or more divided by 2^32 gives exactly 1.

#include "Internal/Utility/KernelConversion.h"

#include <orvane/compute/Math.h>

namespace orvane::kernel_noise {

using namespace orvane::compute;

// pcg2d of Jarzynski and Olano, "Hash Functions for GPU Rendering" (JCGT 2020).
inline uint2 pcg2d(uint2 v) noexcept {
    v = v * 1664525u + 1013904223u;
    v.x += v.y * 1664525u;
    v.y += v.x * 1664525u;
    v = v ^ (v >> 16u);
    v.x += v.y * 1664525u;
    v.y += v.x * 1664525u;
    v = v ^ (v >> 16u);
    return v;
}

// The pcg2d pattern in three components. Unlike the published pcg3d, the
// cross terms multiply by the constant 1664525 (not by the other components)
// and a second xorshift ends it; the noise depends on this exact form.
inline uint3 pcg3d(uint3 v) noexcept {
    v = v * 1664525u + 1013904223u;
    v.x += v.y * 1664525u;
    v.y += v.z * 1664525u;
    v.z += v.x * 1664525u;
    v = v ^ (v >> 16u);
    v.x += v.y * 1664525u;
    v.y += v.z * 1664525u;
    v.z += v.x * 1664525u;
    v = v ^ (v >> 16u);
    return v;
}

// Hashed values in [0, 1]^2 of a position; no absolute value is taken, so
// negative coordinates hash through the wrap-around conversion.
inline float2 rand2(float2 p) noexcept {
    const uint2 h = pcg2d(uint2{float_to_uint(p.x * 87198.515625f), float_to_uint(p.y * 87198.515625f)});
    return float2{static_cast<float>(h.x), static_cast<float>(h.y)} / 4294967296.0f;
}

// Hashed values in [0, 1]^3 of a position, symmetric: rand3(-p) = rand3(p).
inline float3 rand3(const float3 &p) noexcept {
    const uint3 h = pcg3d(uint3{float_to_uint(std::abs(p.x) * 87198.515625f),
                                float_to_uint(std::abs(p.y) * 87198.515625f),
                                float_to_uint(std::abs(p.z) * 87198.515625f)});
    return float3{static_cast<float>(h.x), static_cast<float>(h.y), static_cast<float>(h.z)} / 4294967296.0f;
}

// A float hash of a position into [-1, 1)^3 (Dave Hoskins' "hash without
// sine" form); the gradients of the simplex noise.
inline float3 hash33(float3 p) noexcept {
    p = fract(p * float3{0.1031f, 0.11369f, 0.13787f});
    p = p + dot(p, float3{p.y, p.x, p.z} + 19.19f);
    const float3 q{(p.x + p.y) * p.z, (p.x + p.z) * p.y, (p.y + p.z) * p.x};
    return 2.0f * fract(q) - 1.0f;
}

// A hash of a position into [0, 1); the lattice values of the value noise.
inline float noise_hash(const float3 &p) noexcept {
    const float3 q = p * 0.001f;
    const float d = dot(q, float3{24.12357f, 36.789f, 51.6123f});
    return fract(std::sin(d) * 12345.123f);
}

// The final mix of Bob Jenkins' lookup3 hash over two words.
inline uint32_t hash_uint_pair(uint32_t kx, uint32_t ky) noexcept {
    const auto rot = [](uint32_t x, uint32_t k) { return (x << k) | (x >> (32u - k)); };
    uint32_t a = 0xDEADBF04u, b = 0xDEADBF04u, c = 0xDEADBF04u;
    b += ky;
    a += kx;
    c ^= b; c -= rot(b, 14);
    a ^= c; a -= rot(c, 11);
    b ^= a; b -= rot(a, 25);
    c ^= b; c -= rot(b, 16);
    a ^= c; a -= rot(c, 4);
    b ^= a; b -= rot(a, 14);
    c ^= b; c -= rot(b, 24);
    return c;
}

// A hash in [0, 1] of the unit square of non-negative coordinates that k
// lies in (the conversions truncate).
inline float hash_float_pair(const float2 &k) noexcept {
    return static_cast<float>(hash_uint_pair(float_to_uint(k.x), float_to_uint(k.y))) / 4294967296.0f;
}

} // namespace orvane::kernel_noise

using orvane::kernel_noise::hash33;
using orvane::kernel_noise::noise_hash;
using orvane::kernel_noise::pcg2d;
using orvane::kernel_noise::pcg3d;
using orvane::kernel_noise::rand2;
using orvane::kernel_noise::rand3;
