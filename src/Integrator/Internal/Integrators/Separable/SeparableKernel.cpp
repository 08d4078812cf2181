/*
 * Traces one camera path per pixel and folds the photon estimate into it at caustic receivers.
 * RunCameraPath drives the loop: it traces to the next event, hands surface hits to ShadeSurface
 * and misses to the shared miss step, and closes the path once at the end. The stages work on one
 * PathState, while CausticState remembers which casters and receivers the path has met and so
 * decides what light is left to the photons. CompiledSeparableKernel records all this into a
 * shader at construction, with a PassContext that borrows the mapper.
 */
#include "Integrator/Internal/Integrators/Separable/SeparableKernel.h"

#include "Integrator/Internal/BSDF/BSDF.h"
#include "Integrator/Internal/CameraModel/CameraModel.h"
#include "Integrator/Internal/IntegratorImpl.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonMapper.h"
#include "Integrator/Internal/Kernels/Film/FirstHitAOVs.h"
#include "Integrator/Internal/Kernels/Hit/ShadingRecord.h"
#include "Integrator/Internal/Kernels/Path/AlphaStep.h"
#include "Integrator/Internal/Kernels/Path/ClippingRange.h"
#include "Integrator/Internal/Kernels/Path/DirectLighting.h"
#include "Integrator/Internal/Kernels/Path/MissShading.h"
#include "Integrator/Internal/Kernels/Path/NextBounce.h"
#include "Integrator/Internal/Kernels/Path/PathContext.h"
#include "Integrator/Internal/Kernels/Path/PathLifecycle.h"
#include "Integrator/Internal/Kernels/Path/PathState.h"
#include "Integrator/Internal/Kernels/Path/PathWeights.h"
#include "Integrator/Internal/Kernels/Path/ScatteredLight.h"
#include "Integrator/Internal/Kernels/Path/StochasticOpacity.h"
#include "Integrator/Internal/Kernels/Path/SurfaceEmission.h"
#include "Integrator/Internal/Kernels/Path/TracingStep.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"
#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceWalker.h"
#include "Integrator/Internal/SurfaceEvaluator/SurfaceEvaluator.h"
#include "Internal/InKernelProfiler.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/Camera.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Stream.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvane {

using namespace compute;

