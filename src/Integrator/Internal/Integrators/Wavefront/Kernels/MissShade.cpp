/*
 * Runs the shared miss step on the caller's loaded state before finishing the path, so what the
 * miss gathers is already in the state when the path is finished.
 */
#include "Integrator/Internal/Integrators/Wavefront/Kernels/MissShade.h"

#include "Integrator/Internal/Integrators/Wavefront/Kernels/StageContext.h"
#include "Integrator/Internal/Kernels/Path/MissShading.h"
#include "Integrator/Internal/Kernels/Path/PathLifecycle.h"

namespace orvane::wavefront {

void MissShade(const StageContext &stage, orvane::PathState &state, const KernelCamera &camera) {
    if (state.alive) ShadeMiss(*stage.path, state);
    FinishPath(*stage.path, state, camera);
}

} // namespace orvane::wavefront
