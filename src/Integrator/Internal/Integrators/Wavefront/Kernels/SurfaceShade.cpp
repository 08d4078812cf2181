#include "Integrator/Internal/Integrators/Wavefront/Kernels/SurfaceShade.h"

#include "Integrator/Internal/Integrators/Wavefront/Kernels/StageContext.h"
#include "Integrator/Internal/Kernels/Path/DirectLighting.h"
#include "Integrator/Internal/Kernels/Path/HitEvaluation.h"
#include "Integrator/Internal/Kernels/Path/PathLifecycle.h"

namespace orvane::wavefront {

void SurfaceShade(const StageContext &stage, uint32_t tag, uint32_t t, const KernelCamera &camera) {
    WavefrontBuffers &buffers = *stage.buffers;
    if (t >= buffers.Counters()[kTraceSlotCounter] || buffers.Queue(kSlotTags)[t] != tag) return;
    const uint32_t p = buffers.Queue(kTraceSlotQueue)[t];
    PathState &state = buffers.Paths()[p];
    ShadowPayload &shadow = buffers.ShadowPayloads()[p];
    shadow.pending = false;
    const StepOutcome outcome = EvaluateSurfaceHit(*stage.path, state, camera, &shadow);
    if (shadow.pending) buffers.Push(kShadowQueue, kShadowCounter, p);
    if (outcome == StepOutcome::EndPath) {
        FinishPath(*stage.path, state, camera);
        return;
    }
    buffers.Push(kContinuationQueue, kContinuationCounter, p);
}

} // namespace orvane::wavefront
