#include "Integrator/Internal/Integrators/Wavefront/Kernels/TraceToSurface.h"

#include "Integrator/Internal/Integrators/Wavefront/Kernels/StageContext.h"
#include "Integrator/Internal/Kernels/Path/TracingStep.h"

namespace orvane::wavefront {

using namespace compute;

void TraceToSurface(const StageContext &stage, uint32_t t, const KernelCamera &) {
    WavefrontBuffers &buffers = *stage.buffers;
    if (t >= buffers.Counters()[kPathCounter]) return;
    const uint32_t p = buffers.Queue(kPathQueue)[t];
    PathState &state = buffers.Paths()[p];
    uint32_t tag = 0;
    for (;;) {
        state.traced = make_ray(state.ray.origin, state.ray.direction, state.ray.tMin, kSegmentEnd);
        state.ray.tMin = 0.0f;
        const StepOutcome traced = TraceNextEvent(*stage.path, state);
        if (traced == StepOutcome::NextIteration) continue;
        if (traced == StepOutcome::EndPath) state.alive = false;
        else if (!state.hit.miss()) tag = kSurfaceTag;
        break;
    }
    const uint32_t slot = buffers.Take(kTraceSlotCounter);
    buffers.Queue(kTraceSlotQueue)[slot] = p;
    buffers.Queue(kSlotTags)[slot] = tag;
}

} // namespace orvane::wavefront
