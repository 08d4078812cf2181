/*
 * Turns a light sample at a surface hit into recorded direct light. A sample is drawn and divided
 * by its probabilities, ShadowStep finds what reaches the hit through geometry and media, and
 * RecordDirectLight weights the rest by the BSDF and adds it to the path. The deferred route
 * computes the same terms before the shadow answer is known: DeferDirectLight stores them with the
 * segment, and RecordDeferredLight scales them by the transmission later. The light sample is
 * changed in place along the way, so the order of the steps matters.
 */
#include "Integrator/Internal/Kernels/Path/DirectLighting.h"

#include "Integrator/Internal/Kernels/Path/AlphaStep.h"
#include "Integrator/Internal/Kernels/Path/PathContext.h"
#include "Integrator/Internal/Kernels/Path/PathState.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/LightSampler/PendingLightSample.h"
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

namespace {

// Divides by the joint probability of choosing the light and the point on it: pdf 0.5 and
// selectionPdf 0.25 multiply the radiance by 8. A zero pdf skips the division and marks a sample
// that carries nothing. Run once per sample, as a second run would divide again.
void NormalizeSurfaceLight(LightSample &light) {
    light.transmittance = float3{1.0f};
    if (light.pdf > 0.0f) light.radiance = light.radiance / (light.pdf * light.selectionPdf);
}

} // namespace

// Without lighting the sample is left untouched, so the caller's initial values stand.
void SampleSurfaceLight(const PathContext &context, PathState &state, LightSample &light) {
    if (!context.config.lightingAvailable) return;
    context.lightSampler->SampleLightEmission(context.resource, light, state.shaderGlobals, state.sampler1,
                                              state.sampler0);
    NormalizeSurfaceLight(light);
}

// First half of a sample split in two. The radiance is not yet divided by its probabilities; that
// waits for FinishSurfaceLight, which needs the same light and pending records.
void BeginSurfaceLight(const PathContext &context, PathState &state, LightSample &light, PendingLightSample &pending) {
    if (!context.config.lightingAvailable) return;
    context.lightSampler->BeginLightEmission(context.resource, light, pending, state.shaderGlobals, state.sampler1,
                                             state.sampler0);
}

void FinishSurfaceLight(const PathContext &context, PathState &state, LightSample &light, PendingLightSample &pending) {
    if (!context.config.lightingAvailable) return;
    context.lightSampler->FinishLightEmission(light, pending, state.shaderGlobals);
    NormalizeSurfaceLight(light);
}

// With a single light there is no choice to make, so the selection probability is 1. The pdf and
// radiance are cleared before sampling so that no values from an earlier sample remain.
void SampleLoneLight(const PathContext &context, PathState &state, LightSample &light) {
    light.lightIndex = context.config.loneLight;
    light.selectionPdf = 1.0f;
    light.pdf = 0.0f;
    light.radiance = float3{0.0f};
    // The shape's 2-D number from the path sampler, as the light choice of
    // the other samplers draws it.
    context.lightSampler->SampleLightEmission(context.resource, light.lightIndex, light, state.shaderGlobals,
                                              state.sampler1, state.sampler0);
    NormalizeSurfaceLight(light);
}

// Both overloads get the instance and primitive of the hit the ray leaves; with motion blur the
// path's time goes along too.
float3 QueryShadowTransmission(const PathContext &context, PathState &state, const float3 &origin,
                               const float3 &direction, float distance) {
    const VisibilityTester &tester = *context.visibilityTester;
    if (context.config.motionBlur)
        return tester.Visibility(origin, direction, distance, state.depthData, state.hit.inst, state.hit.prim,
                                 state.time, state.sampler0, context.rayTracer);
    return tester.Visibility(origin, direction, distance, state.depthData, state.hit.inst, state.hit.prim,
                             state.sampler0, context.rayTracer);
}

