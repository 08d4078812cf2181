#pragma once
// The transform record of instances, motion samples and subscenes: a 4x4 matrix
// (columns: the images of the three axes, then the translation) followed by its
// decomposition. Bounds and device placement use the matrix; motion instances
// use the decomposition. Hosts that know only the matrix leave the decomposed
// fields at their defaults. Copied and stored as plain memory.

#include <orvane/compute/Math.h>

#include <tuple>

struct TransformMatrix {
    orvane::compute::float4x4 matrix{1.0f};
    orvane::compute::float3 translation{0.0f, 0.0f, 0.0f};
    orvane::compute::float4 rotation{0.0f, 0.0f, 0.0f, 1.0f}; // quaternion x, y, z, w
    orvane::compute::float3 scale{1.0f, 1.0f, 1.0f};

    // The image of a point (w = 1) under `matrix`, ignoring its last row.
    orvane::compute::float3 TransformPoint(const orvane::compute::float3 &p) const noexcept;
};
static_assert(sizeof(TransformMatrix) == 112 && alignof(TransformMatrix) == 16);

namespace orvane {

using Bounds = std::tuple<compute::float3, compute::float3>; // (minimum, maximum)

// The box that holds the images of the eight corners of (lo, hi).
Bounds TransformBounds(const TransformMatrix &transform, const compute::float3 &lo, const compute::float3 &hi) noexcept;

} // namespace orvane
