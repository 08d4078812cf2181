#pragma once
// Cellular (Worley) noise: the distance to the nearest of n jittered feature
// points per unit cell, over the 3 x 3 (2-D) or 3 x 3 x 3 (3-D) neighbourhood
// of cells. The k-th point of a cell depends only on the cell and k, so
// neighbouring cells agree on it; there is no seed.

#include "Internal/Utility/NoiseHash.h"

#include <orvane/compute/Math.h>

namespace orvane::kernel_noise {

using namespace orvane::compute;

// The k-th feature point of a cell (index = float(k)); inside [cell, cell + 1].
inline float2 get_point_in_cell(float2 cell, float index) noexcept {
    const float t = index * 165.4268f;
    return cell + rand2(float2{cell.x + t, cell.y + t});
}
inline float3 get_point_in_cell(float3 cell, float index) noexcept {
    const float t = index * 165.4268f;
    return cell + rand3(float3{cell.x + t, cell.y + t, cell.z + t});
}

// Distance from p to the nearest of the first n points of a cell (999999 for
// n <= 0).
inline float get_min_dist_in_cell(float2 p, float2 cell, int n) noexcept {
    float dist = 999999.0f;
    for (int k = 0; k < n; ++k) dist = std::min(dist, distance(p, get_point_in_cell(cell, static_cast<float>(k))));
    return dist;
}
inline float get_min_dist_in_cell(float3 p, float3 cell, int n) noexcept {
    float dist = 999999.0f;
    for (int k = 0; k < n; ++k) dist = std::min(dist, distance(p, get_point_in_cell(cell, static_cast<float>(k))));
    return dist;
}

} // namespace orvane::kernel_noise

using orvane::kernel_noise::get_min_dist_in_cell;
using orvane::kernel_noise::get_point_in_cell;

namespace orvane::noise {

// 2-D: distance in units of p; at most sqrt(2) for n >= 1, 9999 for n = 0.
inline float CellularNoise(const compute::float2 &p, uint32_t n) noexcept {
    float best = 9999.0f;
    const compute::float2 cell = compute::floor(p);
    const int m = static_cast<int>(n);
    for (int i = -1; i < 2; ++i)
        for (int j = -1; j < 2; ++j)
            best = std::min(best, kernel_noise::get_min_dist_in_cell(
                                      p, cell + compute::float2{static_cast<float>(i), static_cast<float>(j)}, m));
    return best;
}

// 3-D: p is scaled by 0.2 first, so a cell spans 5 units of p and the
// distance is in cell units; at most sqrt(3) for n >= 1, 9999 for n = 0.
inline float CellularNoise(const compute::float3 &p, uint32_t n) noexcept {
    float best = 9999.0f;
    const compute::float3 q = p * 0.2f;
    const compute::float3 cell = compute::floor(q);
    const int m = static_cast<int>(n);
    for (int i = -1; i < 2; ++i)
        for (int j = -1; j < 2; ++j)
            for (int k = -1; k < 2; ++k)
                best = std::min(best, kernel_noise::get_min_dist_in_cell(
                                          q,
                                          cell + compute::float3{static_cast<float>(i), static_cast<float>(j),
                                                                 static_cast<float>(k)},
                                          m));
    return best;
}

} // namespace orvane::noise
