#pragma once
// Miss shading of a loaded path whose trace slot is tagged 0: a path whose
// ray escaped gathers the lights it sees (shared miss
// step); a path that the trace stage ended gathers nothing. Both are
// finished in their pixel.

#include "Integrator/Internal/Kernels/Path/PathState.h"

#include <cstdint>

#include "StageForward.h"

namespace orvane::wavefront {

void MissShade(const StageContext &stage, orvane::PathState &state, const KernelCamera &camera);

} // namespace orvane::wavefront
