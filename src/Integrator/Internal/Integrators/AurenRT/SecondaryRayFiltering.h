#pragma once
// Pieces of the secondary-ray blur that callers and tests use: the tap
// weight and the padded dispatch size of each pass.

#include <orvane/compute/Math.h>

#include <cmath>

namespace orvane {

// exp(-0.05 (1 - r^2) x^2): a Gaussian of variance 10 for r = 0, flattening
// into a box over the 33 taps as r approaches 1.
inline float BlurWeight(float r, float x) noexcept {
    const float k = 0.05f + r * r * (0.0f - 0.05f);
    return std::exp(-k * x * x);
}

// Pass 1 (vertical) rounds the height, pass 2 the width, up to whole blocks
// of 32.
compute::uint2 SecondaryFilterDispatchSize(compute::uint2 size, bool vertical) noexcept;

} // namespace orvane
