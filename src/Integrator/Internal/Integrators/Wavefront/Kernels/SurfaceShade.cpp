#include "Integrator/Internal/Integrators/Wavefront/Kernels/SurfaceShade.h"

#include "Integrator/Internal/Integrators/Wavefront/Kernels/StageContext.h"
#include "Integrator/Internal/Kernels/Path/HitEvaluation.h"
#include "Integrator/Internal/Kernels/Path/PathLifecycle.h"

namespace orvane::wavefront {

void SurfaceShade(const StageContext &stage, uint32_t tag, uint32_t t, const KernelCamera &camera) {
    WavefrontBuffers &buffers = *stage.buffers;
    if (t >= buffers.Counters()[kTraceSlotCounter] || buffers.Queue(kSlotTags)[t] != tag) return;
    const uint32_t p = buffers.Queue(kTraceSlotQueue)[t];
    PathState &state = buffers.Paths()[p];
    if (EvaluateSurfaceHit(*stage.path, state, camera) == StepOutcome::EndPath) {
        FinishPath(*stage.path, state, camera);
        return;
    }
    buffers.Push(kContinuationQueue, kContinuationCounter, p);
}

} // namespace orvane::wavefront
