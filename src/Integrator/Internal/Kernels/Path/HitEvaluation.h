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
// With `kProfiled` (a kernel built to split its time into stages, see
// PathStages.h) the step marks where each stage begins; it returns in the
// stage it was in.
template <bool kProfiled = false>
StepOutcome EvaluateSurfaceHit(const PathContext &context, PathState &state, const KernelCamera &camera,
                               DeferredShadow *deferred = nullptr);
extern template StepOutcome EvaluateSurfaceHit<false>(const PathContext &, PathState &, const KernelCamera &,
                                                      DeferredShadow *);
extern template StepOutcome EvaluateSurfaceHit<true>(const PathContext &, PathState &, const KernelCamera &,
                                                     DeferredShadow *);

} // namespace orvane
