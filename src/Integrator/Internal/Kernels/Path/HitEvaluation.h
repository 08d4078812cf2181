#pragma once
// The mega-kernel's surface step: everything a path does at one surface hit,
// in this order: scattered light along the segment just traced, the shading
// record, stochastic opacity, the bounce limits, light sampling, the
// closure, the first-hit AOVs, BSDF sampling and evaluation, the shadow ray,
// the pixel alpha, emission, the path's diffuse/specular bookkeeping, NaN
// guards, direct light, and the next ray.

namespace orvane {

struct KernelCamera;
struct PathContext;
struct PathState;
struct DeferredShadow;
enum class StepOutcome;

// Proceed with the ray record at the next segment, NextIteration after a
// pass-through, EndPath when the path ends at this hit.
// With `deferred`, the light sample's shadow ray through the scene is not
// traced here: a sample that needs one is left in `deferred` (pending)
// instead of being recorded. Shadow-matte objects, whose alpha depends on
// the shadow, always trace here.
// The step runs the stages of the context's shape (PathShape.h) and no
// other. With `profiled` (a kernel built to split its time into stages, see
// PathStages.h) it marks where each stage begins; it returns in the stage it
// was in.
using SurfaceHitStep = StepOutcome (*)(const PathContext &context, PathState &state, const KernelCamera &camera,
                                       DeferredShadow *deferred);
// The step's instantiation for `shape`: kernels take it once, when they are
// built, and call it at every hit.
SurfaceHitStep SurfaceHitStepOf(unsigned shape, bool profiled = false);

} // namespace orvane
