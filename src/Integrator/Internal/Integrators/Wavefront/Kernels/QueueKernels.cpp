/*
 * Zeroes one counter per thread; the bound lets a dispatch have more threads than there are
 * counters.
 */
#include "Integrator/Internal/Integrators/Wavefront/Kernels/QueueKernels.h"

#include "Integrator/Internal/Integrators/Wavefront/WavefrontBuffers.h"

namespace orvane::wavefront {

void QueueReset(const WavefrontBuffers &buffers, uint32_t t) {
    if (t < kCounterCount) buffers.Counters()[t] = 0u;
}

} // namespace orvane::wavefront