namespace {

const std::vector<std::string> kProfilerSections{"Tracing", "Surface", "Shader", "Lighting"};

// Two separate bits of the hit object's flags, tested independently, so one object can be both
// caster and receiver.
constexpr uint32_t kCasterFlag = 0x200u;
constexpr uint32_t kReceiverFlag = 0x400u;
// Above this pdf the segment followed a delta bounce.
constexpr float kDeltaSegmentPdf = 50000.0f;

bool AnyNaN(const float3 &v) noexcept { return any(isnan(v)); }

// What the path has met of the caustic split.
struct CausticState {
    // Between resets both flags only go from false to true. Carried tests them together and does
    // not ask which came first.
    bool receiverSeen = false;
    bool casterSeen = false;
    // The photons carry the light at the end of this segment.
    bool Carried(float lastPdf) const noexcept { return receiverSeen && casterSeen && lastPdf > kDeltaSegmentPdf; }
};

// Captured by value in the shader: the path context is shared and kept alive by each copy, while
// the mapper and its gather image are plain pointers. The image pointer is fetched once, so a
// mapper that moves its image needs the pass built anew.
struct PassContext {
    std::shared_ptr<const PathContext> path;
    const PhotonMapper *mapper;
    // The mapper's own image of the gathered light, when it keeps one.
    const Buffer<float4> *gatherImage = nullptr;
};

// Adds the photon map's share at a receiver to the path's radiance and, when the mapper keeps one,
// to its gather image. ShadeSurface calls it on odd passes only, after the closure has been filled
// and transformed.
void GatherPhotons(const PassContext &pass, PathState &state, const SurfaceClosure &closure, uint32_t bsdfTag,
                   uint32_t photonRange) {
    const PathContext &context = *pass.path;
    const uint32_t count = pass.mapper->PhotonCountBuffer().read(0);
    // An empty store contributes nothing, and the mapper is not asked for an estimate with a count
    // of zero.
    if (count == 0u) return;
    float radius2 = 0.0f;
    // The factor 2 makes up for the even passes, which gather nothing: an estimate L in pass 1
    // adds 2L over passes 0 and 1, an average of L per pass.
    const float3 l = pass.mapper->EvaluateRadiance(photonRange, context.resource, count, state.frame.x, bsdfTag,
                                                   closure, state.shaderGlobals, radius2) *
                     2.0f;
    // The estimate arrives as a single value, so the two throughputs are summed to weight it: 0.3
    // diffuse and 0.2 specular scale it by 0.5.
    const float3 w = state.Typed() ? state.throughputDiffuse + state.throughputSpecular : float3{1.0f};
    // What the recorder returns, not l * w itself, goes into both the radiance and the gather
    // image, so the two stay consistent with each other.
    const float3 recorded = context.recorder.Record(state.weight, state.pixelIndex, l * w, float3{0.0f}, false,
                                                    state.confidence, LIGHT_PATH_EMISSION, LIGHT_PATH_NONE, 0u, false,
                                                    state.densityRatio);
    state.radiance = state.radiance + recorded;
    // Pixels beyond the end of a smaller image are skipped instead of written out of bounds. The
    // pixel weight is applied to the image here, and the fourth component is left unchanged.
    if (pass.gatherImage != nullptr && state.pixelIndex < pass.gatherImage->size()) {
        float4 &pixel = pass.gatherImage->data()[state.pixelIndex];
        pixel = pixel + float4{recorded.x, recorded.y, recorded.z, 0.0f} * state.weight;
    }
}

// Shades one hit and prepares the next segment; EndPath stops the caller's loop, any other outcome
// lets it go on. The order matters: light found along the incoming segment is settled first, then
// the closure is built and evaluated, and the caustic flags are updated before direct light is
// recorded, so that a caster can still cancel the light sample.
StepOutcome ShadeSurface(const PassContext &pass, PathState &state, CausticState &caustic, const KernelCamera &camera,
                         uint32_t photonRange) {
    const PathContext &context = *pass.path;
    const PathConfig &config = context.config;
    ShaderGlobals &sg = state.shaderGlobals;

    // A pdf of 0 skips the light along the incoming segment. RunCameraPath sets it to 0 when the
    // photons carry that light, which keeps it from being counted twice.
    if (state.lastPdf > 0.0f) {
        const ScatterPathWeights path{state.throughputDiffuse, state.throughputSpecular,
                                      state.Depth().scattered_light_indirect(), state.confidence,
                                      state.diffuseType, state.specularType, state.lastPdf,
                                      state.lastLightingSet, state.lastShadowSet, state.passedDistance,
                                      state.densityRatio};
        state.radiance = state.radiance + AccumulateScatteredLight(context, sg, state.ray.origin, state.ray.direction,
                                                                   state.hit.committed_ray_t, path, state.weight,
                                                                   state.pixelIndex, false,
                                                                   state.visibilityMask == 1u);
    }

    uint materialIndex = 0;
    if (config.motionBlur)
        FillShaderGlobal(context.resource, sg, state.hit, materialIndex, state.traced, state.depthData,
                         state.visibilityMask, state.frame.x, state.time, config.recordParts, &context.shadingTable);
    else
        FillShaderGlobal(context.resource, sg, state.hit, materialIndex, state.traced, state.depthData,
                         state.visibilityMask, state.frame.x, config.recordParts, &context.shadingTable);
    // The ray cone's width at the hit: a width of 0.01 and a spread of 0.002 over a distance of 10
    // give 0.03.
    sg.coneWidth = TextureFootprint(sg, state.ray.width + state.ray.spread * sg.hitDistance);
    // The pointer will refer to a local of this call, while the shader globals live on in the path
    // state. It is therefore null at each return, or a later step could follow a dangling pointer.
    sg.lightSample = nullptr;
    if (config.opacity) {
        // Any outcome but Proceed leaves before the caustic flags are touched, so a surface passed
        // this way counts as neither caster nor receiver.
        const StepOutcome opacity = StochasticOpacity(context, state, materialIndex);
        if (opacity != StepOutcome::Proceed) return opacity;
    }
    // At the depth limit the light of the incoming segment is already added, but a receiver
    // reached here gathers no photons.
    if (context.DepthLimitReached(state.Depth())) return StepOutcome::EndPath;

    LightSample light{};
    SampleSurfaceLight(context, state, light);
    sg.lightSample = &light;

    const float2 u = state.sampler1.get2D();
    SurfaceClosure closure{};
    closure.weight = 1.0f;
    const uint bsdfTag = context.materialHandler->FillSurfaceClosure(u, sg, materialIndex, &closure);
    if (state.subsurface.active) closure.emission = float3{0.0f};
    const bsdf::BSDF *bsdfObject =
        context.resource->shading.bsdfs ? (*context.resource->shading.bsdfs)[bsdfTag] : nullptr;
    // The transform comes before the first-hit AOVs and the evaluation, so both see the same
    // closure.
    if (bsdfObject != nullptr) bsdfObject->TransformClosure(&sg, &closure);
    if (!state.Depth().ever_hit()) WriteFirstHitAOVs(context, state, closure, camera);

    SurfaceSample sample{};
    SurfaceEvaluation evaluation{};
    context.surfaceEvaluator->EvaluateSurface(context.resource, closure, sg, light.direction, -state.ray.direction,
                                              state.sampler0, state.sampler1, bsdfTag, state.subsurface, sample,
                                              evaluation, state.components.evaluator);
    // The light's pdf is still the sampled one here: the shadow step and AlphaStep run before the
    // caustic split below may set it to 0.
    if (light.pdf > 0.0f) ShadowStep(context, state, light, evaluation);
    if (!state.Depth().alpha_determined() &&
        AlphaStep(state, light, context.splats != nullptr, camera.position[0]) == StepOutcome::EndPath) {
        sg.lightSample = nullptr;
        return StepOutcome::EndPath;
    }

    // The caustic split: what reaches a receiver through casters is the
    // photons' share.
    if ((sg.objectFlags & kCasterFlag) != 0u) {
        caustic.casterSeen = true;
        // With a receiver met first and a caster next, the pdf becomes 0 at the caster and
        // RecordDirectLight is skipped. The test runs before this hit can set receiverSeen, so an
        // object with both flags that is the path's first receiver keeps its own direct light.
        if (caustic.receiverSeen) light.pdf = 0.0f;
    }
    if ((sg.objectFlags & kReceiverFlag) != 0u) {
        caustic.receiverSeen = true;
        // The pass index is odd just when the integrator has built the tree ahead of this pass. A
        // path gathers at each receiver it shades, not only at the first.
        if ((state.frame.x & 1u) != 0u) GatherPhotons(pass, state, closure, bsdfTag, photonRange);
    }

    context.cameraModel->SurfaceEvent(sg, closure, state.components.camera);
    // A NaN added to an accumulated sum would stay there for good, so such an emission is dropped,
    // as is one without a positive component.
    if (!AnyNaN(closure.emission) && reduce_max(closure.emission) > 0.0f)
        RecordSurfaceEmission(context, state, closure.emission);
    // A transmitted direction against the closure's normal goes into the object: normal (0, 0, 1)
    // and direction (0, 0, -1) give a dot product of -1, hence entering.
    const bool entering = sample.glossy_event == LIGHT_PATH_TRANSMISSION && dot(closure.normal, sample.wi) < 0.0f;
    MergeComponents(state, sample, evaluation);
    // The sampled direction and the light evaluation are checked separately, so a NaN in one does
    // not discard the other. A zero evaluation pdf keeps RecordDirectLight below from running.
    if (std::isnan(sample.pdf) || AnyNaN(sample.glossy_value) || AnyNaN(sample.diffuse_value)) sample.pdf = 0.0f;
    if (std::isnan(evaluation.pdf) || AnyNaN(evaluation.glossy_value) || AnyNaN(evaluation.diffuse_value))
        evaluation.pdf = 0.0f;
    // The light sampler gets its feedback even when the caustic split has set the light's pdf to
    // 0.
    if (context.lightSampler != nullptr) context.lightSampler->RecordSampleResult(sg, light, 1.0f, state.sampler0);
    if (evaluation.pdf > 0.0f && light.pdf > 0.0f) RecordDirectLight(context, state, light, evaluation, false);
    sg.lightSample = nullptr;
    return NextBounce(context, state, closure, sample, bsdfTag, entering, false);
}

// The kernel body for one pixel. The loop is left by break or by its own condition, never by
// return, so FinishPath runs exactly once per path, even for one that is not alive at the start.
void RunCameraPath(const PassContext &pass, uint4 frame, const KernelCamera &camera, uint32_t photonRange) {
    const PathContext &context = *pass.path;
    if (context.profiler) context.profiler->InKernelInitialize(kProfilerSections);
    const uint2 pixel = dispatch_id().xy();
    const uint2 resolution = dispatch_size().xy();
    PathState state = BeginPath(context, frame, camera, pixel, resolution);
    // The mapper's debug view takes the camera ray, so it is called before any bounce replaces the
    // ray in the state.
    pass.mapper->Debug(context.resource, state.pixelIndex, state.ray.direction, state.ray.origin);
    // The camera ray keeps the start pdf of every path: what it sees of the
    // lights and the dome is in the beauty, as the other integrators show
    // it, and "background" gets the dome behind a transparent pixel.
    CausticState caustic{};
    while (state.alive) {
        // A walk nothing can carry out would shade the same hit again and
        // again: the path ends instead.
        if (state.subsurface.active && context.subsurfaceWalker == nullptr) break;
        // The near limit holds for this segment only: it is copied into the traced ray and then
        // cleared, so later segments start at their origin unless a step sets it again.
        state.traced = make_ray(state.ray.origin, state.ray.direction, state.ray.tMin, NextSegmentEnd(state, camera));
        state.ray.tMin = 0.0f;
        // The photons carry the lights this segment meets: none counts on
        // it, where it ends on a surface, leaves the scene or scatters in a
        // medium short of either (the lights passed before the scatter
        // point), as after a subsurface exit.
        if (caustic.Carried(state.lastPdf)) state.lastPdf = 0.0f;
        const StepOutcome traced = TraceNextEvent(context, state);
        if (traced == StepOutcome::EndPath) break;
        if (traced == StepOutcome::NextIteration) {
            // The path scattered in a medium, which no photon passes: the
            // light it finds from there on is the camera pass's own until
            // it meets a receiver and a caster anew.
            caustic = CausticState{};
            continue;
        }
        if (state.hit.miss()) {
            ShadeMiss(context, state);
            break;
        }
        // Surfaces passed by the opacity test and ordinary bounces both loop again; a step can
        // also end the path by clearing state.alive.
        if (ShadeSurface(pass, state, caustic, camera, photonRange) == StepOutcome::EndPath) break;
    }
    FinishPath(context, state, camera);
}

class CompiledSeparableKernel final : public SeparableKernel {
public:
    CompiledSeparableKernel(const IntegratorImpl &integrator, const PhotonMapper &mapper, Device &device,
                            const DeviceResource *resource, const IntegratorOptions &options)
        : pass{std::make_shared<const PathContext>(integrator, resource, options), &mapper, mapper.GatherImage()},
          resolution{integrator.Resolution()} {
        // The lambda holds its own copy of the pass, so the shader does not refer back to this
        // object. Frame, camera and photon range are arguments and may change with each Run; the
        // options, the resource and the mapper are fixed at recording.
        shader = device.compile<2>([p = pass](uint4 frame, KernelCamera camera, uint32_t photonRange) {
            RunCameraPath(p, frame, camera, photonRange);
        });
    }

    void Run(Stream &stream, uint4 frame, const KernelCamera &camera, uint32_t photonRange) override {
        if (!shader) return;
        stream << shader(frame, camera, photonRange).dispatch(resolution);
    }

private:
    PassContext pass;
    // Copied at construction, so a change of the integrator's resolution needs a new kernel.
    uint2 resolution;
    Shader<2, uint4, KernelCamera, uint32_t> shader;
};

} // namespace

std::unique_ptr<SeparableKernel> CreateSeparableKernel(const IntegratorImpl &integrator, const PhotonMapper &mapper,
                                                       Device &device, const DeviceResource *resource,
                                                       const IntegratorOptions &options) {
    return std::make_unique<CompiledSeparableKernel>(integrator, mapper, device, resource, options);
}

} // namespace orvane