// Builds the shadow ray and also shortens light.distance, so call it once per sample: a second
// call would take rayOffset off again.
ShadowSegment ShadowSegmentOf(const PathContext &context, PathState &state, LightSample &light,
                              const SurfaceEvaluation &evaluation) {
    ShaderGlobals &sg = state.shaderGlobals;
    const bool through = evaluation.diffuse_event == LIGHT_PATH_SSS || evaluation.glossy_event == LIGHT_PATH_TRANSMISSION;
    const float3 ng = sg.geometricNormal;
    const float3 wi = light.direction;
    const bool front = dot(ng, wi) >= 0.0f;
    // A light on the side the geometric normal faces needs no bias; the shadow bias applies to one
    // behind it.
    const float bias = front ? 0.0f : context.config.shadowBias;
    // For light that passes through the surface the origin is pushed to the inner side, so the ray
    // does not start on the side the path came from.
    const float3 n = through ? -ng : ng;
    const float3 p = sg.position + n * bias;
    float3 origin = state.hit.is_triangle() ? kernel_math::offset_ray(p, n) : sg.position;
    // The origin moves towards the light and the distance shrinks by the same amount, which keeps
    // the end point: distance 10 with rayOffset 0.5 leaves 9.5.
    origin = origin + light.rayOffset * wi;
    light.distance = light.distance - light.rayOffset;
    return {origin, wi, light.distance, (sg.objectFlags & kNoShadowReceiverFlag) == 0u && light.castShadow};
}

// Returns full transmission when there is no volume handler. The walk gets the path's sampler0, so
// it can advance the random sequence.
float3 MediaTransmission(const PathContext &context, PathState &state, const ShadowSegment &segment) {
    if (context.volumeHandler == nullptr) return float3{1.0f};
    ShaderGlobals &sg = state.shaderGlobals;
    // The media walk may move the shading position; the hit keeps its own.
    const float3 position = sg.position;
    const float3 t =
        context.volumeHandler->Visibility(segment.origin, segment.direction, sg, segment.distance, state.sampler0);
    sg.position = position;
    return t;
}

// A sample blocked in all three channels gets pdf 0 and keeps its unscaled radiance, so callers
// must look at the pdf to recognise it. Light left in one channel, such as (0, 0.5, 0), is enough
// to keep the sample. The transmittance itself stays, as the alpha step reads it afterwards.
void ApplyTransmission(LightSample &light) {
    const float3 &t = light.transmittance;
    if (t.x <= 0.0f && t.y <= 0.0f && t.z <= 0.0f) light.pdf = 0.0f;
    else light.radiance = light.radiance * t;
}

// Tells whether anything depends on the shadow ray's result, so that a ray without a reader can be
// left out. With a BSDF pdf of 0 the ray still counts if it draws random numbers, since skipping
// it would shift the numbers that follow.
template <bool kLightChoice>
bool ShadowAnswerRead(const PathContext &context, const PathState &state, const LightSample &light,
                      const SurfaceEvaluation &evaluation) {
    if (evaluation.pdf > 0.0f || !context.config.shadowRaysDrawNothing) return true;
    // The alpha step reads a shadow matte's transmittance even where the BSDF gives nothing.
    if ((state.shaderGlobals.objectFlags & kShadowMatteFlag) != 0u) return true;
    if constexpr (!kLightChoice) return false;
    return context.lightSampler != nullptr && context.lightSampler->KeepsSampleOutcome(light, state.sampler0);
}

template bool ShadowAnswerRead<false>(const PathContext &, const PathState &, const LightSample &,
                                      const SurfaceEvaluation &);
template bool ShadowAnswerRead<true>(const PathContext &, const PathState &, const LightSample &,
                                     const SurfaceEvaluation &);

// The surface query is skipped for a segment that is not queried, but the media are not: they
// still dim the light of an object that receives no shadows. The segment comes first because it
// shortens the distance both use.
template <bool kMedia>
void ShadowStep(const PathContext &context, PathState &state, LightSample &light,
                const SurfaceEvaluation &evaluation) {
    light.transmittance = float3{1.0f};
    const ShadowSegment segment = ShadowSegmentOf(context, state, light, evaluation);
    if (segment.queried)
        light.transmittance =
            QueryShadowTransmission(context, state, segment.origin, segment.direction, segment.distance);
    // Without media the transmission is (1, 1, 1): the product would change
    // no float.
    if constexpr (kMedia) light.transmittance = light.transmittance * MediaTransmission(context, state, segment);
    ApplyTransmission(light);
}

template void ShadowStep<false>(const PathContext &, PathState &, LightSample &, const SurfaceEvaluation &);
template void ShadowStep<true>(const PathContext &, PathState &, LightSample &, const SurfaceEvaluation &);

