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

// Asks for the record of queue entry t + kPrefetchDistance of `queue` (one
// below `count`) ahead of its thread: the records of a bounce lie far
// apart in memory, and a stage's threads run one after the other on their
// block's core, so the record a later thread reads arrives while the
// earlier ones work. Slots whose tag is not `tag` are skipped (no tags:
// null).
inline constexpr uint32_t kPrefetchDistance = 4;
void PrefetchPath(const StageContext &stage, const uint32_t *queue, uint32_t count, uint32_t t,
                  const uint32_t *tags = nullptr, uint32_t tag = 0u);

} // namespace orvane::wavefront
