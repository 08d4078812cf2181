// The probe cache of the GI-caching integrator: claiming the grid cells the
// camera sees (one probe position per seen cell), the probes' random start
// once after every compilation, and their training.
//
// Claiming: a cell goes to the smallest index among the pixels that see it,
// and stands at that pixel's hit point; the active list holds the claimed
// cells in cell order. Neither depends on the order in which threads reach
// the cells, so the slots, the probes' positions and every training path's
// probe repeat at any thread count.
//
// Training: every pixel thread picks one active probe at random, follows a
// full path (next-event estimation, BSDF sampling, power-heuristic MIS) from
// the probe's position in a uniformly random direction, through the
// scene's media and the subsurface walks it enters as the path tracers take
// them, and adds the gradient of the squared error between the probe's lobe
// sum in that direction and the path's radiance into the optimiser's
// gradients: the paths are kept and grouped by probe in path order, each
// probe's group is cut into chunks of kPathsPerChunk, one thread sums each
// chunk in order and one thread per probe its chunks' sums in order, so
// that the sums do not depend on the order in which threads finish. Light reaching the probe
// straight from a light source is left out: a probe holds what surfaces and
// media send towards it, and the shading stages add direct light themselves.

#include "Integrator/Internal/Integrators/AurenRT/AurenIntegrator.h"
#include "Integrator/Internal/Integrators/AurenRT/AurenStageContext.h"

#include "Integrator/Internal/BSDF/BSDF.h"
#include "Integrator/Internal/BSDF/SubsurfaceProfile.h"
#include "Integrator/Internal/BSDF/SurfaceSample.h"
#include "Integrator/Internal/Kernels/Hit/ShadingRecord.h"
#include "Integrator/Internal/Kernels/Path/ComponentPathState.h"
#include "Integrator/Internal/Kernels/Path/DepthRecord.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"
#include "Integrator/Internal/RayTracer/RayTracer.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceWalker.h"
#include "Integrator/Internal/VisibilityTester/VisibilityTester.h"
#include "Integrator/Internal/Volume/PhaseSampling.h"
#include "Integrator/Internal/Volume/VolumeHandler.h"
#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/MachineLearning/AdamOptimizer.h"
#include "Internal/MachineLearning/GroupedChunks.h"
#include "Internal/Records/BSDFType.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/LightSample.h"
#include "Internal/Utility/Random.h"
#include "Internal/Utility/ShadingMath.h"
#include "Internal/Utility/Warp.h"

#include <orvane/compute/CommandList.h>
#include <orvane/compute/Device.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace orvane {

using namespace compute;

