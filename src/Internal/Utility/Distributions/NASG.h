#pragma once
// A normalized anisotropic spherical Gaussian lobe as the learned guiding
// distributions store it: two positive shape parameters and the lobe's
// frame. Its density and sampling belong to the guided evaluators; this is
// the record that DecodeNASG (MachineLearning/LobeDecoding.h) fills.

#include "Internal/Utility/Onb.h"

namespace orvane {

// Kernel record; the field order is fixed.
struct alignas(16) NASG {
    float sigma = 0.0f;
    float alpha = 0.0f;
    kernel_math::Onb onb; // unit tangent, binormal, normal
};
static_assert(sizeof(NASG) == 64 && alignof(NASG) == 16);

} // namespace orvane
