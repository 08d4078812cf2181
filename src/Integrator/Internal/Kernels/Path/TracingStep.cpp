#include "Integrator/Internal/Kernels/Path/TracingStep.h"

#include "Integrator/Internal/BSDF/SurfaceSample.h"
#include "Integrator/Internal/Kernels/Path/DirectLighting.h"
#include "Integrator/Internal/Kernels/Path/PathContext.h"
#include "Integrator/Internal/Kernels/Path/PathState.h"
#include "Integrator/Internal/Kernels/Path/ScatteredLight.h"
#include "Integrator/Internal/RayTracer/RayTracer.h"
#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceWalker.h"
#include "Integrator/Internal/Volume/PhaseSampling.h"
#include "Integrator/Internal/Volume/VolumeHandler.h"
#include "Internal/InKernelProfiler.h"
#include "Internal/Utility/ShadingMath.h"

#include <string>

namespace orvane {

using namespace compute;

namespace {

const std::string kTracingSection{"Tracing"};

// Light gathered in a medium along the segment, recorded as volume light.
void RecordMediumEmission(const PathContext &context, PathState &state, const float3 &le) {
    const float3 t = state.throughputDiffuse + (state.Typed() ? state.throughputSpecular : float3{0.0f});
    state.radiance = state.radiance + context.recorder.Record(state.weight, state.pixelIndex, le * t, float3{0.0f},
                                                              state.Depth().scattered_light_indirect(),
                                                              state.confidence, LIGHT_PATH_VOLUME, LIGHT_PATH_NONE,
                                                              0u, false);
}

} // namespace

StepOutcome WalkSubsurface(const PathContext &context, PathState &state) {
    // A light the exit ray meets directly adds no emission.
    state.lastPdf = 0.0f;
    state.passedDistance = 0.0f;
    if (context.subsurfaceWalker != nullptr) {
        float3 w{1.0f};
        float3 e{0.0f};
        const float3 throughput = state.throughputDiffuse + state.throughputSpecular;
        if (context.config.motionBlur)
            state.hit = context.subsurfaceWalker->RandomWalk(
                state.time, context.resource, context.lightSampler, state.sampler0, context.rayTracer,
                context.visibilityTester, state.subsurface, state.ray.origin, state.ray.direction, throughput, w, e,
                state.components.walker);
        else
            state.hit = context.subsurfaceWalker->RandomWalk(
                context.resource, context.lightSampler, state.sampler0, context.rayTracer, context.visibilityTester,
                state.subsurface, state.ray.origin, state.ray.direction, throughput, w, e, state.components.walker);
        if (reduce_max(e) > 0.0f) RecordMediumEmission(context, state, e);
        state.throughputDiffuse = state.throughputDiffuse * w;
        state.throughputSpecular = state.throughputSpecular * w;
        if (context.config.arnoldStyle) state.lobes.unrecordedWeight = state.lobes.unrecordedWeight * w;
        state.confidence = 0.0f;
    }
    if (state.hit.miss()) return StepOutcome::EndPath;
    // The surface step sees the exit ray.
    state.traced = make_ray(state.ray.origin, state.ray.direction, state.ray.tMin, 1e12f);
    return StepOutcome::Proceed;
}

namespace {

void CopyTracedRay(const PathContext &context, PathState &state) {
    if (!context.config.overwriteRay) return;
    state.ray.direction = ray_direction(state.traced);
    state.ray.origin = ray_origin(state.traced);
}

// Next-event estimation from the scatter point inside a medium.
void InScatteredLight(const PathContext &context, PathState &state, VolumeSample &vs) {
    if (!context.config.lightingAvailable) return;
    const LightSample ls = context.volumeHandler->SampleVolumeLighting(
        context.resource, state.sampler0, context.lightSampler, vs.position, ray_direction(state.traced),
        vs.Closure(), true);
    if (!(ls.pdf > 0.0f && vs.lightDenominator > 0.0f)) return;
    const float3 tr = context.volumeHandler->Visibility(vs.position, ls.direction, state.shaderGlobals, ls.distance,
                                                        state.sampler0);
    // The shadow ray starts where the light is gathered, at the scatter point.
    const float3 sv = QueryShadowTransmission(context, state, vs.position, ls.direction, ls.distance);
    vs.emission = vs.emission + InScatteredSample(vs, ls.radiance, sv, tr, ls.pdf);
}

StepOutcome ScatterInMedium(const PathContext &context, PathState &state, const VolumeSample &vs) {
    state.lastPdf = 0.0f;
    state.ray.origin = vs.position;
    state.passedDistance = 0.0f;
    const auto depth = state.Depth();
    depth.set_alpha_determined();
    depth.set_record_alpha(true);
    // The phase function scatters about the direction the path travels.
    state.ray.direction = SamplePhaseDirection(vs, state.ray.direction, state.sampler0);
    const bool typed = state.Typed();
    state.throughputDiffuse = state.throughputDiffuse * vs.weight;
    state.throughputSpecular = typed ? state.throughputSpecular * vs.weight : float3{0.0f};
    state.diffuseType = typed ? state.diffuseType : LIGHT_PATH_VOLUME;
    state.depthData.x += 1u;
    if (depth.rough_depth() >= context.config.depth || depth.aux_depth() >= context.config.auxLimit)
        return StepOutcome::EndPath;
    return StepOutcome::NextIteration;
}

} // namespace

StepOutcome TraceThroughMedia(const PathContext &context, PathState &state) {
    VolumeSample vs{};
    state.hit = context.rayTracer->TraceVolumetric(context.resource, state.traced, state.hit.inst, state.hit.prim,
                                                   state.visibilityMask, state.depthData,
                                                   const_cast<VolumeHandler *>(context.volumeHandler),
                                                   state.components.volume, state.sampler0, vs);
    CopyTracedRay(context, state);
    if (vs.scattered) {
        // The lights the segment passes before the scatter point: they are
        // reached just when the medium lets the path get past them, as the
        // lights before a surface are.
        if (state.lastPdf > 0.0f)
            AddSegmentLight(context, state, vs.ScatterDistance(state.ray.origin, state.ray.direction));
        // The path stops at the scatter point, short of the surface the trace
        // found: the shadow ray from there and the next trace leave no
        // surface and must not pass through that one.
        state.hit = CommittedHit{miss_instance, miss_instance, float2{0.0f, 0.0f}, HitType::miss, 0.0f};
        InScatteredLight(context, state, vs);
    }
    if (reduce_max(vs.emission) > 0.0f) RecordMediumEmission(context, state, vs.emission);
    if (vs.scattered) return ScatterInMedium(context, state, vs);
    return StepOutcome::Proceed;
}

namespace {

StepOutcome TraceScene(const PathContext &context, PathState &state) {
    const RayTracer &tracer = *context.rayTracer;
    if (context.volumeHandler != nullptr) return TraceThroughMedia(context, state);
    if (context.config.motionBlur) {
        state.hit = tracer.TraceTemporal(context.resource, state.traced, state.hit.inst, state.hit.prim,
                                         state.visibilityMask, state.time);
        CopyTracedRay(context, state);
        return StepOutcome::Proceed;
    }
    if (context.profiler) context.profiler->Tic(kTracingSection);
    state.hit = tracer.Trace(context.resource, state.traced, state.hit.inst, state.hit.prim, state.visibilityMask);
    CopyTracedRay(context, state);
    if (context.profiler) context.profiler->Toc();
    return StepOutcome::Proceed;
}

} // namespace

StepOutcome TraceNextEvent(const PathContext &context, PathState &state) {
    if (state.subsurface.active) return WalkSubsurface(context, state);
    return TraceScene(context, state);
}

} // namespace orvane
