#pragma once
// An isotropic spherical Gaussian lobe: a unit axis and a concentration.
// DecodeSG (MachineLearning/LobeDecoding.h) fills it from learned values.

#include <orvane/compute/Math.h>

namespace orvane {

// Kernel record; the field order is fixed.
struct alignas(16) SG {
    float kappa = 0.0f;
    compute::float3 axis;
};
static_assert(sizeof(SG) == 32 && alignof(SG) == 16);

} // namespace orvane
