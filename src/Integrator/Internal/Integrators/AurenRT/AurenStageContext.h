#pragma once
// What the GI-caching stage kernels read besides their arguments: the
// integrator's components, the buffers they bind, the AOV slots and the host
// decisions frozen when the kernels were built (lighting available, shadow
// bias, bounce limit, the probe grid's box). Built once per CompileShaders
// and only read afterwards, so pixel threads share it without locks.
//
// The per-hit pieces that several stages share live here as well: filling
// the shading record and closure of a hit, the four-sample direct-light
// estimate, the diffuse and specular lobes of a closure, and the steps of a
// path through participating media (the volume handler's walk along a
// traced segment, the light sampled at a scatter point, the transmittance
// of a shadow segment).
//
// With motion blur every camera path and every training path has a shutter
// time in [0, 1), drawn as the path tracers draw theirs; the pieces that
// trace, shade, shadow or walk take it (and ignore it without motion blur)
// and see the moving instances and deforming meshes where they are at that
// time. The media are walked as they stand, as in the path tracers. The
// probes, trained at times spread over the shutter, hold the light of the
// whole shutter at each cell.

#include "Integrator/Internal/Kernels/Path/OpacityMaterials.h"
#include "Integrator/Internal/Integrators/AurenRT/CameraChain.h"
#include "Integrator/Internal/Integrators/AurenRT/PixelClosure.h"
#include "Integrator/Internal/Integrators/AurenRT/ProbeGrid.h"
#include "Integrator/Internal/Integrators/AurenRT/SphericalGaussian.h"
#include "Integrator/Internal/Integrators/AurenRT/TrainingPath.h"
#include "Integrator/Internal/Kernels/Film/PixelFilter.h"
#include "Integrator/Internal/Kernels/Hit/ShadingRecordTable.h"
#include "Integrator/Internal/Kernels/Path/ComponentPathState.h"
#include "Internal/Records/BSDFType.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Records/SurfaceClosure.h"
#include "Internal/Utility/AOVAccessor.h"

#include <orvane/compute/Math.h>
#include <orvane/compute/Ray.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

class AdamOptimizer;
class CameraModel;
class DeviceResource;
class LightSampler;
class MaterialHandler;
class RayTracer;
class Sampler;
class SamplerState;
class SubsurfaceWalker;
class VisibilityTester;
class VolumeHandler;
struct RayVolumeState;
struct SubsurfaceProfile;
struct VolumeSample;
namespace bsdf {
class BSDF;
}

class CameraRaySplats;

struct AurenStageContext {
    AurenStageContext(const DeviceResource *resource, uint32_t width, uint32_t height);

    const DeviceResource *resource;
    AOVAccessor aov;
    AOVAccessor::Slot beauty, depth, albedo, diffuseIndirect, specularIndirect, background;
    ShadingRecordTable shadingTable;
    OpacityMaterials opacityMaterials;
    ProbeGrid grid;

    // Host decisions.
    bool lightingAvailable = false;
    float shadowBias = 1e-4f;
    uint32_t depthLimit = 3;
    // The dielectric and subsurface hits a camera ray passes through or off
    // before the hit it reaches is shaded as it stands: as many as end the
    // path tracers' paths (AuxiliaryBounceLimit). A glass ball takes two,
    // the rays that reflect inside it more (a rough dielectric ball keeps 5
    // per cent of the camera rays that reach it for more than 8).
    uint32_t dielectricChainLimit = 16;
    float glossyFilter = 1.0f;
    bool motionBlur = false;
    // The render's seed (0 without one): it moves the camera samples'
    // stream, so that another seed renders other samples.
    uint32_t sampleSeed = 0;
    // Where in its pixel a camera sample goes (the scene's pixel filter).
    PixelFilterSampler pixelFilter{FILM_FILTER_GAUSSIAN, 1.0f};
    uint32_t width = 0, height = 0;

    // Components (owned by the integrator).
    const LightSampler *lightSampler = nullptr;
    const Sampler *lcgSampler = nullptr;
    const Sampler *pmjSampler = nullptr;
    const RayTracer *rayTracer = nullptr;
    const MaterialHandler *materials = nullptr;
    const VisibilityTester *visibility = nullptr;
    const AdamOptimizer *optimizer = nullptr;
    // Makes the camera rays; never null once the kernels are built.
    const CameraModel *cameraModel = nullptr;
    // The media of the scene, walked along every segment of the camera and
    // training paths and charged on every shadow ray; null when the scene
    // has none. (Its operations are const; the tracer's interface takes it
    // as it is.)
    VolumeHandler *volumes = nullptr;
    // Walks the subsurface media the camera and training paths enter.
    const SubsurfaceWalker *walker = nullptr;
    // The splat objects camera rays meet; null when the scene has none.
    std::shared_ptr<const CameraRaySplats> splats;
    // The scene's material names by material index, and for each whether
    // this render has said that it shaded a refracting surface of it as a
    // surface (ShadeHit).
    std::vector<std::string> materialNames;
    std::unique_ptr<std::atomic<bool>[]> refractionSaid;