// Applies the MIS weight and lobe weights without changing the light. With pathWeighted the path
// throughputs are left out, for evaluation values that carry them already.
void DirectLightTerms(const PathState &state, const LightSample &light, const SurfaceEvaluation &evaluation,
                      bool pathWeighted, float3 &diffuse, float3 &specular) {
    const float mis = kernel_math::PowerHeuristic(light.pdf, evaluation.pdf);
    const float3 radiance = light.radiance * (light.useMis ? mis : 1.0f);
    diffuse = evaluation.diffuse_value * radiance * light.lobeWeights.x;
    specular = evaluation.glossy_value * radiance * light.lobeWeights.y;
    if (!pathWeighted) {
        diffuse = state.throughputDiffuse * diffuse;
        specular = state.throughputSpecular * specular;
    }
}

void RecordDirectLight(const PathContext &context, PathState &state, LightSample &light,
                       const SurfaceEvaluation &evaluation, bool pathWeighted) {
    // The walker is given the radiance before the MIS weight, so this has to come ahead of the
    // weighting below.
    if (context.subsurfaceWalker != nullptr)
        context.subsurfaceWalker->RecordRadiance(light.radiance, state.components.walker);
    float3 diffuse{0.0f}, specular{0.0f};
    DirectLightTerms(state, light, evaluation, pathWeighted, diffuse, specular);
    // Done after the terms, which apply the weight themselves; earlier, it would count twice. The
    // caller gets the weighted radiance back in the light.
    if (light.useMis) light.radiance = light.radiance * kernel_math::PowerHeuristic(light.pdf, evaluation.pdf);
    // Capped at the path's own confidence: a pdf of 0.25 gives a quarter of it, a pdf of 4 all of
    // it.
    const float confidence = std::min(1.0f, light.pdf) * state.confidence;
    state.radiance = state.radiance + context.recorder.Record(state.weight, state.pixelIndex, diffuse, specular,
                                                              state.Depth().indirect(), confidence,
                                                              evaluation.diffuse_event, evaluation.glossy_event,
                                                              light.lightGroup, false, state.densityRatio);
    context.surfaceEvaluator->RecordRadiance(diffuse, specular, state.components.evaluator);
}

// Copies the values that belong to this hit, because the path state may hold those of a later hit
// by the time the transmission is known.
void DeferDirectLight(const PathContext &context, PathState &state, const LightSample &light,
                      const SurfaceEvaluation &evaluation, bool pathWeighted, const ShadowSegment &segment,
                      DeferredShadow &deferred) {
    // The walker and the evaluator learn from the light once its shadow ray
    // has found what arrives (RecordDeferredLight).
    DirectLightTerms(state, light, evaluation, pathWeighted, deferred.diffuse, deferred.specular);
    // Kept without the MIS weight, as the walker receives it in RecordDirectLight.
    deferred.radiance = light.radiance;
    deferred.segment = segment;
    deferred.depthData = state.depthData;
    deferred.inst = state.hit.inst;
    deferred.prim = state.hit.prim;
    deferred.diffuseCode = evaluation.diffuse_event;
    deferred.specularCode = evaluation.glossy_event;
    deferred.lightGroup = light.lightGroup;
    deferred.confidence = std::min(1.0f, light.pdf) * state.confidence;
    deferred.densityRatio = state.densityRatio;
    // Read now, since one more rough or transmission bounce would turn a direct contribution into
    // an indirect one.
    deferred.indirect = state.Depth().indirect();
    // RecordDeferredLight takes the record as const and neither tests nor clears this mark; that
    // is left to the caller.
    deferred.pending = true;
}

// Scaling the finished terms works because they are linear in the light: a diffuse 0.6 with
// transmission 0.5 records 0.3. The weight, pixel and component records come from the state, so it
// must be that of the same path.
void RecordDeferredLight(const PathContext &context, const DeferredShadow &deferred, const float3 &transmission,
                         PathState &state) {
    const float3 diffuse = deferred.diffuse * transmission, specular = deferred.specular * transmission;
    state.radiance = state.radiance + context.recorder.Record(state.weight, state.pixelIndex, diffuse, specular,
                                                              deferred.indirect, deferred.confidence,
                                                              deferred.diffuseCode, deferred.specularCode,
                                                              deferred.lightGroup, false, deferred.densityRatio);
    if (context.subsurfaceWalker != nullptr)
        context.subsurfaceWalker->RecordRadiance(deferred.radiance * transmission, state.components.walker);
    context.surfaceEvaluator->RecordRadiance(diffuse, specular, state.components.evaluator);
}

} // namespace orvane
