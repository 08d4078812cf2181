#include "Integrator/Internal/Kernels/Path/HitEvaluation.h"

#include "Integrator/Internal/BSDF/BSDF.h"
#include "Internal/Records/BSDFType.h"
#include "Integrator/Internal/CameraModel/CameraModel.h"
#include "Integrator/Internal/Kernels/Path/AlphaStep.h"
#include "Integrator/Internal/Kernels/Path/DirectLighting.h"
#include "Integrator/Internal/Kernels/Film/FirstHitAOVs.h"
#include "Integrator/Internal/Kernels/Path/PathContext.h"
#include "Integrator/Internal/Kernels/Path/PathShape.h"
#include "Integrator/Internal/Kernels/Path/PathStages.h"
#include "Integrator/Internal/Kernels/Path/NextBounce.h"
#include "Integrator/Internal/Kernels/Path/PathState.h"
#include "Integrator/Internal/Kernels/Path/PathWeights.h"
#include "Integrator/Internal/Kernels/Path/ScatteredLight.h"
#include "Integrator/Internal/Kernels/Hit/ShadingRecord.h"
#include "Integrator/Internal/Kernels/Path/StochasticOpacity.h"
#include "Integrator/Internal/Kernels/Path/SurfaceEmission.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/LightSampler/PendingLightSample.h"
#include "Integrator/Internal/MaterialHandler/BakedClosures.h"
#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"
#include "Integrator/Internal/SurfaceEvaluator/SurfaceEvaluator.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/Camera.h"

#include <cmath>

