#pragma once
// The memory through which the wavefront stages hand paths to each other:
// one path record per path slot (the slot of a path is its pixel index),
// the index queues and their counters. Reallocated on every resize.
//
// Queues (numbers kept, unused ones absent):
//   0  path queue: live paths of the bounce (counter 0, read back by the host)
//   1  continuation queue: paths going on to the next bounce (counter 1)
//   2  trace-slot queue: path per trace slot (counter 10), tags in 11
//   9  shadow queue: paths whose light sample waits for its shadow ray
//      (counter 8); the sample lies in the path's shadow payload
//   11 slot tags parallel to queue 2: 0 miss or ended, 1 + kind a surface hit

#include "Integrator/Internal/Integrators/Wavefront/Kernels/PathState.h"

#include <orvane/compute/Buffer.h>

#include <array>
#include <cstdint>
#include <vector>

namespace orvane::wavefront {

inline constexpr uint32_t kQueueCount = 12;
inline constexpr uint32_t kCounterCount = 11;

inline constexpr uint32_t kPathQueue = 0, kContinuationQueue = 1, kTraceSlotQueue = 2, kShadowQueue = 9,
                          kSlotTags = 11;
inline constexpr uint32_t kPathCounter = 0, kContinuationCounter = 1, kShadowCounter = 8, kTraceSlotCounter = 10;

class WavefrontBuffers {
public:
    // (Re)creates every buffer for `count` path slots.
    void Allocate(uint32_t count);

    uint32_t PathCount() const noexcept { return pathCount; }
    PathState *Paths() noexcept { return pathStates.data(); }
    uint32_t *Queue(uint32_t q) const noexcept { return queues[q].data(); }
    uint32_t *Counters() const noexcept { return counters.data(); }
    ShadowPayload *ShadowPayloads() noexcept { return shadowPayloads.data(); }
    // Kernel side: the next slot of the queue counted by counter c.
    uint32_t Take(uint32_t c) const noexcept { return counters.atomic(c).fetch_add(1u); }
    // Kernel side: appends `value` to queue q counted by counter c.
    void Push(uint32_t q, uint32_t c, uint32_t value) const noexcept { queues[q].data()[Take(c)] = value; }

private:
    std::vector<PathState> pathStates;
    std::vector<ShadowPayload> shadowPayloads;
    std::array<compute::Buffer<uint32_t>, kQueueCount> queues;
    compute::Buffer<uint32_t> counters;
    uint32_t pathCount = 0;
};

} // namespace orvane::wavefront
