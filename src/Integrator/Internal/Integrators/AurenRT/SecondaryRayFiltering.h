#pragma once
// Pieces of the secondary-ray blur that callers and tests use: the tap
// weight and the padded dispatch size of each pass.

#include <orvane/compute/Kernel.h>
#include <orvane/compute/Math.h>

#include <cmath>
#include <memory>

namespace orvane::compute {
class Device;
}

namespace orvane {

struct AurenStageContext;

// exp(-0.05 (1 - r^2) x^2): a Gaussian of variance 10 for r = 0, flattening
// into a box over the 33 taps as r approaches 1.
inline float BlurWeight(float r, float x) noexcept {
    const float k = 0.05f + r * r * (0.0f - 0.05f);
    return std::exp(-k * x * x);
}

// Pass 1 (vertical) rounds the height, pass 2 the width, up to whole blocks
// of 32.
compute::uint2 SecondaryFilterDispatchSize(compute::uint2 size, bool vertical) noexcept;

// One pass over an image of the size its argument gives: vertical reads
// "specular indirect" (clamped to [0, 5]) into the context's scratch
// buffer, horizontal reads the scratch buffer into the filtered radiance;
// both weigh by the context's pixel-closure roughness.
compute::Shader<2, compute::uint2> BuildSecondaryFilterPass(const compute::Device &device,
                                                            std::shared_ptr<const AurenStageContext> context,
                                                            bool vertical);

} // namespace orvane
