#pragma once
// Between the path's records and the shared steps' state: a stage builds the
// step's state of the path in slot p on its stack from the records, runs
// the step on it, and writes back what the path carries on.

#include "Integrator/Internal/Kernels/Path/PathState.h"

#include <cstdint>

namespace orvane::wavefront {

struct StageContext;

orvane::PathState LoadPath(const StageContext &stage, uint32_t p);
void StorePath(const StageContext &stage, uint32_t p, const orvane::PathState &state);

} // namespace orvane::wavefront
