/*
 * Uses one random draw to decide whether a path continues past a surface hit or is shaded there,
 * rescaling both throughputs in either case.
 */
#include "Integrator/Internal/Kernels/Path/StochasticOpacity.h"

#include "Integrator/Internal/Kernels/Path/PathContext.h"
#include "Integrator/Internal/Kernels/Path/PathState.h"
#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"
#include "Internal/Utility/ShadingMath.h"

namespace orvane {

using namespace compute;

StepOutcome StochasticOpacity(const PathContext &context, PathState &state, uint materialIndex) {
    float3 opacity{1.0f};
    const float2 u = state.sampler0.get2D();
    if (context.HasOpacityShader(materialIndex))
        opacity = clamp(context.materialHandler->EvaluateOpacity(materialIndex, state.shaderGlobals, u, false), 0.0f,
                        1.0f);
    // The exit of a subsurface walk is never passed through.
    if (state.subsurface.active) opacity = float3{1.0f};
    float3 w{1.0f};
    // For opacity (0.2, 0.5, 0.8), t is 0.5: u.y = 0.3 passes with w = (1.6, 1, 0.4), u.y = 0.7
    // stays with w = (0.4, 1, 1.6).
    if (PassesThroughOpacity(opacity, u.y, w)) {
        state.throughputDiffuse = state.throughputDiffuse * w;
        state.throughputSpecular = state.throughputSpecular * w;
        // The geometric normal faces the incoming ray: -Ng points past the surface.
        const float3 origin = kernel_math::offset_ray(state.shaderGlobals.position, -state.shaderGlobals.geometricNormal);
        // Must run before the ray origin is overwritten; the sum over successive pass-throughs
        // lets light evaluation step back to the vertex that sampled the direction.
        state.passedDistance += length(origin - state.ray.origin);
        state.ray.origin = origin;
        state.ray.tMin = 1e-5f;
        return StepOutcome::NextIteration;
    }
    // A NaN opacity fails every comparison in the choice, so it ends up here and not in the
    // pass-through branch.
    if (any(isnan(w))) return StepOutcome::EndPath;
    state.throughputDiffuse = state.throughputDiffuse * w;
    state.throughputSpecular = state.throughputSpecular * w;
    return StepOutcome::Proceed;
}

} // namespace orvane
