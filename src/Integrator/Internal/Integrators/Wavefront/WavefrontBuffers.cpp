#include "Integrator/Internal/Integrators/Wavefront/WavefrontBuffers.h"

namespace orvane::wavefront {

using namespace compute;

namespace {

// Queues that some stage reads or writes; the others keep their numbers
// but get no memory.
constexpr std::array<bool, kQueueCount> kQueueUsed{true, true, true, false, false, false,
                                                   false, false, false, true, false, true};

} // namespace

void WavefrontBuffers::Allocate(uint32_t count) {
    pathCount = count;
    const SamplerState blank{LCGGenerator{0u, {}}};
    pathStates.assign(count, PathState{blank, blank});
    shadowPayloads.assign(count, ShadowPayload{});
    for (uint32_t q = 0; q < kQueueCount; ++q) queues[q] = kQueueUsed[q] ? Buffer<uint32_t>{count} : Buffer<uint32_t>{};
    counters = Buffer<uint32_t>{kCounterCount};
    for (uint32_t c = 0; c < kCounterCount; ++c) counters.data()[c] = 0u;
}

} // namespace orvane::wavefront
