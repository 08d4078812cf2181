#include "Integrator/Internal/Kernels/Path/DirectLighting.h"

#include "Integrator/Internal/Kernels/Path/PathContext.h"
#include "Integrator/Internal/Kernels/Path/PathState.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceWalker.h"
#include "Integrator/Internal/SurfaceEvaluator/SurfaceEvaluator.h"
#include "Integrator/Internal/VisibilityTester/VisibilityTester.h"
#include "Integrator/Internal/Volume/VolumeHandler.h"
#include "Internal/Utility/ShadingMath.h"
#include "Internal/Utility/Warp.h"

#include <algorithm>

namespace orvane {

using namespace compute;

// Object flag: the object receives no shadow rays.
inline constexpr uint kNoShadowReceiverFlag = 32u;

void SampleSurfaceLight(const PathContext &context, PathState &state, LightSample &light) {
    if (!context.config.lightingAvailable) return;
    context.lightSampler->SampleLightEmission(context.resource, light, state.shaderGlobals, state.sampler1,
                                              state.sampler0);
    light.transmittance = float3{1.0f};
    if (light.pdf > 0.0f) light.radiance = light.radiance / (light.pdf * light.selectionPdf);
}

float3 QueryShadowTransmission(const PathContext &context, PathState &state, const float3 &origin,
                               const float3 &direction, float distance) {
    const VisibilityTester &tester = *context.visibilityTester;
    if (context.config.motionBlur)
        return tester.Visibility(origin, direction, distance, state.depthData, state.hit.inst, state.hit.prim,
                                 state.time, state.sampler0, context.rayTracer);
    return tester.Visibility(origin, direction, distance, state.depthData, state.hit.inst, state.hit.prim,
                             state.sampler0, context.rayTracer);
}

void ShadowStep(const PathContext &context, PathState &state, LightSample &light,
                const SurfaceEvaluation &evaluation) {
    ShaderGlobals &sg = state.shaderGlobals;
    light.transmittance = float3{1.0f};
    const bool through = evaluation.diffuse_event == LIGHT_PATH_SSS || evaluation.glossy_event == LIGHT_PATH_TRANSMISSION;
    const float3 ng = sg.geometricNormal;
    const float3 wi = light.direction;
    const bool front = dot(ng, wi) >= 0.0f;
    const float bias = front ? 0.0f : context.config.shadowBias;
    const float3 n = through ? -ng : ng;
    const float3 p = sg.position + n * bias;
    float3 origin = state.hit.is_triangle() ? kernel_math::offset_ray(p, n) : sg.position;
    origin = origin + light.rayOffset * wi;
    light.distance = light.distance - light.rayOffset;
    if ((sg.objectFlags & kNoShadowReceiverFlag) == 0u && light.castShadow)
        light.transmittance = QueryShadowTransmission(context, state, origin, wi, light.distance);
    if (context.volumeHandler != nullptr) {
        // The media walk may move the shading position; the hit keeps its own.
        const float3 position = sg.position;
        light.transmittance =
            light.transmittance * context.volumeHandler->Visibility(origin, wi, sg, light.distance, state.sampler0);
        sg.position = position;
    }
    const float3 &t = light.transmittance;
    if (t.x <= 0.0f && t.y <= 0.0f && t.z <= 0.0f) light.pdf = 0.0f;
    else light.radiance = light.radiance * t;
}

void RecordDirectLight(const PathContext &context, PathState &state, LightSample &light,
                       const SurfaceEvaluation &evaluation, bool pathWeighted) {
    if (context.subsurfaceWalker != nullptr) context.subsurfaceWalker->RecordRadiance(light.radiance);
    const float mis = kernel_math::PowerHeuristic(light.pdf, evaluation.pdf);
    light.radiance = light.radiance * (light.useMis ? mis : 1.0f);
    float3 diffuse = evaluation.diffuse_value * light.radiance * light.lobeWeights.x;
    float3 specular = evaluation.glossy_value * light.radiance * light.lobeWeights.y;
    if (!pathWeighted) {
        diffuse = state.throughputDiffuse * diffuse;
        specular = state.throughputSpecular * specular;
    }
    const float confidence = std::min(1.0f, light.pdf) * state.confidence;
    state.radiance = state.radiance + context.recorder.Record(state.weight, state.pixelIndex, diffuse, specular,
                                                              state.Depth().indirect(), confidence,
                                                              evaluation.diffuse_event, evaluation.glossy_event,
                                                              light.lightGroup, false);
    context.surfaceEvaluator->RecordRadiance(diffuse, specular);
}

} // namespace orvane
