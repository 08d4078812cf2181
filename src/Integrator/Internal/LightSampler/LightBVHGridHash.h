#pragma once
// The hashed spatial grid of 4096 cells in which the BVH-RIS light sampler
// keeps per-cell statistics: a position's cell (floor of position x cells per
// unit) is hashed per axis with lowbias32 and the three hashes are combined
// with rotations. Distant cells may share an index; nothing resolves that.

#include "Internal/Utility/IntegerHash.h"
#include "Internal/Utility/KernelConversion.h"

#include <orvane/compute/Math.h>

#include <cstdint>

namespace orvane {

inline constexpr uint32_t rotate_left(uint32_t x, uint32_t k) noexcept {
    return (x << (k & 31u)) | (x >> ((0u - k) & 31u));
}

// Cell index in [0, 4095] of the grid cell (x, y, z).
inline uint32_t hash_grid_index(int32_t x, int32_t y, int32_t z) noexcept {
    const uint32_t hx = lowbias32(static_cast<uint32_t>(x));
    const uint32_t hy = lowbias32(static_cast<uint32_t>(y));
    const uint32_t hz = lowbias32(static_cast<uint32_t>(z));
    return ((hx ^ rotate_left(hy, 11u)) ^ rotate_left(hz, 22u)) & 4095u;
}

// Cell index in [0, 4095] of p; scale is the number of cells per unit of
// length. Cells are floored (p.x * scale = -0.5 lies in column -1); a
// coordinate beyond the int range converts by the kernels' fixed rule.
inline uint32_t hash_grid_cell(const compute::float3 &p, float scale) noexcept {
    const compute::float3 q = p * scale;
    return hash_grid_index(float_to_int(std::floor(q.x)), float_to_int(std::floor(q.y)), float_to_int(std::floor(q.z)));
}

} // namespace orvane
