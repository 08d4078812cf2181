/*
 * Carries one path from the point where it entered a subsurface medium to where it leaves. The
 * surface stage packs the profile with MediumOf; here WalkProfileOf unpacks it, the shared walk
 * step runs, and the path either ends in its pixel or is queued with its exit as the hit.
 */
#include "Integrator/Internal/Integrators/Wavefront/Kernels/SubsurfaceWalk.h"

#include "Integrator/Internal/Integrators/Wavefront/Kernels/PathRecord.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/QueueBatch.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/StageContext.h"
#include "Integrator/Internal/Kernels/Path/PathLifecycle.h"
#include "Integrator/Internal/Kernels/Path/TracingStep.h"

namespace orvane::wavefront {

using namespace compute;

SubsurfaceMedium MediumOf(const SubsurfaceProfile &profile) noexcept {
    SubsurfaceMedium m;
    m.instanceId = profile.instance;
    m.albedo = profile.albedo;
    // Kept as a reciprocal per channel: a sigma_t of 4 becomes 0.25, which WalkProfileOf inverts
    // back to 4.
    m.distance = float3{1.0f} / profile.sigma_t;
    m.g = profile.anisotropy;
    return m;
}

SubsurfaceProfile WalkProfileOf(const SubsurfaceMedium &medium) noexcept {
    SubsurfaceProfile profile;
    profile.sigma_t = float3{1.0f} / medium.distance;
    profile.albedo = medium.albedo;
    profile.anisotropy = medium.g;
    profile.active = true;
    profile.mode = 1u;
    profile.instance = medium.instanceId;
    return profile;
}

void WalkSubsurfaceOf(const StageContext &stage, uint32_t p, const KernelCamera &camera, QueueBatch &out) {
    WavefrontBuffers &buffers = *stage.buffers;
    orvane::PathState state = LoadPath(stage, p);
    state.subsurface = WalkProfileOf(buffers.Media()[p]);
    // The walk starts on the ray the surface stage built.
    state.ray.tMin = 0.0f;
    if (WalkSubsurface(*stage.path, state) == StepOutcome::EndPath) {
        FinishPath(*stage.path, state, camera);
        return;
    }
    // Stored before the push, because the queue carries only the index p and the next bounce
    // reloads the exit hit from the record.
    StorePath(stage, p, state);
    buffers.ExitPending()[p] = 1u;
    out.Push(kContinuationQueue, kContinuationCounter, p);
}

} // namespace orvane::wavefront
