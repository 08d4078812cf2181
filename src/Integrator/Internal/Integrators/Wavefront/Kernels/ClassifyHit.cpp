/*
 * Reads the stored hit and bounce counts of one queued path and appends its slot to the ended or
 * the surface-hit queue, leaving the record itself unchanged.
 */
#include "Integrator/Internal/Integrators/Wavefront/Kernels/ClassifyHit.h"

#include "Integrator/Internal/Integrators/Wavefront/WavefrontBuffers.h"

namespace orvane::wavefront {

void ClassifyHit(const WavefrontBuffers &buffers, const ClassifyLimits &limits, uint32_t t) {
    if (t >= buffers.Counters()[kPathCounter]) return;
    const uint32_t p = buffers.Queue(kPathQueue)[t];
    const PathState &state = buffers.Paths()[p];
    // The alpha flags in bit 16 of x and y are not counts.
    const compute::uint4 &d = state.depthData;
    // With a depth limit of 8, aux is 16: a path with 3 rough bounces still ends once its other
    // three counts sum to 16.
    const bool ended = state.hit.miss() || (d.x & 255u) >= limits.depth || (d.y & 255u) + d.z + d.w >= limits.aux;
    if (ended) buffers.Push(kEndedQueue, kEndedCounter, p);
    else buffers.Push(kSurfaceHitQueue, kSurfaceHitCounter, p);
}

} // namespace orvane::wavefront
