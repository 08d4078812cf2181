#pragma once
// Shadow trace: for the path in slot p, whose surface step left a light sample
// waiting in its shadow payload, traces the sample's shadow ray through the
// scene at the path's time (opacity and transparent shadows included, from the
// path's sampler) and adds the sample's terms times the transmission to the
// path's radiance, as the mega-kernel's surface step does at once: the walker
// and the evaluator learn from what arrives, and a path that ended at the hit
// is finished here, with all of its light.

#include <cstdint>

#include "StageForward.h"

namespace orvane::wavefront {

void TraceShadowOf(const StageContext &stage, uint32_t p, const KernelCamera &camera);

} // namespace orvane::wavefront
