/*
 * Decides what happens next to one loaded path and answers with a slot tag. It first settles the
 * bounce count, then takes a pending subsurface exit as the hit, and otherwise traces segments
 * until one ends in a hit, a miss or the path's end.
 */
#include "Integrator/Internal/Integrators/Wavefront/Kernels/TraceToSurface.h"

#include "Integrator/Internal/Integrators/Wavefront/Kernels/StageContext.h"
#include "Integrator/Internal/Kernels/Path/ClippingRange.h"
#include "Integrator/Internal/Kernels/Path/TracingStep.h"

namespace orvane::wavefront {

using namespace compute;

uint32_t TraceToSurface(const StageContext &stage, orvane::PathState &state, uint32_t p, const KernelCamera &camera) {
    WavefrontBuffers &buffers = *stage.buffers;
    // A pass-through uses up its flag instead of a bounce. With a limit of 17, the 18th counted
    // call ends the path.
    if (buffers.PassingThrough()[p] != 0u) buffers.PassingThrough()[p] = 0u;
    else if (++buffers.Bounces()[p] > stage.bounceLimit) {
        buffers.ExitPending()[p] = 0u;
        state.alive = false;
        return kMissTag;
    }
    if (buffers.ExitPending()[p] != 0u) {
        buffers.ExitPending()[p] = 0u;
        return stage.kinds.KindOf(state.hit);
    }
    for (;;) {
        state.traced = make_ray(state.ray.origin, state.ray.direction, state.ray.tMin, NextSegmentEnd(state, camera));
        // The offset holds for one segment only; state.traced already has its copy.
        state.ray.tMin = 0.0f;
        StepOutcome traced;
        if (state.subsurface.active) traced = WalkSubsurface(*stage.path, state);
        else if (stage.mediaStage) return kMediumTag;
        else traced = TraceNextEvent<false>(*stage.path, state);
        if (traced == StepOutcome::NextIteration) continue;
        if (traced == StepOutcome::EndPath) {
            state.alive = false;
            return kMissTag;
        }
        return stage.kinds.KindOf(state.hit);
    }
}

} // namespace orvane::wavefront
