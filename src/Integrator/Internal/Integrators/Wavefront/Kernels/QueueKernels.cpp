#include "Integrator/Internal/Integrators/Wavefront/Kernels/QueueKernels.h"

#include "Integrator/Internal/Integrators/Wavefront/WavefrontBuffers.h"

namespace orvane::wavefront {

void QueueReset(const WavefrontBuffers &buffers, uint32_t t) {
    if (t < kCounterCount) buffers.Counters()[t] = 0u;
}

// Every live path appends at most once per bounce, so the continuation
// count never exceeds the dispatch and each entry is copied.
void HandOver(const WavefrontBuffers &buffers, uint32_t t) {
    const uint32_t m = buffers.Counters()[kContinuationCounter];
    if (t < m) buffers.Queue(kPathQueue)[t] = buffers.Queue(kContinuationQueue)[t];
    if (t == 0u) buffers.Counters()[kPathCounter] = m;
}

void CounterClear(const WavefrontBuffers &buffers, uint32_t t) {
    if (t != 0u && t < kCounterCount) buffers.Counters()[t] = 0u;
}

} // namespace orvane::wavefront
