/*
 * Takes one path's segment through the media and sorts the result three ways: passed through,
 * scattered or ended. Only a path that passed through keeps a tag that later stages act on, and it
 * is not stored here, so its new state lives in the caller's copy.
 */
#include "Integrator/Internal/Integrators/Wavefront/Kernels/VolumeTraverse.h"

#include "Integrator/Internal/Integrators/Wavefront/Kernels/PathRecord.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/QueueBatch.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/StageContext.h"
#include "Integrator/Internal/Kernels/Path/PathLifecycle.h"
#include "Integrator/Internal/Kernels/Path/TracingStep.h"

namespace orvane::wavefront {

uint32_t VolumeTraverse(const StageContext &stage, orvane::PathState &state, uint32_t p, const KernelCamera &camera,
                        QueueBatch &out) {
    const StepOutcome traced = TraceThroughMedia(*stage.path, state);
    if (traced == StepOutcome::Proceed) return stage.kinds.KindOf(state.hit);
    // A scatter: the path state holds the ray from the scatter point.
    if (traced == StepOutcome::NextIteration) {
        // The queue holds just the index, so the scattered ray must be in the record first.
        StorePath(stage, p, state);
        out.Push(kContinuationQueue, kContinuationCounter, p);
    } else {
        FinishPath(*stage.path, state, camera);
    }
    return kConsumedTag;
}

} // namespace orvane::wavefront
