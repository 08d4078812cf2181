#include "Integrator/Internal/Kernels/Path/TracingStep.h"

#include "Integrator/Internal/BSDF/SurfaceSample.h"
#include "Integrator/Internal/Kernels/Path/DirectLighting.h"
#include "Integrator/Internal/Kernels/Path/NextBounce.h"
#include "Integrator/Internal/Kernels/Path/PathContext.h"
#include "Integrator/Internal/Kernels/Path/PathState.h"
#include "Integrator/Internal/Kernels/Path/ScatteredLight.h"
#include "Integrator/Internal/RayTracer/RayTracer.h"
#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceWalker.h"
#include "Integrator/Internal/SurfaceEvaluator/SurfaceEvaluator.h"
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
float3 RecordMediumEmission(const PathContext &context, PathState &state, const float3 &le) {
    const float3 t = state.throughputDiffuse + (state.Typed() ? state.throughputSpecular : float3{0.0f});
    state.radiance = state.radiance + context.recorder.Record(state.weight, state.pixelIndex, le * t, float3{0.0f},
                                                              state.Depth().scattered_light_indirect(),
                                                              state.confidence, LIGHT_PATH_VOLUME, LIGHT_PATH_NONE,
                                                              0u, false, state.densityRatio);
    return le * t;
}

// The same for the light of the media along a traced segment, which also
// reaches the path's last surface along the direction it drew there: the
// surface evaluator is told of it as of the lights the segment meets (the
// light sampled at a scatter point shares them with the lights the drawn
// direction meets, which it is told of).
void RecordSegmentMediumLight(const PathContext &context, PathState &state, const float3 &le) {
    if (!(reduce_max(le) > 0.0f)) return;
    const float3 weighted = RecordMediumEmission(context, state, le);
    context.surfaceEvaluator->RecordRadiance(weighted, float3{0.0f}, state.components.evaluator);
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

// Next-event estimation from the scatter point inside a medium, sharing the
// point's direct light with the phase-drawn direction (PhaseSampling.h).
void InScatteredLight(const PathContext &context, PathState &state, VolumeSample &vs) {
    if (!context.config.lightingAvailable) return;
    const float3 travel = ray_direction(state.traced);
    const LightSample ls = context.volumeHandler->SampleVolumeLighting(
        context.resource, state.sampler0, context.lightSampler, vs.position, travel, vs.Closure(), true);
    if (!(ls.pdf > 0.0f && vs.lightDenominator > 0.0f)) return;
    const float3 tr = context.volumeHandler->Visibility(vs.position, ls.direction, state.shaderGlobals, ls.distance,
                                                        state.sampler0);
    // The shadow ray starts where the light is gathered, at the scatter point.
    const float3 sv = QueryShadowTransmission(context, state, vs.position, ls.direction, ls.distance);
    vs.emission = vs.emission + InScatteredSample(vs, ls, travel, sv, tr);
}

StepOutcome ScatterInMedium(const PathContext &context, PathState &state, const VolumeSample &vs) {
    state.ray.origin = vs.position;
    state.passedDistance = 0.0f;
    const auto depth = state.Depth();
    // A camera ray that scatters is a camera ray no more: what its new
    // direction meets (the objects it may hit, the lights it counts) is seen
    // as from a rough bounce, not as the camera sees it.
    if (!depth.ever_hit()) state.visibilityMask = kVisibilityNonDelta;
    depth.set_alpha_determined();
    depth.set_record_alpha(true);
    // The phase function scatters about the direction the path travels; the
    // lights the new direction meets count against the light sampled here.
    const PhaseSample next = SamplePhaseDirection(vs, state.ray.direction, state.sampler0);
    state.ray.direction = next.direction;
    state.lastPdf = next.pdf;
    state.lastLightingSet = kMediumLightingSet;
    const bool typed = state.Typed();
    state.throughputDiffuse = state.throughputDiffuse * vs.weight;
    state.throughputSpecular = typed ? state.throughputSpecular * vs.weight : float3{0.0f};
    state.diffuseType = typed ? state.diffuseType : LIGHT_PATH_VOLUME;
    state.depthData.x += 1u;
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
        // The bounce limits end a path where it arrives, as at a surface,
        // once the lights on its way there are counted (above): the light
        // sampled at a scatter point is shared with the direction drawn
        // there, so a path that samples it must go on to trace that.
        const auto depth = state.Depth();
        const bool ends = depth.rough_depth() >= context.config.depth || depth.aux_depth() >= context.config.auxLimit;
        if (!ends) InScatteredLight(context, state, vs);
        RecordSegmentMediumLight(context, state, vs.emission);
        return ends ? StepOutcome::EndPath : ScatterInMedium(context, state, vs);
    }
    RecordSegmentMediumLight(context, state, vs.emission);
    return StepOutcome::Proceed;
}

namespace {

template <bool kMedia>
StepOutcome TraceScene(const PathContext &context, PathState &state) {
    const RayTracer &tracer = *context.rayTracer;
    if constexpr (kMedia)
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

template <bool kMedia>
StepOutcome TraceNextEvent(const PathContext &context, PathState &state) {
    if (state.subsurface.active) return WalkSubsurface(context, state);
    return TraceScene<kMedia>(context, state);
}

template StepOutcome TraceNextEvent<false>(const PathContext &, PathState &);
template StepOutcome TraceNextEvent<true>(const PathContext &, PathState &);

} // namespace orvane
