#pragma once
// The records a wavefront path keeps between two stage kernels. A path never
// moves: the stages hand its slot index (the pixel index) through the
// queues and work on its record in place.
//
// The path record is the state the shared path steps (tracing, surface and
// miss steps, shared with the mega-kernel) work on, so every stage runs the
// very step the mega-kernel runs on a path loaded from its slot; it holds the
// path's ray, its last hit and both samplers' state between stages.

#include "Integrator/Internal/Kernels/Path/PathState.h"

#include <orvane/compute/Math.h>

#include <cstdint>

namespace orvane::wavefront {

using PathState = orvane::PathState;

// One light sample waiting for its shadow ray: the unoccluded contributions
// of the two channels as they will be recorded, and what the recording
// needs.
struct alignas(16) ShadowPayload {
    compute::float3 diffuseContrib;
    compute::float3 specularContrib;
    uint32_t diffuseAov;
    uint32_t specularAov;
    uint32_t lightGroup;
    float misWeight;
    uint32_t pathIdx;
    uint32_t indirect;
    uint32_t _pad0;
    uint32_t _pad1;
};
static_assert(sizeof(ShadowPayload) == 64 && alignof(ShadowPayload) == 16);

} // namespace orvane::wavefront
