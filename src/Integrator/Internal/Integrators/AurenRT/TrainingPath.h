#pragma once
// One training path of the probe cache, as the training stage leaves it for
// the gradient stage: the active-list slot of the probe it started from, its
// direction and the radiance it brought back. The gradient stage sums each
// probe's paths in path order, so that the step does not depend on the order
// in which threads finish.

#include <orvane/compute/Math.h>

#include <cstdint>

namespace orvane {

// Kernel record; the field order is fixed.
struct TrainingPath {
    float direction[3];
    float radiance[3];
    uint32_t slot; // 1..N in the active list

    compute::float3 Direction() const noexcept { return {direction[0], direction[1], direction[2]}; }
    compute::float3 Radiance() const noexcept { return {radiance[0], radiance[1], radiance[2]}; }
};
static_assert(sizeof(TrainingPath) == 28);

} // namespace orvane
