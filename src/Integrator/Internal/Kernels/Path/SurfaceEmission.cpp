/*
 * Adds the light of an emitting surface to the path's radiance, after looking for a mesh light
 * tied to the hit instance that scales the emission and supplies its group. Whether the path is
 * already typed then selects one of two recordings: a typed path uses both throughputs and also
 * fills the emission AOVs, an untyped one uses the diffuse throughput alone. Both report the same
 * light to the surface evaluator, split by throughput.
 */
#include "Integrator/Internal/Kernels/Path/SurfaceEmission.h"

#include "Integrator/Internal/BSDF/SurfaceSample.h"
#include "Integrator/Internal/Kernels/Path/PathContext.h"
#include "Integrator/Internal/Kernels/Path/PathState.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/SurfaceEvaluator/SurfaceEvaluator.h"

namespace orvane {

using namespace compute;

// The light group under which a directly seen emitter that is no mesh light
// is recorded.
inline constexpr uint kCameraEmitterGroup = 0xFFFFFFFFu;

void RecordSurfaceEmission(const PathContext &context, PathState &state, const float3 &emission) {
    float3 e = emission;
    uint lightGroup = 0;
    bool found = false;
    if (state.hit.is_triangle()) {
        // Every light is visited even after a match; the first match wins.
        const LightSampler &lights = *context.lightSampler;
        const ShaderGlobals &sg = state.shaderGlobals;
        for (uint i = 0; i < context.config.lightCount; ++i) {
            LightShapeClosure shape{};
            const uint type = lights.FillLightShape(i, context.resource, shape);
            // Without a match the emission stays unscaled and the group stays 0.
            if (!found && type == LIGHT_MESH && shape.dataIndex == static_cast<int32_t>(sg.instanceIndex)) {
                e = e * lights.EvaluateLightEmission(context.resource, i, sg.uv, float3{0.0f, 1.0f, 0.0f});
                lightGroup = shape.lightGroup;
                found = true;
            }
        }
    }
    const bool indirect = state.Depth().scattered_light_indirect();
    if (state.Typed()) {
        // The recorder gets both shares as one sum in its first slot, typed as emission; the split
        // survives only in the AOVs and the evaluator call below.
        state.radiance = state.radiance + context.recorder.Record(state.weight, state.pixelIndex,
                                                                  e * (state.throughputDiffuse + state.throughputSpecular),
                                                                  float3{0.0f}, indirect, state.confidence,
                                                                  LIGHT_PATH_EMISSION, LIGHT_PATH_NONE, lightGroup,
                                                                  false, state.densityRatio);
        const AOVAccessor &aovs = context.recorder.Accessor();
        // Record is handed the path weight as an argument, but here it has to be multiplied in.
        // With e = 2, throughputs 0.3 diffuse and 0.1 specular and weight 0.5, the AOVs get 0.3
        // and 0.1.
        aovs.AddValue(context.aovSlots.specularEmission, state.pixelIndex, e * state.throughputSpecular * state.weight,
                      0.0f);
        aovs.AddValue(context.aovSlots.diffuseEmission, state.pixelIndex, e * state.throughputDiffuse * state.weight,
                      0.0f);
        context.surfaceEvaluator->RecordRadiance(e * state.throughputDiffuse, e * state.throughputSpecular,
                                                 state.components.evaluator);
    } else {
        // Only this branch replaces the group of an unmatched emitter; a typed path records it
        // under group 0.
        const uint group = found ? lightGroup : kCameraEmitterGroup;
        // Before the first bounce both throughputs carry the same camera value, so adding them
        // would double the light: e = 2 at throughput 1 must give 2, not 4.
        state.radiance = state.radiance + context.recorder.Record(state.weight, state.pixelIndex,
                                                                  e * state.throughputDiffuse, float3{0.0f}, indirect,
                                                                  state.confidence, LIGHT_PATH_EMISSION,
                                                                  LIGHT_PATH_NONE, group, false, state.densityRatio);
        context.surfaceEvaluator->RecordRadiance(e * state.throughputDiffuse, float3{0.0f},
                                                 state.components.evaluator);
    }
}

} // namespace orvane
