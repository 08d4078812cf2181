#pragma once
// Stochastic opacity at a surface hit whose material has an opacity shader:
// the path passes through with probability t = 1 - mean opacity, weighted by
// (1 - opacity) / t, and is otherwise shaded as opaque, weighted by
// opacity / (1 - t); so the expected throughput is unchanged. Mean opacities
// of 0.999 and above are never passed, below 0.001 always passed.

#include <orvane/compute/Math.h>

namespace orvane {

struct PathContext;
struct PathState;
enum class StepOutcome;

// NextIteration after a pass-through (the ray record starts past the
// surface with the same direction), EndPath for a NaN weight, Proceed for an
// opaque hit (both throughputs scaled). Draws one get2D from sampler 0.
StepOutcome StochasticOpacity(const PathContext &context, PathState &state, compute::uint materialIndex);

// The pass-through probability of an opacity clamped to [0, 1].
inline float PassThroughProbability(const compute::float3 &opacity) noexcept {
    const float t = 1.0f - (opacity.x + opacity.y + opacity.z) / 3.0f;
    return t > 0.999f ? 1.0f : t;
}

// The choice at a surface of opacity `opacity` (clamped to [0, 1]) for the
// draw u in [0, 1): true when the path passes through, `weight` then
// (1 - opacity) / t; false when the surface stands, `weight` then
// opacity / (1 - t) (NaN-free unless the opacity is).
inline bool PassesThroughOpacity(const compute::float3 &opacity, float u, compute::float3 &weight) noexcept {
    const float t = PassThroughProbability(opacity);
    if (t > 0.001f && (u <= t || t >= 0.999f)) {
        weight = (compute::float3{1.0f} - opacity) / t;
        return true;
    }
    weight = opacity / (1.0f - t);
    return false;
}

} // namespace orvane
