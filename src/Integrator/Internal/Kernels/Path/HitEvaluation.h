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
enum class StepOutcome;

// Proceed with the ray record at the next segment, NextIteration after a
// pass-through, EndPath when the path ends at this hit.
StepOutcome EvaluateSurfaceHit(const PathContext &context, PathState &state, const KernelCamera &camera);

} // namespace orvane
