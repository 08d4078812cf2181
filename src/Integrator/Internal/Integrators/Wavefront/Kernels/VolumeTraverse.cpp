#include "Integrator/Internal/Integrators/Wavefront/Kernels/VolumeTraverse.h"

#include "Integrator/Internal/Integrators/Wavefront/Kernels/PathRecord.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/QueueBatch.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/StageContext.h"
#include "Integrator/Internal/Kernels/Path/PathLifecycle.h"
#include "Integrator/Internal/Kernels/Path/TracingStep.h"

namespace orvane::wavefront {

void VolumeTraverse(const StageContext &stage, uint32_t t, const KernelCamera &camera, QueueBatch &out) {
    WavefrontBuffers &buffers = *stage.buffers;
    if (t >= buffers.Counters()[kTraceSlotCounter]) return;
    uint32_t &tag = buffers.Queue(kSlotTags)[t];
    if (tag != kMediumTag) return;
    const uint32_t p = buffers.Queue(kTraceSlotQueue)[t];
    orvane::PathState state = LoadPath(stage, p);
    const StepOutcome traced = TraceThroughMedia(*stage.path, state);
    if (traced == StepOutcome::Proceed) {
        StorePath(stage, p, state);
        tag = stage.kinds.KindOf(state.hit);
        return;
    }
    tag = kConsumedTag;
    // A scatter: the path state holds the ray from the scatter point.
    if (traced == StepOutcome::NextIteration) {
        StorePath(stage, p, state);
        out.Push(kContinuationQueue, kContinuationCounter, p);
    } else {
        FinishPath(*stage.path, state, camera);
    }
}

} // namespace orvane::wavefront
