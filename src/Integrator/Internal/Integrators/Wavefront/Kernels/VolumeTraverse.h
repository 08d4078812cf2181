#pragma once
// Volume traverse, in scenes with media: for the loaded path of slot p that
// the trace stage left to this stage (tag kMediumTag), traces the path's
// segment through the scene walking its media (their emission,
// light sampled at a scatter point) with the shared tracing step. A path
// that passes through gets the tag of the miss stage or of the surface
// kernel of its hit; one that scatters is stored and continued from the
// scatter point on the continuation queue, or finished in its pixel at its
// bounce limits, and gets the tag kConsumedTag for the later stages.

#include "Integrator/Internal/Kernels/Path/PathState.h"

#include <cstdint>

#include "StageForward.h"

namespace orvane::wavefront {

uint32_t VolumeTraverse(const StageContext &stage, orvane::PathState &state, uint32_t p, const KernelCamera &camera,
                        QueueBatch &out);

} // namespace orvane::wavefront
