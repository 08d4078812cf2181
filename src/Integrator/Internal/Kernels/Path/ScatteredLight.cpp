#include "Integrator/Internal/Kernels/Path/ScatteredLight.h"

#include "Integrator/Internal/Kernels/Path/PathContext.h"
#include "Integrator/Internal/Kernels/Path/PathState.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/SurfaceEvaluator/SurfaceEvaluator.h"

namespace orvane {

using namespace compute;

float3 AccumulateScatteredLight(const PathContext &context, const ShaderGlobals &sg, const float3 &origin,
                                const float3 &direction, float length, const ScatterPathWeights &path, float weight,
                                uint pixelIndex, bool skip, bool cameraRay) {
    if (!context.config.lightingAvailable) return float3{0.0f};
    float3 result{0.0f};
    float3 diffuseSum{0.0f};
    float3 specularSum{0.0f};
    // Before the first bounce has typed the path both throughputs hold the
    // camera's (1, 1, 1): only the diffuse one carries the path then, as for
    // surface and medium emission, or a light seen directly would count twice.
    const bool typed = path.diffuseType > 0u || path.specularType > 0u;
    const float3 throughputSpecular = typed ? path.throughputSpecular : float3{0.0f};
    auto perLight = [&](const float3 &diffuse, const float3 &specular, uint group) {
        if (group > 0u) {
            const float3 d = diffuse * path.throughputDiffuse;
            const float3 s = specular * throughputSpecular;
            result = result + context.recorder.Record(weight, pixelIndex, d, s, path.indirect, path.confidence,
                                                      path.diffuseType, path.specularType, group, false,
                                                      path.densityRatio);
            if (!skip && path.evaluator != nullptr) context.surfaceEvaluator->RecordRadiance(d, s, *path.evaluator);
        } else {
            diffuseSum = diffuseSum + diffuse;
            specularSum = specularSum + specular;
        }
    };
    // Lights are weighted against lastPdf with their densities at the vertex
    // that sampled the direction, as light sampling weighted them there; past
    // an unscattered pass-through that vertex lies behind the origin.
    const float passed = path.passedDistance;
    context.lightSampler->EvaluateScatterSegment(sg, context.resource, origin - direction * passed, direction, passed,
                                                 passed + length, path.lastPdf, perLight, path.lightingSet,
                                                 path.shadowSet, skip, cameraRay);
    diffuseSum = diffuseSum * path.throughputDiffuse;
    specularSum = specularSum * throughputSpecular;
    // A segment that meets no light (most of them) has nothing to record: the
    // recorder would return zero and write nothing. (NaN is recorded.)
    const bool none = all(diffuseSum == float3{0.0f}) && all(specularSum == float3{0.0f});
    if (!none)
        result = result + context.recorder.Record(weight, pixelIndex, diffuseSum, specularSum, path.indirect,
                                                  path.confidence, path.diffuseType, path.specularType, 0u, false,
                                                  path.densityRatio);
    if (!skip && path.evaluator != nullptr)
        context.surfaceEvaluator->RecordRadiance(diffuseSum, specularSum, *path.evaluator);
    return result;
}

float3 AddSegmentLight(const PathContext &context, PathState &state, float length) {
    const ScatterPathWeights path{state.throughputDiffuse, state.throughputSpecular,
                                  state.Depth().scattered_light_indirect(), state.confidence,
                                  state.diffuseType, state.specularType, state.lastPdf,
                                  state.lastLightingSet, state.lastShadowSet, state.passedDistance,
                                  state.densityRatio, &state.components.evaluator};
    const float3 added = AccumulateScatteredLight(context, state.shaderGlobals, state.ray.origin, state.ray.direction,
                                                  length, path, state.weight, state.pixelIndex, false,
                                                  state.visibilityMask == 1u);
    state.radiance = state.radiance + added;
    return added;
}

} // namespace orvane
