#pragma once
// The slab test of a ray against an axis-aligned box centred at the origin
// of its space: the SDF light's march starts from it, and the medium walk
// finds the entry and exit of a box volume ([-0.5, 0.5]^3 in the volume's
// object space) with it.

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane {

// Slab test of the ray (ro, rd) against the box [-h, h] centred at the
// origin; 1e-8 is added to the direction and the half-extent to keep the
// divisions finite. tNear and tFar are written in every case; true when the
// box lies (partly) in front of the ray.
inline bool RayBoxIntersection(const compute::float3 &ro, const compute::float3 &rd, const compute::float3 &h,
                               float &tNear, float &tFar) noexcept {
    const compute::float3 e{1e-8f, 1e-8f, 1e-8f};
    const compute::float3 d = rd + e;
    const compute::float3 n = ro / d;
    const compute::float3 hh = h + e;
    const compute::float3 k{hh.x / std::abs(d.x), hh.y / std::abs(d.y), hh.z / std::abs(d.z)};
    const compute::float3 t1 = -n - k, t2 = -n + k;
    tNear = std::max(std::max(t1.x, t1.y), t1.z);
    tFar = std::min(std::min(t2.x, t2.y), t2.z);
    return tFar > 0.0f && tNear < tFar;
}

} // namespace orvane