namespace {

constexpr uint32_t kPmjSeed = 0xFFFFu;
constexpr uint32_t kTrainingMask = 4u;
constexpr uint32_t kNoShadowReceiverFlag = 32u;
constexpr float kEscapeDistance = 1e13f;
constexpr float kDeltaPdf = 100000.0f;
// Training paths per claimed probe and step, at the least.
constexpr uint32_t kPathsPerProbe = 16u;
// Training paths whose gradients one thread sums: a probe of many paths
// (a large picture of few probes) still spreads over many threads.
constexpr uint32_t kPathsPerChunk = 64u;

bool AnyNaN(const float3 &v) noexcept { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

// The point pixel i's primary ray hits.
float3 PrimaryHitPoint(const AurenStageContext &ctx, uint32_t i) {
    const Ray ray = ctx.primaryRays[i];
    return ray_origin(ray) + ray_direction(ray) * ctx.primaryHits[i].committed_ray_t;
}

// Every pixel raises its cell's claim to the complement of its index: the
// claim ends as the smallest index's, and 0 stays "unclaimed".
void AllocateThread(const AurenStageContext &ctx) {
    const uint32_t i = dispatch_x();
    if (ctx.primaryHits[i].miss()) return;
    const uint32_t k = ctx.grid.CellIndex(PrimaryHitPoint(ctx, i));
    const uint32_t claim = ~i;
    std::atomic_ref<uint32_t> cell{ctx.cellClaims[k]};
    // The plain read keeps most pixels of a claimed cell off the exchange.
    uint32_t held = cell.load(std::memory_order_relaxed);
    while (held < claim && !cell.compare_exchange_weak(held, claim, std::memory_order_relaxed)) {
    }
}

// The active list in cell order, and each claimed cell's probe at its
// claiming pixel's hit point.
void ListClaimedCells(const AurenStageContext &ctx) {
    uint32_t n = 0;
    for (uint32_t k = 0; k < PROBE_COUNT; ++k) {
        const uint32_t claim = ctx.cellClaims[k];
        if (claim == 0u) continue;
        ctx.probePositions[k] = PrimaryHitPoint(ctx, ~claim);
        ctx.activeProbes[++n] = k;
    }
    ctx.activeProbes[0] = n;
}

// Groups the step's paths by slot, each group in path order, in chunks of
// at most kPathsPerChunk (GroupedChunks.h; slots run from 1, group 0 stays
// empty). Returns the chunk count.
uint32_t ChunkPathsBySlot(const AurenStageContext &ctx, uint32_t pixels) {
    const uint32_t N = ctx.activeProbes[0];
    const uint32_t paths = pixels * AurenIntegrator::TrainingPathsPerPixel(N, pixels);
    return GroupIntoChunks(
        paths, N + 1u, kPathsPerChunk, [&ctx](uint32_t p) { return ctx.trainingPaths[p].slot; }, ctx.trainingOrder,
        ctx.trainingChunks, ctx.slotChunks);
}

// One chunk's gradients: the sum over its paths (all of one probe), in order.
void ChunkGradientThread(const AurenStageContext &ctx) {
    const uint32_t c = dispatch_x();
    const uint32_t begin = ctx.trainingChunks[3u * c], end = ctx.trainingChunks[3u * c + 1u];
    const uint32_t probe = ctx.activeProbes[ctx.trainingChunks[3u * c + 2u]];
    const float *params = ctx.probeParameters + size_t{probe} * PROBE_PARAMETER_COUNT;
    float *sum = ctx.chunkGradients + size_t{c} * PROBE_PARAMETER_COUNT;
    std::fill(sum, sum + PROBE_PARAMETER_COUNT, 0.0f);
    for (uint32_t j = begin; j < end; ++j) {
        const TrainingPath &path = ctx.trainingPaths[ctx.trainingOrder[j]];
        float grads[PROBE_PARAMETER_COUNT];
        ProbeLossGradient(params, path.Direction(), path.Radiance(), grads);
        for (uint32_t i = 0; i < PROBE_PARAMETER_COUNT; ++i) sum[i] += grads[i];
    }
}

// One active probe's gradients (zeroed before the step): the sum of its
// chunks' sums, in order.
void ProbeGradientThread(const AurenStageContext &ctx) {
    const uint32_t slot = dispatch_x() + 1u;
    const uint32_t probe = ctx.activeProbes[slot];
    AddGroupChunkSums(ctx.slotChunks, ctx.chunkGradients, PROBE_PARAMETER_COUNT, slot,
                      ctx.optimizer->Gradients().data() + size_t{probe} * PROBE_PARAMETER_COUNT);
}

void InitializeThread(float *parameters) {
    const uint32_t i = dispatch_x();
    uint32_t state = i;
    for (uint32_t j = 0; j < PROBE_PARAMETER_COUNT; ++j) {
        const float u = rng_next(state);
        float v = u * 2.0f - 1.0f;
        // The axes start uniformly over the sphere: the logits of uniform
        // numbers make the polar cosine and the azimuth uniform (kept off
        // the poles of the activations, where training would barely move
        // them), so that light from any side finds a lobe near it.
        if (j % SG_PARAMETERS_PER_LOBE < 2u) {
            const float w = std::clamp(u, 0.05f, 0.95f);
            v = std::log(w / (1.0f - w));
        }
        // Every lobe starts with an amplitude near 0 (its square is 1e-10).
        if (j % SG_PARAMETERS_PER_LOBE == 6u) v = 1e-5f;
        parameters[size_t{i} * PROBE_PARAMETER_COUNT + j] = v;
    }
}

// The radiance of one path from the probe along omega, at shutter time
// `time`. A path that leaves `behind` the probe's surface and meets the
// back of a surface first is inside the object the probe stands on, whose
// inside no camera path sees: it brings nothing. (Round and round a closed
// object it gathered the object's own emission, which the probes handed
// back to the surface on top of the emission it shows itself: a white ball
// glowing with 1 under a white dome read 27, not 2.) Behind a thin or open
// surface, or meeting the probe's own surface at a grazing angle, a path
// counts what it meets.
float3 TracePath(const AurenStageContext &ctx, SamplerState &lcg, SamplerState &pmj, float3 origin,
                 float3 direction, bool behind, uint32_t frame, bool opacity, float time, uint4 depth,
                 CommittedHit previous, bool &escaped, ComponentPathState &components) {
    float3 L{0.0f}, beta{1.0f};
    // Whether the path met a surface or scattered in a medium before it left.
    bool met = false;
    escaped = false;
    float lastPdf = 0.0f;
    // How far the ray's origin lies beyond the vertex that sampled its
    // direction (surfaces passed through since): lights are weighted at that
    // vertex, where light sampling weighted them.
    float passed = 0.0f;
    uint32_t lightingSet = 0;
    SubsurfaceProfile profile{};
    ShaderGlobals sg{SHADER_GLOBAL_SURFACE};
    // The lights the segment meets. The light sampler hands each light's
    // emission twice, as diffuse paths and as specular paths see it (each
    // with the light's own multiplier); a path tracer counts the first on
    // the paths its camera bounce made diffuse and the second on the
    // others. The probes feed the shading point's diffuse term (and stand
    // in for the rest), so they hold the first: the sum counted the light
    // twice, a bias as large as the share of its light that BSDF samples
    // find (+35 % in a room lit by a lamp just under its ceiling).
    const auto scatterLight = [&](float distance) {
        if (!ctx.lightingAvailable) return float3{0.0f};
        float3 diffuse{0.0f};
        const auto add = [&](const float3 &d, const float3 &, uint32_t) { diffuse = diffuse + d; };
        ctx.lightSampler->EvaluateScatterSegment(sg, ctx.resource, origin - direction * passed, direction, passed,
                                                 passed + distance, lastPdf, add, lightingSet, 0u, false, false);
        return beta * diffuse;
    };
    for (;;) {
        CommittedHit hit;
        if (profile.active && ctx.walker != nullptr) {
            // Inside a subsurface medium: the walk's exit is shaded next;
            // the light its own samples find counts, lights its exit ray
            // meets do not.
            float3 w{1.0f}, e{0.0f};
            hit = WalkSubsurface(ctx, lcg, profile, origin, direction, beta, w, e, components.walker, time);
            L = L + beta * e;
            beta = beta * w;
            lastPdf = 0.0f;
            passed = 0.0f;
            if (hit.miss()) break;
        } else {
            VolumeSample medium{};
            hit = TraceSegment(ctx, make_ray(origin, direction), previous.inst, previous.prim, kTrainingMask, depth,
                               components.volume, lcg, medium, time);
            L = L + beta * medium.emission;
            if (medium.scattered) {
                met = true;
                // A bounce in the medium, short of the surface: the lights
                // passed before it, the light sampled there, then on along
                // the phase function, whose direction shares that light
                // (its lights count next): the bounce limit ends the path
                // where it arrives, before either.
                if (lastPdf > 0.0f) L = L + scatterLight(medium.ScatterDistance(origin, direction));
                if ((depth.x & 255u) >= ctx.depthLimit) break;
                L = L + beta * InScatteredLight(ctx, medium, direction, depth, lcg, time);
                beta = beta * medium.weight;
                depth.x += 1u;
                const PhaseSample next = SamplePhaseDirection(medium, direction, lcg);
                direction = next.direction;
                origin = medium.position;
                lastPdf = next.pdf;
                lightingSet = kMediumLightingSet;
                passed = 0.0f;
                behind = false;
                previous = CommittedHit{miss_instance, miss_instance, {0.0f, 0.0f}, HitType::miss, 0.0f};
                continue;
            }
        }
        const Ray ray = make_ray(origin, direction);
        if (hit.miss()) {
            escaped = !met;
            if (lastPdf > 0.0f) L = L + scatterLight(kEscapeDistance);
            break;
        }
        if (lastPdf > 0.0f) L = L + scatterLight(hit.committed_ray_t);
        met = true;
        previous = hit;
        uint32_t materialIndex = 0;
        sg = ShaderGlobals{SHADER_GLOBAL_SURFACE};
        FillShading(ctx, sg, hit, materialIndex, ray, depth, kTrainingMask, frame, time);
        if (behind && sg.backFacing) break;
        behind = false;
        // A cut-out or a partly opaque surface, as the path tracers take it
        // (a walk's exit always stands).
        float3 w{1.0f};
        if (opacity && !profile.active && PassesThroughSurface(ctx, materialIndex, sg, lcg, w)) {
            beta = beta * w;
            const float3 next = kernel_math::offset_ray(origin + direction * hit.committed_ray_t, -sg.geometricNormal);
            passed += length(next - origin);
            origin = next;
            continue;
        }
        if (AnyNaN(w)) break;
        beta = beta * w;
        // A training path ends at the least limit of the path tracers' delta,
        // transmission and subsurface bounces, whatever the depth.
        if ((depth.y & 255u) + depth.z + depth.w >= kLeastAuxiliaryBounceLimit || (depth.x & 255u) >= ctx.depthLimit)
            break;
        const float2 uClosure = pmj.get2D();
        LightSample ls{};
        if (ctx.lightingAvailable) {
            float selectionPdf = 0.0f;
            const uint32_t index = ctx.lightSampler->SampleLightIndex(sg, lcg, pmj, selectionPdf);
            ctx.lightSampler->SampleLightEmission(ctx.resource, index, ls, sg, pmj, lcg);
            ls.transmittance = float3{1.0f};
            // A light the selection cannot carry (probability 0) is no sample.
            if (!(selectionPdf > 0.0f)) ls.pdf = 0.0f;
            if (ls.pdf > 0.0f) {
                ls.radiance = ls.radiance / (ls.pdf * selectionPdf);
                const float3 n = dot(sg.geometricNormal, ls.direction) < 0.0f ? -sg.geometricNormal
                                                                               : sg.geometricNormal;
                const float3 base = hit.is_procedural() ? sg.position : sg.position + ctx.shadowBias * n;
                const float3 shadowOrigin = kernel_math::offset_ray(base, n);
                if ((sg.objectFlags & kNoShadowReceiverFlag) == 0u)
                    ls.transmittance = SurfaceVisibility(ctx, shadowOrigin, ls.direction, ls.distance, depth,
                                                         hit.inst, hit.prim, lcg, time);
                ls.transmittance =
                    ls.transmittance * MediaTransmittance(ctx, shadowOrigin, ls.direction, ls.distance, lcg);
                const float3 &t = ls.transmittance;
                if (t.x <= 0.0f && t.y <= 0.0f && t.z <= 0.0f) ls.pdf = 0.0f;
                else ls.radiance = ls.radiance * t;
            }
        }
        SurfaceClosure closure{};
        closure.weight = 1.0f;
        const uint32_t bsdfId = ctx.materials->FillSurfaceClosure(uClosure, sg, materialIndex, &closure);
        const bsdf::BSDF *bsdf = ctx.resource->shading.bsdfs ? (*ctx.resource->shading.bsdfs)[bsdfId] : nullptr;
        // A material without a BSDF here (a type this integrator does not
        // make) shades to zero: nothing more arrives along this path.
        if (bsdf == nullptr) break;
        bsdf->TransformClosure(&sg, &closure);
        bsdf->PathRegularization(ctx.glossyFilter, depth, &closure);
        const float3 wo = -direction;
        SurfaceEvaluation E = bsdf->EvaluateClosure(&closure, ls.direction, wo, profile, &sg);
        SurfaceSample S = bsdf->SampleClosure(pmj, lcg, wo, &closure, &sg, profile, false);
        if (dot(closure.emission, closure.emission) > 0.0f && !AnyNaN(closure.emission))
            L = L + closure.emission * beta;
        if (AnyNaN(S.diffuse_value) || AnyNaN(S.glossy_value) || std::isnan(S.pdf)) S.pdf = 0.0f;
        if (AnyNaN(E.diffuse_value) || AnyNaN(E.glossy_value) || std::isnan(E.pdf)) E.pdf = 0.0f;
        if (E.pdf > 0.0f && ls.pdf > 0.0f) {
            if (ctx.walker != nullptr) ctx.walker->RecordRadiance(ls.radiance, components.walker);
            if (ls.useMis) ls.radiance = ls.radiance * kernel_math::PowerHeuristic(ls.pdf, E.pdf);
            // The path is diffuse from the probe's bounce on: every lobe
            // sees the light's diffuse multiplier, as the lights its
            // segments meet do.
            L = L + (E.diffuse_value + E.glossy_value) * ls.radiance * ls.lobeWeights.x * beta;
        }
        if (S.pdf <= 1e-5f) break;
        direction = normalize(S.wi);
        beta = beta * (S.diffuse_value + S.glossy_value) * closure.weight / S.pdf;
        lastPdf = S.delta ? kDeltaPdf : S.pdf;
        lightingSet = sg.lightingSet;
        // A fibre's bounce counts as a transmission, as the path tracers
        // count it: the hair simplifies itself after a rough bounce.
        if (profile.active) depth.w += 1u;
        else if (S.delta) depth.y += 1u;
        else if (bsdfId == BSDF_HAIR ||
                 (S.glossy_event == LIGHT_PATH_TRANSMISSION && dot(closure.normal, S.wi) < 0.0f))
            depth.z += 1u;
        else depth.x += 1u;
        const float3 side = dot(direction, sg.normal) > 0.0f ? sg.geometricNormal : -sg.geometricNormal;
        origin = kernel_math::offset_ray(sg.position, side);
        passed = 0.0f;
    }
    return L;
}

// One training path: a random active probe, a uniform direction and (with
// motion blur) a shutter time, kept in `record` for the gradient stage.
// Returns the path's loss.
float TrainProbe(const AurenStageContext &ctx, SamplerState &lcg, SamplerState &pmj, uint32_t frame, bool opacity,
                 uint32_t N, TrainingPath &record) {
    const float u = lcg.get1D();
    // A draw of exactly 1 would reach past the list.
    const uint32_t slot = std::min(static_cast<uint32_t>(u * static_cast<float>(N)) + 1u, N);
    const float3 omega = kernel_math::UniformSampleSphere(pmj.get2D());
    // Spread over the shutter, the paths teach the probes the light of the
    // whole exposure.
    const float time = ctx.motionBlur ? lcg.get1D() : 0.0f;
    const uint32_t probe = ctx.activeProbes[slot];
    const float3 origin = ctx.probePositions[probe] + 0.001f * omega;
    // The training path's own record: the media it is inside and the
    // walker's record of its walks.
    ComponentPathState components;
    if (ctx.volumes != nullptr) ctx.volumes->Initialize(components.volume);
    if (ctx.walker != nullptr) ctx.walker->InKernelInitialize(components.walker);
    // The path continues a camera path from the surface the probe stands
    // for (its claiming pixel's hit), whose bounce it counts first: with the
    // depth limit D the light a probe holds has made at most D - 1 more
    // rough bounces, so that the picture's paths end where the path
    // tracers' do (at D rough vertices). A fibre's bounce is a transmission
    // (see TracePath): counted as a rough one, it made every fibre the path
    // met the hair's stand-in for paths past a rough bounce (which reflects
    // nothing of a white fibre), and the probes of a head of hair learnt
    // next to nothing of the light passed among its fibres.
    // The fibre the probe stands on is not in its own light either: the
    // hair's BSDF takes the light around the whole fibre, passed through it
    // included, so its paths leave past that fibre (as a fibre's bounce
    // does), or they counted what it scatters as light arriving at it.
    const uint32_t claimer = ~ctx.cellClaims[probe];
    const bool fibre = ctx.pixelClosures[claimer].bsdf == BSDF_HAIR;
    // Whether the direction leads behind the surface the probe stands on
    // (away from the side the pixel that placed the probe saw); a fibre has
    // no inside, and its paths leave past it.
    const bool behind = !fibre && dot(omega, ctx.pixelClosures[claimer].facing) < 0.0f;
    const uint4 depth = fibre ? uint4{0u, 0u, 1u, 0u} : uint4{1u, 0u, 0u, 0u};
    const CommittedHit start = fibre ? ctx.primaryHits[claimer]
                                     : CommittedHit{miss_instance, miss_instance, {0.0f, 0.0f}, HitType::miss, 0.0f};
    bool escaped = false;
    float3 L =
        TracePath(ctx, lcg, pmj, origin, omega, behind, frame, opacity, time, depth, start, escaped, components);
    if (ctx.walker != nullptr) ctx.walker->InKernelFinalize(components.walker);
    const float *params = ctx.probeParameters + size_t{probe} * PROBE_PARAMETER_COUNT;
    // A fibre's probe is read along blocked directions alone
    // (SampledProbeLighting): a path that leaves the scene unblocked teaches
    // it nothing (its target is what the probe holds).
    if (fibre && escaped) L = EvaluateProbe(params, omega);
    record = TrainingPath{{omega.x, omega.y, omega.z}, {L.x, L.y, L.z}, slot};
    return ProbeLoss(params, omega, L);
}

void TrainingThread(const AurenStageContext &ctx, uint32_t frame, bool opacity) {
    const uint2 pixel = dispatch_id().xy();
    const uint32_t threads = dispatch_size_x() * dispatch_size().y;
    const uint32_t pixelIndex = pixel.y * dispatch_size_x() + pixel.x;
    SamplerState pmj = ctx.pmjSampler->init(pixel, frame, kPmjSeed);
    SamplerState lcg = ctx.lcgSampler->init(pixel, frame, 0u);
    const uint32_t N = ctx.activeProbes[0];
    if (N == 0u) {
        ctx.trainingLoss[pixelIndex] = 0.0f;
        return;
    }
    // One path per pixel, and at least kPathsPerProbe per claimed probe:
    // fewer would leave each probe's step to the noise of one or two paths,
    // which the fit turns into a bias (it settles below the light it fits)
    // and a slow start.
    const uint32_t paths = AurenIntegrator::TrainingPathsPerPixel(N, threads);
    TrainingPath *records = ctx.trainingPaths + size_t{pixelIndex} * paths;
    float loss = 0.0f;
    for (uint32_t k = 0; k < paths; ++k) loss += TrainProbe(ctx, lcg, pmj, frame, opacity, N, records[k]);
    ctx.trainingLoss[pixelIndex] = loss / static_cast<float>(paths);
}

} // namespace

uint32_t AurenIntegrator::TrainingPathsPerPixel(uint32_t probes, uint32_t pixels) noexcept {
    if (probes == 0u || pixels == 0u) return 0u;
    return std::max(1u, (kPathsPerProbe * probes + pixels - 1u) / pixels);
}

size_t AurenIntegrator::TrainingChunkCapacity(size_t paths, uint32_t probes) noexcept {
    // Every slot's last chunk may be short of kPathsPerChunk (and slot 0
    // holds no path).
    return paths / kPathsPerChunk + probes + 1u;
}

void AurenIntegrator::CompileProbeInitialization(Device *device, const DeviceResource *, const IntegratorOptions &) {
    probeAllocationShader = device->compile<1>([ctx = context] { AllocateThread(*ctx); });
    probeInitializationShader =
        device->compile<1>([parameters = probeParameters.data()] { InitializeThread(parameters); });
}

void AurenIntegrator::CompileProbeTraining(Device *device, const DeviceResource *resource, const IntegratorOptions &) {
    // Opacity shaders are handled only when some material has one.
    const bool opacity = resource != nullptr && !resource->shading.opacityMaterials.empty();
    probeTrainingShader = device->compile<2>(
        [ctx = context, opacity](uint32_t frame) { TrainingThread(*ctx, frame, opacity); });
    chunkGradientShader = device->compile<1>([ctx = context] { ChunkGradientThread(*ctx); });
    probeGradientShader = device->compile<1>([ctx = context] { ProbeGradientThread(*ctx); });
}

void AurenIntegrator::InitializeProbes(CommandList &list) {
    list << optimizer->Initialize();
    list << probeInitializationShader().dispatch(PROBE_COUNT);
}

void AurenIntegrator::AllocateProbes(CommandList &list) {
    const SharedKernels *kernels = SharedKernels::Manager();
    list << kernels->ZeroOut(activeProbes);
    list << kernels->ZeroOut(probePositions);
    list << kernels->ZeroOut(cellClaims);
    list << probeAllocationShader().dispatch(static_cast<uint32_t>(primaryHits.size()));
    list << Command{[ctx = context] { ListClaimedCells(*ctx); }, "probe list"};
}

void AurenIntegrator::GatherTrainingGradients(CommandList &list) {
    const auto pixels = static_cast<uint32_t>(primaryHits.size());
    // The chunks and probes are counted as the list runs: the two sums are
    // dispatched from there, at their sizes.
    list << Command{[ctx = context, pixels, chunkSums = chunkGradientShader, probeSums = probeGradientShader] {
                        const uint32_t chunks = ChunkPathsBySlot(*ctx, pixels);
                        chunkSums().dispatch(chunks).execute();
                        probeSums().dispatch(ctx->activeProbes[0]).execute();
                    },
                    "training gradients"};
}

} // namespace orvane
