#include "Integrator/Internal/Kernels/Path/NextBounce.h"

#include "Internal/Records/BSDFType.h"
#include "Integrator/Internal/Kernels/Path/PathContext.h"
#include "Integrator/Internal/Kernels/Path/PathState.h"
#include "Internal/Utility/ShadingMath.h"

#include <algorithm>

namespace orvane {

using namespace compute;

StepOutcome NextBounce(const PathContext &context, PathState &state, const SurfaceClosure &closure,
                       const SurfaceSample &sample, uint bsdfTag, bool entering, bool assignWeights) {
    (void)context;
    if (!(sample.pdf > kMinimumSamplePdf)) return StepOutcome::EndPath;
    const float3 wd = sample.diffuse_value * closure.weight / sample.pdf;
    const float3 ws = sample.glossy_value * closure.weight / sample.pdf;
    if (assignWeights) {
        state.throughputDiffuse = wd;
        state.throughputSpecular = ws;
    } else {
        state.throughputDiffuse = state.throughputDiffuse * wd;
        state.throughputSpecular = state.throughputSpecular * ws;
    }
    state.lastPdf = sample.delta ? kDeltaPdf : sample.pdf;
    state.densityRatio = state.densityRatio * sample.densityRatio;
    ShaderGlobals &sg = state.shaderGlobals;
    state.lastLightingSet = sg.lightingSet;
    if (state.lastPdf > 0.0f) state.confidence = state.confidence * std::min(1.0f, state.lastPdf);
    // Light sampling cannot reach what the BSDF's evaluation leaves out, so a
    // light this segment meets takes the whole contribution, as after a
    // delta lobe; the confidence still follows the sampled density.
    if (sample.unevaluated) state.lastPdf = kDeltaPdf;

    const auto depth = state.Depth();
    if (!depth.ever_hit()) {
        if (sample.delta)
            state.visibilityMask =
                sample.glossy_event == LIGHT_PATH_SPECULAR ? kVisibilityDeltaSpecular : kVisibilityDeltaOther;
        else
            state.visibilityMask = kVisibilityNonDelta;
    }
    if (state.subsurface.mode == 1u && state.subsurface.active) depth.ss_increase();
    else if (entering || bsdfTag == BSDF_HAIR) depth.transmission_increase();
    else depth.rough_increase();

    // A sample that leaves the surface elsewhere (a subsurface exit) moves the
    // shading point before the ray is built.
    if (sample.position_moved) sg.position = sample.new_position;
    const float3 wi = normalize(sample.wi);
    const float m = std::max(closure.diffuseRoughness, closure.specularRoughness);
    state.ray.spread = state.ray.spread + (sample.delta ? 0.0f : 0.5f * m * m);
    const float3 n = dot(wi, sg.normal) > 0.0f ? sg.geometricNormal : -sg.geometricNormal;
    const float3 origin = state.hit.is_triangle() ? kernel_math::offset_ray(sg.position, n) : sg.position;
    state.ray.UpdateRay(origin, wi, sg.hitDistance);
    state.passedDistance = 0.0f;
    return StepOutcome::Proceed;
}

} // namespace orvane