namespace orvane {

using namespace compute;

namespace {

bool AnyNaN(const float3 &v) noexcept { return any(isnan(v)); }

// The shading record points at the step's light sample only while the step
// runs.
struct LightSampleScope {
    ShaderGlobals &sg;
    explicit LightSampleScope(ShaderGlobals &globals) : sg{globals} {}
    void Set(const LightSample &light) { sg.lightSample = &light; }
    ~LightSampleScope() { sg.lightSample = nullptr; }
    LightSampleScope(const LightSampleScope &) = delete;
    LightSampleScope &operator=(const LightSampleScope &) = delete;
};

// Whether a density or a component of either value is NaN: the seven
// comparisons joined without a branch between them (NaN alone is unequal to
// itself).
inline bool AnyNaN(float pdf, const float3 &a, const float3 &b) noexcept {
    return (pdf != pdf) | (a.x != a.x) | (a.y != a.y) | (a.z != a.z) | (b.x != b.x) | (b.y != b.y) | (b.z != b.z);
}

inline void GuardNaN(SurfaceSample &sample, SurfaceEvaluation &evaluation) {
    if (AnyNaN(sample.pdf, sample.glossy_value, sample.diffuse_value)) sample.pdf = 0.0f;
    if (AnyNaN(evaluation.pdf, evaluation.glossy_value, evaluation.diffuse_value)) evaluation.pdf = 0.0f;
}

} // namespace

template <bool kProfiled, unsigned kShape>
StepOutcome EvaluateSurfaceHit(const PathContext &context, PathState &state, const KernelCamera &camera,
                               DeferredShadow *deferred) {
    constexpr bool kMedia = ShapeKeeps<kShape>(kShapeMedia);
    constexpr bool kAOVs = ShapeKeeps<kShape>(kShapeAOVs);
    constexpr bool kLightChoice = ShapeKeeps<kShape>(kShapeLightChoice);
    constexpr bool kMaterialPlans = ShapeKeeps<kShape>(kShapeMaterialPlans);
    const PathConfig &config = context.config;
    ShaderGlobals &sg = state.shaderGlobals;
    EnterStage<kProfiled>(context, PathStage::HitEvaluation);

    // 1. Light scattered along the segment just traced.
    if (state.lastPdf > 0.0f) AddSegmentLight(context, state, state.hit.committed_ray_t);

    // 2-4. Shading record (the parts that are read) and ray-cone footprint.
    uint materialIndex = 0;
    if (config.motionBlur)
        FillShaderGlobal(context.resource, sg, state.hit, materialIndex, state.traced, state.depthData,
                         state.visibilityMask, state.frame.x, state.time, config.recordParts, &context.shadingTable);
    else
        FillShaderGlobal(context.resource, sg, state.hit, materialIndex, state.traced, state.depthData,
                         state.visibilityMask, state.frame.x, config.recordParts, &context.shadingTable);
    sg.coneWidth = TextureFootprint(sg, state.ray.width + state.ray.spread * sg.hitDistance);
    sg.lightSample = nullptr;

    // 5. Stochastic opacity.
    if (config.opacity) {
        const StepOutcome opacity = StochasticOpacity(context, state, materialIndex);
        if (opacity != StepOutcome::Proceed) return opacity;
    }

    // 6-7. Bounce limits.
    if (context.DepthLimitReached(state.Depth())) return StepOutcome::EndPath;
    if (config.arnoldStyle && state.lobes.stopFlag) return StepOutcome::EndPath;

    // 8. Light sample: chosen here, or, when no material reads it, begun here
    // (every draw made) and finished once the closure is filled, so that the
    // choice's memory reads overlap the fill.
    EnterStage<kProfiled>(context, PathStage::LightChoice);
    LightSample light{};
    PendingLightSample pending;
    const bool choiceAroundFill = kLightChoice && config.lightChoiceAroundFill;
    if constexpr (!kLightChoice) SampleLoneLight(context, state, light);
    else if (choiceAroundFill) BeginSurfaceLight(context, state, light, pending);
    else SampleSurfaceLight(context, state, light);
    LightSampleScope lightScope{sg};
    if (!choiceAroundFill) lightScope.Set(light);

    // 9-12. Closure.
    EnterStage<kProfiled>(context, PathStage::BSDF);
    // A baked closure is copied straight into the record, which is cleared
    // only for a plan to fill; where its BSDF transformed it at the bake (and
    // that holds for this hit) the transformed copy is taken and the
    // transform skipped. The plan's 2-D number is drawn whether a plan reads
    // it or not; for a baked closure its dimensions are only skipped.
    const auto bsdfOf = [&](uint tag) -> const bsdf::BSDF * {
        return context.resource->shading.bsdfs ? (*context.resource->shading.bsdfs)[tag] : nullptr;
    };
    const BakedClosure *baked = kMaterialPlans ? nullptr : context.bakedClosures->Find(materialIndex);
    uint bsdfTag = baked != nullptr ? baked->bsdfType : 0u;
    const bsdf::BSDF *bsdfObject = baked != nullptr ? bsdfOf(bsdfTag) : nullptr;
    bool transformed = false;
    SurfaceClosure closure = baked != nullptr ? baked->For(bsdfObject, sg, transformed) : SurfaceClosure{};
    if (baked != nullptr) {
        state.sampler1.skip(2u);
        BakedClosures::Place(sg, closure);
    } else {
        const float2 u = state.sampler1.get2D();
        closure.weight = 1.0f;
        bsdfTag = context.materialHandler->FillSurfaceClosure(u, sg, materialIndex, &closure);
        bsdfObject = bsdfOf(bsdfTag);
    }
    // The transform ahead left the emission as it was: clearing it after
    // that transform is clearing it before.
    if (state.subsurface.active) closure.emission = float3{0.0f};
    if (bsdfObject != nullptr && !transformed) bsdfObject->TransformClosure(&sg, &closure);
    if (config.glossyFilter > 0.0f) {
        if (!config.arnoldStyle) {
            if (bsdfObject != nullptr) {
                const float factor = 1.0f + (state.confidence - 1.0f) * config.glossyFilter;
                bsdfObject->PathRegularization(factor, state.depthData, &closure);
            }
        } else {
            FoldSubsurfaceIntoDiffuse(state, closure);
        }
    }

    // 13. First-hit feature AOVs.
    if constexpr (kAOVs)
        if (!state.Depth().ever_hit()) WriteFirstHitAOVs(context, state, closure, camera);

    if (choiceAroundFill) {
        EnterStage<kProfiled>(context, PathStage::LightChoice);
        FinishSurfaceLight(context, state, light, pending);
        lightScope.Set(light);
        EnterStage<kProfiled>(context, PathStage::BSDF);
    }

    // 14. Sample the next direction and evaluate towards the light.
    SurfaceSample sample{};
    SurfaceEvaluation evaluation{};
    const float3 wo = -state.ray.direction;
    context.surfaceEvaluator->EvaluateSurface(context.resource, closure, sg, light.direction, wo, state.sampler0,
                                              state.sampler1, bsdfTag, state.subsurface, sample, evaluation,
                                              state.components.evaluator);

    // 15. Shadow ray.
    EnterStage<kProfiled>(context, PathStage::Shadow);
    // A sample the light sampler learns from is tested here: the record below
    // reads its outcome.
    const bool defer = deferred != nullptr && (sg.objectFlags & kShadowMatteFlag) == 0u &&
                       !(kLightChoice && light.pdf > 0.0f && context.lightSampler != nullptr &&
                         context.lightSampler->KeepsSampleOutcome(light, state.sampler0));
    ShadowSegment segment{};
    if (light.pdf > 0.0f) {
        if (defer) {
            segment = ShadowSegmentOf(context, state, light, evaluation);
            if constexpr (kMedia) {
                light.transmittance = MediaTransmission(context, state, segment);
                ApplyTransmission(light);
            }
        } else if (ShadowAnswerRead<kLightChoice>(context, state, light, evaluation)) {
            ShadowStep<kMedia>(context, state, light, evaluation);
        }
    }
    EnterStage<kProfiled>(context, PathStage::Recording);

    // 16. Pixel alpha, once per path.
    if (!state.Depth().alpha_determined() && AlphaStep(state, light, context.splats != nullptr, camera.position[0]) == StepOutcome::EndPath)
        return StepOutcome::EndPath;

    // 17-18. Camera notification and emission.
    context.cameraModel->SurfaceEvent(sg, closure, state.components.camera);
    if (!AnyNaN(closure.emission) && reduce_max(closure.emission) > 0.0f)
        RecordSurfaceEmission(context, state, closure.emission);

    // 19-21. Path bookkeeping and NaN guards.
    const bool entering = sample.glossy_event == LIGHT_PATH_TRANSMISSION && dot(closure.normal, sample.wi) < 0.0f;
    if (config.arnoldStyle) LobeLimitedWeights(state, closure, sample, evaluation, entering, config.depth);
    else MergeComponents(state, sample, evaluation);
    GuardNaN(sample, evaluation);

    // 22-23. Direct light.
    if (kLightChoice && context.lightSampler != nullptr) {
        EnterStage<kProfiled>(context, PathStage::LightChoice);
        context.lightSampler->RecordSampleResult(sg, light, 1.0f, state.sampler0);
        EnterStage<kProfiled>(context, PathStage::Recording);
    }
    if (evaluation.pdf > 0.0f && light.pdf > 0.0f) {
        if (defer && segment.queried)
            DeferDirectLight(context, state, light, evaluation, config.arnoldStyle, segment, *deferred);
        else
            RecordDirectLight(context, state, light, evaluation, config.arnoldStyle);
    }

    // 24-28. The next ray.
    EnterStage<kProfiled>(context, PathStage::BSDF);
    return NextBounce(context, state, closure, sample, bsdfTag, entering, config.arnoldStyle);
}

SurfaceHitStep SurfaceHitStepOf(unsigned shape, bool profiled) {
    return WithPathShape(shape, [profiled]<unsigned kShape>() -> SurfaceHitStep {
        return profiled ? &EvaluateSurfaceHit<true, kShape> : &EvaluateSurfaceHit<false, kShape>;
    });
}

} // namespace orvane
