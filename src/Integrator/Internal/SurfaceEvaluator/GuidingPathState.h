#pragma once
// What a learning surface evaluator keeps of one path, in the path's
// evaluator slot (ComponentPathState.h).

#include "Integrator/Internal/SurfaceEvaluator/IncidentRadianceRecord.h"

#include <orvane/compute/Kernel.h>
#include <orvane/compute/Math.h>

#include <cstdint>

namespace orvane {

// The pass's mixing probability, the path's pixel (for debug views, which
// may be written from kernels that run one thread per path rather than per
// pixel) and the vertices the path trains on.
struct GuidingPathState {
    float mixingProbability = 0.0f;
    uint32_t pixelIndex = 0u;
    IncidentRadianceRecord<3> record;
};

// Starts the path's record; called where one thread runs per pixel of the
// film, so that the dispatch gives the pixel's index.
inline void BeginGuidingPath(GuidingPathState &state, float mixingProbability, compute::uint2 pixel) noexcept {
    state.mixingProbability = mixingProbability;
    state.pixelIndex = compute::in_dispatch() ? pixel.y * compute::dispatch_size_x() + pixel.x : 0u;
}

} // namespace orvane
