#pragma once
// The solid of the SDF light as a signed distance function (negative
// inside): a capped cylinder of radius and half-height 0.3 around the y
// axis, cut by the plane 0.6 y + 0.8 z = 0.32, at a fifth of its size inside
// the unit box, stretched per axis by the light's size. The light shape
// samples and evaluates it; the scene-light build estimates its volume.

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane {

// The fixed solid at its own scale: negative inside.
inline float sdf_shape(const compute::float3 &x) noexcept {
    const float dx = std::sqrt(x.x * x.x + x.z * x.z) - 0.3f, dy = std::abs(x.y) - 0.3f;
    const float ox = std::max(dx, 0.0f), oy = std::max(dy, 0.0f);
    const float cylinder = std::min(std::max(dx, dy), 0.0f) + std::sqrt(ox * ox + oy * oy);
    const float plane = (0.6f * x.y + 0.8f * x.z) - 0.32f;
    return std::max(cylinder, plane);
}

// The solid inside the unit box [-0.5, 0.5]^3.
inline float sdf_unit_shape(const compute::float3 &q) noexcept { return sdf_shape(5.0f * q) * 0.2f; }

// Signed distance of p (frame coordinates) to the solid of size s.
inline float SDF(const compute::float3 &p, const compute::float3 &s) noexcept {
    const float m = std::min({s.x, s.y, s.z});
    return sdf_unit_shape(compute::float3{p.x / s.x, p.y / s.y, p.z / s.z}) * m;
}

} // namespace orvane
