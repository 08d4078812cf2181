#pragma once
// Surface shading, one kernel per surface kind k (the BSDFs of Kernels/
// HitKind.h): for the loaded path of slot p whose trace slot is tagged
// 1 + k, runs the shared surface step on the path (emission,
// light sampling, the closure, the first-hit AOVs, BSDF
// sampling, opacity pass-through), queues a light sample that needs a shadow
// ray on the shadow queue, and queues the path on the continuation
// queue (on the subsurface queue when its sample entered a subsurface
// medium and the subsurface stage exists), or finishes it in its pixel when
// it ends here (in the shadow stage, after its shadow ray, when it left a
// light sample waiting).

#include "Integrator/Internal/Kernels/Path/PathState.h"

#include <cstdint>

#include "StageForward.h"

namespace orvane::wavefront {

void SurfaceShade(const StageContext &stage, orvane::PathState &state, uint32_t p, const KernelCamera &camera,
                  QueueBatch &out);

} // namespace orvane::wavefront
