/*
 * Sizes and clears the per-path records, queues and counters that the stages share. Every call
 * replaces the earlier contents, so pointers taken from the accessors before it must be fetched
 * again.
 */
#include "Integrator/Internal/Integrators/Wavefront/WavefrontBuffers.h"

namespace orvane::wavefront {

using namespace compute;

namespace {

// Queues that some stage reads or writes; the others keep their numbers
// but get no memory.
constexpr std::array<bool, kQueueCount> kQueueUsed{true, true, true, true, false, false,
                                                   false, false, true, true, true, true};

} // namespace

void WavefrontBuffers::Allocate(uint32_t count, const RecordSet &set) {
    pathCount = count;
    records = set;
    pathStates.assign(count, PathState{});
    shadowPayloads.assign(count, ShadowPayload{});
    // A record the set leaves out gets length zero, which is what makes HasSubsurface and its
    // siblings answer false.
    media.assign(set.subsurfaceMedia ? count : 0u, SubsurfaceMedium{});
    lobes.assign(set.lobes ? count : 0u, LobeRecords{});
    shading.assign(set.shading ? count : 0u, ShaderGlobals{});
    splats.assign(set.splats ? count : 0u, float4{0.0f});
    // Widened before multiplying, so a large film times the stride does not wrap at 32 bits.
    components.assign(size_t{count} * set.componentStride, std::byte{0});
    profiles.assign(count, SubsurfaceProfile{});
    exitPending.assign(count, 0u);
    passingThrough.assign(count, 0u);
    bounces.assign(count, 0u);
    for (uint32_t q = 0; q < kQueueCount; ++q) queues[q] = kQueueUsed[q] ? Buffer<uint32_t>{count} : Buffer<uint32_t>{};
    counters = Buffer<uint32_t>{kCounterCount};
    // Taken anew with each allocation, since Take adds through this pointer.
    counterSlots = counters.data();
    for (uint32_t c = 0; c < kCounterCount; ++c) counterSlots[c] = 0u;
}

} // namespace orvane::wavefront
