#pragma once
// What every wavefront stage kernel reads besides its thread index: the
// path steps' context (components and host decisions, frozen when the
// integrator compiled), the path buffers and queues, the surface kernel of
// each material, which stages exist, and the convergence mask (null unless
// adaptive sampling is on). Built once per compilation and shared by all
// stages.

#include "Integrator/Internal/Integrators/Wavefront/Kernels/HitKind.h"
#include "Integrator/Internal/Integrators/Wavefront/WavefrontBuffers.h"
#include "Integrator/Internal/Kernels/Path/HitEvaluation.h"
#include "Integrator/Internal/Kernels/Path/PathContext.h"

#include <orvane/compute/Buffer.h>

#include <memory>

namespace orvane::wavefront {

struct StageContext {
    std::shared_ptr<const PathContext> path;
    // The surface step of the path context's shape (PathShape.h).
    SurfaceHitStep surfaceHit = nullptr;
    WavefrontBuffers *buffers = nullptr;
    const compute::Buffer<int32_t> *convergenceMask = nullptr;
    HitKindTable kinds;
    // The scene has media: the volume stage walks every traced segment
    // through them, so the trace stage leaves the tracing to it.
    bool mediaStage = false;
    // The subsurface stage walks the paths whose BSDF sample entered a
    // subsurface medium (walk mode 1); other interiors are walked where
    // they are traced.
    bool walkStage = false;
    // A path is traced for at most max(depth, 16) + 1 bounces (opacity
    // pass-throughs not counted); a path still going then is finished as
    // it stands.
    uint32_t bounceLimit = 17;
    // The film: a path's pixel is its slot's.
    compute::uint2 resolution{1u, 1u};
    // The walker or the evaluator keeps per-path records, which the light a
    // shadow ray finds updates.
    bool learnsFromLight = false;
};

} // namespace orvane::wavefront
