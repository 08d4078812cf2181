#pragma once
// The records a wavefront path keeps between two stage kernels. A path never
// moves: the stages hand its slot index (the pixel index) through the
// queues and work on its record in place.
//
// The path record is the state the shared path steps (tracing, surface and
// miss steps, shared with the mega-kernel) work on, so every stage runs the
// very step the mega-kernel runs on a path loaded from its slot; it holds the
// path's ray, its last hit and both samplers' state between stages.

#include "Integrator/Internal/Kernels/Path/DirectLighting.h"
#include "Integrator/Internal/Kernels/Path/PathState.h"

namespace orvane::wavefront {

using PathState = orvane::PathState;

// One light sample waiting for its shadow ray, kept per path slot (a path
// leaves at most one per bounce): the shared surface step's deferred sample.
using ShadowPayload = orvane::DeferredShadow;

} // namespace orvane::wavefront
