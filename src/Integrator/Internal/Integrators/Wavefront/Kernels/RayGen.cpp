/*
 * Starts a pixel's path in the slot of the same index. A converged pixel returns before touching
 * its slot; any other clears its per-slot entries and begins a path, which is either finished at
 * once or stored and then queued for the block.
 */
#include "Integrator/Internal/Integrators/Wavefront/Kernels/RayGen.h"

#include "Integrator/Internal/Integrators/Wavefront/Kernels/PathRecord.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/QueueBatch.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/StageContext.h"
#include "Integrator/Internal/Kernels/Path/PathLifecycle.h"
#include "Internal/InKernelProfiler.h"
#include "Scene/Camera.h"

#include <string>
#include <vector>

namespace orvane::wavefront {

using namespace compute;

namespace {
const std::vector<std::string> kProfilerSections{"Tracing", "Surface", "Shader", "Lighting"};
}

void RayGen(const StageContext &stage, uint2 pixel, uint2 resolution, uint4 frame, const KernelCamera &camera,
            QueueBatch &out) {
    const PathContext &context = *stage.path;
    const uint pixelIndex = pixel.y * resolution.x + pixel.x;
    if (PixelConverged(context, stage.convergenceMask, pixelIndex)) return;
    if (context.profiler) context.profiler->InKernelInitialize(kProfilerSections);
    WavefrontBuffers &buffers = *stage.buffers;
    buffers.Bounces()[pixelIndex] = 0u;
    buffers.PassingThrough()[pixelIndex] = 0u;
    buffers.ExitPending()[pixelIndex] = 0u;
    orvane::PathState state = BeginPath(context, frame, camera, pixel, resolution);
    if (!state.alive) {
        FinishPath(context, state, camera);
        return;
    }
    // StorePath raises this flag but does not lower it. Left up by the slot's previous path, it
    // would make each load and store of the new path copy a profile that was never activated.
    buffers.Paths()[pixelIndex].profileKept = false;
    StorePath(stage, pixelIndex, state);
    out.Push(kPathQueue, kPathCounter, pixelIndex);
}

} // namespace orvane::wavefront