    // Buffers (owned by the integrator), one element per pixel unless noted.
    PixelClosure *pixelClosures = nullptr;
    compute::CommittedHit *primaryHits = nullptr;
    compute::Ray *primaryRays = nullptr;
    compute::Ray *secondaryRays = nullptr;
    compute::CommittedHit *secondaryHits = nullptr;
    float *probeParameters = nullptr;         // 28 per probe
    uint32_t *cellClaims = nullptr;           // per cell
    compute::float3 *probePositions = nullptr; // per cell
    compute::float4 *secondaryRadiance = nullptr;
    compute::float4 *filteredRadiance = nullptr;
    compute::float4 *filterScratch = nullptr;
    uint32_t *activeProbes = nullptr;         // count, then cells
    TrainingPath *trainingPaths = nullptr;    // per training path
    uint32_t *trainingOrder = nullptr;        // per training path
    uint32_t *slotChunks = nullptr;           // per slot, and two more
    uint32_t *trainingChunks = nullptr;       // 3 per chunk
    float *chunkGradients = nullptr;          // 28 per chunk
    float *trainingLoss = nullptr;
    // The camera ray's way to the shaded hit, and the camera record of its
    // path (cameraPathBytes bytes per pixel; null when the model keeps
    // none), carried from the primary-hit stage, which starts the camera
    // path, to GI shading, which ends it; GI shading writes the camera's
    // accumulation coefficient of the pixel's sample, which becomes the
    // pixel's weight. primaryRays and primaryHits hold the shaded segment:
    // the camera ray's, or the last one past the glass it met.
    CameraChain *cameraChains = nullptr;
    std::byte *cameraPaths = nullptr;
    uint32_t cameraPathBytes = 0;
    float *cameraCoefficients = nullptr;
    // Under DLSS every sample replaces the AOVs (DLSS gathers the samples
    // over time itself) and every display pixel weighs 1: the beauty is
    // divided by the coefficient before the upscale instead. Otherwise every
    // sample adds to the AOVs' weighted average.
    bool coefficientInBeauty = false;
};

// One sample's value of an AOV at a pixel: added to the average as
// (value, alpha) times `weight` (the sample's accumulation weight times its
// camera weight), or, when samples replace the AOVs, written as (value,
// alpha).
void WriteSampleAOV(const AurenStageContext &context, const AOVAccessor::Slot &slot, uint32_t pixel,
                    const compute::float3 &value, float alpha, float weight);
// What a sample with no value for the AOV at the pixel leaves: nothing in
// the average, (0, 0, 0, 0) when samples replace the AOVs.
void ClearSampleAOV(const AurenStageContext &context, const AOVAccessor::Slot &slot, uint32_t pixel);

// Shading record, closure and BSDF of one hit, with the closure values the
// probe lobes use: the specular ones taken before the BSDF's closure
// transform rewrites them, the diffuse albedo after it.
struct HitShading {
    ShaderGlobals sg{};
    SurfaceClosure closure{};
    uint32_t materialIndex = 0;
    uint32_t bsdfId = 0;
    const bsdf::BSDF *bsdf = nullptr; // null: the hit shades to zero
    // What the diffuse lobe reflects: the base colour times the base weight
    // and what the layers above it (coat, metal, specular, transmission,
    // sheen) let through, as the BSDF weighs its diffuse lobe.
    compute::float3 diffuseAlbedo{0.0f};
    compute::float3 specularColor{0.0f}; // the colour of the specular lobe
    compute::float3 normal{0.0f};
    float roughness = 0.0f;
};

// Whether a hit's closure as its material filled it (before the BSDF's
// transform) refracts: a layered surface's transmission (the standard
// surface's, the V-Ray-style material's), the multiple-scattering
// dielectric, or the gem (whose BSDF is sample-only: the light samples
// read nothing of it). Camera rays pass such a surface by a sample of its
// BSDF. The hair's closure keeps its pheomelanin where the layered
// surfaces keep their transmission: a fibre is shaded where the camera ray
// meets it, as any surface is.
inline bool Refracts(const SurfaceClosure &filled, uint32_t bsdfId) noexcept {
    return (bsdfId != BSDF_HAIR && filled.metalnessTransmissionSheen.y > 0.0f) ||
           bsdfId == BSDF_MULTISCATTER_DIELECTRIC || bsdfId == BSDF_GEM;
}

