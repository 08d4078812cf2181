#pragma once
// The kernel record of one Gaussian splat. Splat sets are built directly in this
// layout so the device build uploads them as one block.

#include <orvane/compute/Vector.h>

namespace orvane {

struct alignas(16) SplatGaussian {
    compute::float3 position{0.0f, 0.0f, 0.0f};   // centre
    compute::float3 scale{0.0f, 0.0f, 0.0f};      // extent along the local axes
    compute::float4 quat{0.0f, 0.0f, 0.0f, 0.0f}; // unit rotation, (x, y, z, w)
    // xyz: linear colour, never negative (a splat file's DC coefficients
    // turned into colour by the loader); w: opacity in [0, 1].
    compute::float4 radiance{0.0f, 0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(SplatGaussian) == 64 && alignof(SplatGaussian) == 16);

} // namespace orvane
