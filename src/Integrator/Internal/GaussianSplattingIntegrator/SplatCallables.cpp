/*
 * Turns a splat and a ray into an alpha, a hit distance and a verdict on whether the splat counts.
 * The ray is rotated into the splat's frame and divided by its scale, so that a single distance
 * decides the response. The functions keep no state; the alpha function builds its own rotation
 * matrix and takes only safe_inv_scale from the helpers.
 */
#include "Integrator/Internal/GaussianSplattingIntegrator/SplatCallables.h"

#include <algorithm>
#include <cmath>

using orvane::compute::float3;
using orvane::compute::float4;

float4 normalize_quat(float4 q) noexcept {
    const float l = std::max(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w), 1e-12f);
    const float c = 1.0f / l;
    return float4{q.x * c, q.y * c, q.z * c, q.w * c};
}

float3 rotate_by_quat(float3 v, float4 q) noexcept {
    const float3 r{q.x, q.y, q.z};
    // A quarter turn about z, q = (0, 0, 0.707, 0.707), takes v = (1, 0, 0) to t = (0, 1.414, 0)
    // and the result (1, 1, 0) + (-1, 0, 0) = (0, 1, 0).
    const float3 t = orvane::compute::cross(r, v) * 2.0f;
    return (v + t * q.w) + orvane::compute::cross(r, t);
}

float3 rotate_by_quat_conj(float3 v, float4 q) noexcept { return rotate_by_quat(v, float4{-q.x, -q.y, -q.z, q.w}); }

float3 safe_inv_scale(float3 s) noexcept {
    return float3{1.0f / std::max(std::abs(s.x), 1e-6f), 1.0f / std::max(std::abs(s.y), 1e-6f),
                  1.0f / std::max(std::abs(s.z), 1e-6f)};
}

float gaussian_alpha_hit_3dgrut(const orvane::SplatGaussian &splat, float3 ray_origin, float3 ray_direction,
                                uint32_t /*reserved*/, float min_response, float min_alpha, bool use_opacity,
                                float &hit_distance, bool &hit) noexcept {
    using orvane::compute::cross;
    using orvane::compute::dot;
    using orvane::compute::normalize;
    const float4 q = splat.quat;
    const float ql = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    const float x = q.x / ql, y = q.y / ql, z = q.z / ql, w = q.w / ql;
    // The rows of the rotation R; world to splat frame is its transpose,
    // whose rows are R's columns.
    const float3 c0{1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y)};
    const float3 c1{2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x)};
    const float3 c2{2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y)};
    const auto toSplat = [&](const float3 &v) { return float3{dot(c0, v), dot(c1, v), dot(c2, v)}; };

    const float3 k = safe_inv_scale(splat.scale);
    const float3 o = k * toSplat(ray_origin - splat.position);
    const float3 n = normalize(k * toSplat(ray_direction));
    // n has unit length, so |c| is the distance from the centre to the ray's line; at 3 deviations
    // g is 9 and the response exp(-4.5), about 0.011.
    const float3 c = cross(n, o);
    const float g = dot(c, c);
    const float opacity = use_opacity ? splat.radiance.w : 1.0f;
    const float response = std::exp((-0.055555556f * g) * g);
    float alpha = std::clamp(opacity * response, 0.0f, 0.99f);
    // Both tests always run, combined without short-circuit.
    const bool alphaTest = alpha > min_alpha;
    const bool responseTest = response > min_response;
    const bool counts = responseTest & alphaTest;
    const float s = dot(n, -o);
    // Multiplying by the scale returns to world lengths, and the omitted rotation changes no
    // length: scale 2 with the centre 10 ahead gives s = 5 and a distance of 10.
    hit_distance = orvane::compute::length(splat.scale * n * s);
    hit = counts;
    if (!counts) alpha = 0.0f;
    return alpha;
}