// Whether the probes' light at the hit is read through samples of its BSDF
// (SampledProbeLighting) rather than against its diffuse and specular lobes:
// the hair's, whose lobes about the fibre (a cone of reflection, the light
// passed through it, a diffuse share around it) neither lobe stands for.
inline bool ReadsProbesBySampling(const HitShading &hit) noexcept {
    return hit.bsdfId == BSDF_HAIR && hit.bsdf != nullptr;
}

// Fills the shading record of the hit (at `time`).
void FillShading(const AurenStageContext &context, ShaderGlobals &sg, const compute::CommittedHit &hit,
                 uint32_t &materialIndex, const compute::Ray &ray, const compute::uint4 &depthRecord,
                 uint32_t rayType, uint32_t frame, float time);

// Fills the shading record of the hit (at `time`), the material's closure
// (from the material sample u) and the BSDF transform of it. The stages
// shade a hit this way where they cannot follow its refraction (a mirror
// ray's hit; a camera ray's past dielectricChainLimit refracting hits): a
// surface that refracts then shows its reflection alone, without the light
// it lets through (a dielectric ball mirrored in a smooth floor under the
// dome reads 0.005, a glass one 0.02, where the path tracers read 0.92 and
// 1). That is said once a render for each material it happens to.
void ShadeHit(const AurenStageContext &context, const compute::CommittedHit &hit, const compute::Ray &ray,
              compute::uint4 depthRecord, uint32_t rayType, uint32_t frame, compute::float2 u, float time,
              HitShading &out);

// The one specular lobe the probes and the reflection term give a closure
// as filled, for the BSDF of type `bsdfId`: its reflectance at normal
// incidence, that of the coat (index 1.5, weighed by the coat amount) on top
// and what the coat passes of the layer beneath, and its roughness, the
// coat's and the specular layer's weighed by their shares of that
// reflectance. Without a coat, the specular layer's own colour and
// roughness. The layer beneath reflects the dielectric Fresnel of the
// specular IOR times the specular weight and colour, blended towards the
// base colour by metalness (the standard surface, and the V-Ray-style
// material with Fresnel reflections); the V-Ray-style material's plain
// reflection (Fresnel reflections off) its colour; the multiple-scattering
// dielectric, which has no tint, the white Fresnel reflectance of its IOR.
struct SpecularLobeParameters {
    compute::float3 color{0.0f};
    float roughness = 0.0f;
};
SpecularLobeParameters SpecularLobeOf(const SurfaceClosure &closure, uint32_t bsdfId) noexcept;

// Four light samples averaged: the direct light that the hit reflects back
// along -d; recordResults reports each kept sample to the light sampler.
// Each light is weighed by its diffuse and specular multipliers as the path
// tracers weigh it: on a camera hit, the diffuse lobes by the first and the
// specular ones by the second; on a hit that `afterSpecular` marks as
// reached by a specular bounce (the mirror ray's), every lobe by the second.
compute::float3 EstimateDirectLighting(const AurenStageContext &context, HitShading &hit,
                                       const compute::float3 &d, const compute::CommittedHit &committed,
                                       SamplerState &lcg, SamplerState &pmj, bool recordResults, float time,
                                       bool afterSpecular = false);

// The lights (the dome among them) that a ray of the camera chain sees
// before tHit, weighted against the lights sampled where the ray started by
// the density `pdf` of its direction (CameraChain::lightsPdf; kCameraRayPdf:
// each in full, 0: none). With `background` the dome alone, unweighted by
// the lights' multipliers, as the path tracers write "background".
compute::float3 LightsSeen(const AurenStageContext &context, const compute::Ray &ray, float tHit, bool background,
                           float pdf);

// The lights that the mirror ray `ray` of the hit `sg` meets before tHit
// (tHit >= kInfiniteLightDistance: the ray left the scene, and the dome and
// the other infinite lights count), as a specular bounce of the hit's light-link set sees
// them (each light's specular multiplier), each in full: a mirror lobe
// leaves light sampling no density to weigh them against. GI shading weighs
// them by the share of the hit's lobes that it takes from its light samples
// (MirrorShare.h).
compute::float3 LightsMirrored(const AurenStageContext &context, const ShaderGlobals &sg, const compute::Ray &ray,
                               float tHit);

// The closest surface along `ray` (skipping the given hit) and, when the
// scene has media, the walk through them up to it into `medium` (left zero
// otherwise): `volume` is the path's nested-volume state, entered and left
// at the boundaries the walk crosses.
compute::CommittedHit TraceSegment(const AurenStageContext &context, const compute::Ray &ray,
                                   uint32_t skipInstance, uint32_t skipPrimitive, uint32_t mask,
                                   const compute::uint4 &depthRecord, RayVolumeState &volume, SamplerState &sampler,
                                   VolumeSample &medium, float time);

