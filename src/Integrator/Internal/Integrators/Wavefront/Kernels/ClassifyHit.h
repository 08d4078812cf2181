#pragma once
// Hit classification: thread t takes path t of the path queue (t below
// counter 0) once its closest hit is known and sorts it: a miss, or a path
// at its bounce limits, onto queue 8 (counter 7), every other path onto
// queue 3 (counter 2). The trace stage takes the same decisions for the
// stages that follow it, so the sample loop never dispatches this kernel;
// it is compiled with the others and reads nothing it writes.

#include <cstdint>

namespace orvane::wavefront {

class WavefrontBuffers;

// The bounds of a path: rough bounces against `depth`, delta, transmission
// and subsurface bounces together against max(depth, 16).
struct ClassifyLimits {
    explicit ClassifyLimits(uint32_t depth) : depth{depth}, aux{depth > 16u ? depth : 16u} {}
    uint32_t depth;
    uint32_t aux;
};

void ClassifyHit(const WavefrontBuffers &buffers, const ClassifyLimits &limits, uint32_t t);

} // namespace orvane::wavefront
