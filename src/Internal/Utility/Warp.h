#pragma once
// Sampling warps and Monte Carlo helpers of kernel code: uniform samples of
// [0, 1)^2 to disks, hemispheres, triangles and the equal-area direction
// square, and the power heuristic. None computes a density; each warp notes
// the density its callers use.

#include <orvane/compute/Math.h>

namespace orvane::kernel_math {

using namespace orvane::compute;

// Concentric square-to-disk mapping (Shirley and Chiu); uniform on the unit
// disk. Offsets from the centre shorter than 1e-8 give the centre.
inline float2 ConcentricSampleDisk(const float2 &u) noexcept {
    const float2 o = 2.0f * u - float2{1.0f, 1.0f};
    float2 result{0.0f, 0.0f};
    if (length(o) > 1e-8f) {
        float r, theta;
        if (std::abs(o.x) > std::abs(o.y)) {
            r = o.x;
            theta = 0.7853982f * (o.y / o.x);
        } else {
            r = o.y;
            theta = 1.5707964f - 0.7853982f * (o.x / o.y);
        }
        result = r * float2{std::cos(theta), std::sin(theta)};
    }
    return result;
}

// Cosine-weighted hemisphere around +z (density cos(theta) / pi) through the
// polar square-to-disk mapping.
inline float3 CosineSampleHemisphere(const float2 &u) noexcept {
    const float r = std::sqrt(u.x);
    const float phi = 6.2831855f * u.y;
    return float3{r * std::cos(phi), r * std::sin(phi), std::sqrt(std::max(0.0f, 1.0f - u.x))};
}

// Uniform hemisphere around +z (density 1 / (2 pi)); u.x = 0 is the horizon.
inline float3 UniformSampleHemisphere(const float2 &u) noexcept {
    const float z = u.x;
    const float r = std::sqrt(1.0f - u.x * u.x);
    const float phi = 6.2831855f * u.y;
    return float3{r * std::cos(phi), r * std::sin(phi), z};
}

// Uniform on the unit sphere (density 1 / (4 pi)): z = 1 - 2 u.x, the
// azimuth 2 pi u.y.
inline float3 UniformSampleSphere(const float2 &u) noexcept {
    const float z = 1.0f - 2.0f * u.x;
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const float phi = 6.2831855f * u.y;
    return float3{r * std::cos(phi), r * std::sin(phi), z};
}

// Uniform barycentrics (b0, b1) over a triangle by the square-root mapping;
// the third is 1 - b0 - b1.
inline float2 UniformSampleTriangle(const float2 &u) noexcept {
    const float s = std::sqrt(u.x);
    return float2{1.0f - s, u.y * s};
}

// Power heuristic (exponent 2, one sample per strategy): the weight of the
// strategy of density f against the one of density g. A density above 1e7
// stands for a delta distribution: f wins outright, g takes all weight. Two
// zero densities weigh 0 (the quotient would be 0/0).
inline float PowerHeuristic(float f, float g) noexcept {
    const float f2 = f * f, sum = f2 + g * g;
    float w = sum > 0.0f ? f2 / sum : 0.0f;
    w = g > 1e7f ? 0.0f : w;
    return f > 1e7f ? 1.0f : w;
}

// Unit direction to the equal-area square (u, v) with y up: u is the azimuth
// around y from +x toward +z over 2 pi, v = (y + 1) / 2. A density p over the
// square is p / (4 pi) per steradian.
inline float2 WorldDir2Cylinder(const float3 &d) noexcept {
    float phi = std::atan2(d.z, d.x);
    phi = phi + (phi < 0.0f ? 6.2831855f : 0.0f);
    return float2{phi * 0.15915494f, (d.y + 1.0f) * 0.5f};
}

// The inverse of WorldDir2Cylinder.
inline float3 Cylinder2WorldDir(const float2 &uv) noexcept {
    const float phi = 6.2831855f * uv.x;
    const float y = 2.0f * uv.y - 1.0f;
    const float s = std::sqrt(1.0f - y * y);
    return normalize(float3{s * std::cos(phi), y, s * std::sin(phi)});
}

} // namespace orvane::kernel_math

using orvane::kernel_math::ConcentricSampleDisk;
using orvane::kernel_math::CosineSampleHemisphere;
using orvane::kernel_math::Cylinder2WorldDir;
using orvane::kernel_math::PowerHeuristic;
using orvane::kernel_math::UniformSampleHemisphere;
using orvane::kernel_math::UniformSampleSphere;
using orvane::kernel_math::UniformSampleTriangle;
using orvane::kernel_math::WorldDir2Cylinder;
