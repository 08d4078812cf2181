#include "Integrator/Internal/Integrators/Wavefront/Kernels/SurfaceShade.h"

#include "Integrator/Internal/Integrators/Wavefront/Kernels/PathRecord.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/QueueBatch.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/StageContext.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/SubsurfaceWalk.h"
#include "Integrator/Internal/Kernels/Path/DirectLighting.h"
#include "Integrator/Internal/Kernels/Path/HitEvaluation.h"
#include "Integrator/Internal/Kernels/Path/PathLifecycle.h"

namespace orvane::wavefront {

void SurfaceShade(const StageContext &stage, orvane::PathState &state, uint32_t p, const KernelCamera &camera,
                  QueueBatch &out) {
    WavefrontBuffers &buffers = *stage.buffers;
    ShadowPayload &shadow = buffers.ShadowPayloads()[p];
    shadow.pending = false;
    const StepOutcome outcome = stage.surfaceHit(*stage.path, state, camera, &shadow);
    // A path that ends here with a light sample waiting is finished by the
    // shadow stage, once the sample's light is in its radiance.
    if (outcome == StepOutcome::EndPath) state.alive = false;
    if (shadow.pending) {
        // Stored even for a path that ends here: its shadow ray, traced
        // later, draws from the sampler where the step left it.
        StorePath(stage, p, state);
        out.Push(kShadowQueue, kShadowCounter, p);
        if (outcome == StepOutcome::EndPath) return;
    } else if (outcome == StepOutcome::EndPath) {
        FinishPath(*stage.path, state, camera);
        return;
    } else {
        StorePath(stage, p, state);
    }
    // A BSDF sample that entered a subsurface medium: the walk starts from
    // the ray just built, in this bounce's subsurface stage.
    if (stage.walkStage && outcome == StepOutcome::Proceed && state.subsurface.active && state.subsurface.mode == 1u) {
        buffers.Media()[p] = MediumOf(state.subsurface);
        out.Push(kSubsurfaceQueue, kSubsurfaceCounter, p);
        return;
    }
    // An opacity pass-through traces on from the surface: no bounce.
    if (outcome == StepOutcome::NextIteration) buffers.PassingThrough()[p] = 1u;
    out.Push(kContinuationQueue, kContinuationCounter, p);
}

} // namespace orvane::wavefront