// The closest surface along `ray` at `time`, media ignored.
compute::CommittedHit TraceClosest(const AurenStageContext &context, const compute::Ray &ray,
                                   uint32_t skipInstance, uint32_t skipPrimitive, uint32_t mask, float time);

// The stochastic opacity of a shaded hit, as the path tracers take it
// (StochasticOpacity.h): for a material with an opacity shader (a cut-out's
// threshold, a standard surface's partial opacity), one get2D of `sampler`
// decides whether the path passes through the surface (true) or stops at it
// (false), and `weight` is what the choice weighs the path by; a surface
// without one stands, weight 1, and draws nothing.
bool PassesThroughSurface(const AurenStageContext &context, uint32_t materialIndex, const ShaderGlobals &sg,
                          SamplerState &sampler, compute::float3 &weight);

// The first surface along `ray` at `time` that the ray does not pass
// through by its opacity (PassesThroughSurface); `ray` comes back as the
// last segment's, from just past the last surface passed, and `weight` is
// multiplied by the choices' weights and the media's transmittance along
// the segments before it. At most kCutOutLimit surfaces are passed.
compute::CommittedHit TraceThroughCutOuts(const AurenStageContext &context, compute::Ray &ray,
                                          uint32_t skipInstance, uint32_t skipPrimitive, uint32_t mask, float time,
                                          SamplerState &sampler, compute::float3 &weight);
inline constexpr uint32_t kCutOutLimit = 16u;

// What the surfaces between origin and origin + distance * direction let
// through at `time`, leaving the surface (instance, primitive).
compute::float3 SurfaceVisibility(const AurenStageContext &context, const compute::float3 &origin,
                                  const compute::float3 &direction, float distance, const compute::uint4 &depthRecord,
                                  uint32_t instance, uint32_t primitive, SamplerState &sampler, float time);

// The subsurface walker's walk at `time` (the walker must exist).
compute::CommittedHit WalkSubsurface(const AurenStageContext &context, SamplerState &sampler,
                                     SubsurfaceProfile &profile, compute::float3 &origin,
                                     compute::float3 &direction, const compute::float3 &throughput,
                                     compute::float3 &weight, compute::float3 &emission, WalkerPathState &path,
                                     float time);

// The transmittance of the media along a shadow segment; 1 without media.
compute::float3 MediaTransmittance(const AurenStageContext &context, const compute::float3 &origin,
                                   const compute::float3 &direction, float distance, SamplerState &sampler);

// Next-event estimation at the point where a walk scattered in a medium,
// for a path that travelled along `direction`: one light sample of the
// light sampler's choice, weighted by the medium's phase function and
// albedo, shadowed by the surfaces and media on its way, and weighted
// against the phase-drawn direction, which counts the lights it meets
// (InScatteredSample).
compute::float3 InScatteredLight(const AurenStageContext &context, const VolumeSample &medium,
                                 const compute::float3 &direction, const compute::uint4 &depthRecord,
                                 SamplerState &sampler, float time);

// The diffuse lobe of a hit: a clamped-cosine fit about the normal.
SphericalGaussian DiffuseLobe(const HitShading &hit) noexcept;
// The specular lobe about the mirror direction of d; r^2 is kept in
// [0.01, 1] (a mirror would make the lobe infinitely sharp), and the
// sharpness is capped at maxLambda.
SphericalGaussian SpecularLobe(const HitShading &hit, const compute::float3 &d, float maxLambda) noexcept;

// The probes' light that the hit reflects back along -d, read through
// kProbeLightingSamples samples of its BSDF, averaged: each sample's weight
// times the probes' radiance along its direction where a surface blocks it
// (a shadow ray tells), nothing where it leaves the scene, whose lights the
// light samples count. The whole of the hit's indirect light, for a hit
// that ReadsProbesBySampling; the probes it reads learn the light along
// blocked directions alone (TrainProbe), so that the gaps a fibre's
// neighbours leave do not dim what they fit.
inline constexpr int kProbeLightingSamples = 4;
compute::float3 SampledProbeLighting(const AurenStageContext &context, const HitShading &hit,
                                     const compute::float3 &d, const compute::CommittedHit &committed,
                                     SamplerState &lcg, SamplerState &pmj, float time);

// Where a shadow ray of the hit towards `direction` starts: off the surface
// on the side it leaves by (and the shadow bias along the normal, off
// meshes).
compute::float3 ShadowRayOrigin(const AurenStageContext &context, const ShaderGlobals &sg,
                                const compute::CommittedHit &committed, const compute::float3 &direction);

} // namespace orvane
