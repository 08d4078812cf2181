/*
 * Emits caustic photons from the lights, stores them, builds a kd-tree over them and estimates
 * radiance from the nearest ones at a shading point. Compile sets up the scene state and the
 * kernel; each pass then runs EmitPhotons and BuildTree before EvaluateRadiance can read the tree
 * and the store. Where a light grid exists, the gather also records which lights contributed, and
 * RebuildLightGrid turns these records into the distribution that SampleGridLight draws from.
 */
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonMapper.h"

#include "Integrator/Internal/BSDF/BSDF.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/CausticPhotonPath.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonGather.h"
#include "Integrator/Internal/Kernels/Hit/ShadingRecord.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"
#include "Integrator/Internal/RayTracer/RayTracer.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/GeometryRecords.h"
#include "Internal/Utility/Distributions/LightDistributionGrid.h"
#include "Internal/Utility/KernelConversion.h"
#include "Internal/Utility/ShadingMath.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <cmath>

namespace orvane {

using namespace compute;

namespace {

// 2^20 photons in a 1024 x 1024 square of generator "pixels".
constexpr uint32_t kGeneratorRow = 1024u;

} // namespace

// A box from (0,0,0) to (2,2,1) has diagonal 3, giving centre (1, 1, 0.5) and radius 1.5. An empty
// or unbounded box falls back to radius 1, which keeps the disk's inverse area finite.
SceneDisk SceneDiskOf(const DeviceResource *resource) {
    SceneDisk disk;
    if (resource == nullptr) return disk;
    disk.centre = (resource->geometry.sceneLower + resource->geometry.sceneUpper) * 0.5f;
    const float r = 0.5f * length(resource->geometry.sceneUpper - resource->geometry.sceneLower);
    disk.radius = r > 0.0f && std::isfinite(r) ? r : 1.0f;
    return disk;
}

// Half the longest box side over photonRange: sides 4, 2, 1 and a range of 100 give 2 / 100 =
// 0.02. A range of 0 counts as 1, and a degenerate box as half-size 1.
float InitialGatherRadius(uint32_t photonRange, const DeviceResource *resource) noexcept {
    float scale = 1.0f;
    if (resource != nullptr) {
        const float3 extent = resource->geometry.sceneUpper - resource->geometry.sceneLower;
        const float half = 0.5f * std::max(extent.x, std::max(extent.y, extent.z));
        if (half > 0.0f && std::isfinite(half)) scale = half;
    }
    return scale / static_cast<float>(std::max(1u, photonRange));
}

PhotonMapper::PhotonMapper(Device &device)
    : photonUseCounts{device.create_buffer<uint32_t>(kPhotonCapacity)},
      treeNodes{device.create_buffer<PhotonTreeNode>(kPhotonCapacity)}, photons{kPhotonCapacity},
      photonCounter{device.create_buffer<uint32_t>(1)} {
    photonCounter.write(0, 0u);
}

PhotonMapper::~PhotonMapper() = default;

void PhotonMapper::Compile(Device &device, const DeviceResource *resource, const IntegratorOptions &options,
                           const PhotonMapperComponents &parts, uint2 resolution) {
    // The old kernel reaches runs, the samplers and the path scene through this, so it goes before
    // they are replaced.
    photonShader.reset();
    // Zero or negative requests become one photon, and the upper bound keeps a pass within the
    // tree's nodes.
    emissionCount = static_cast<uint32_t>(
        std::clamp<int64_t>(options.photonsPerPass, 1, static_cast<int64_t>(treeNodes.size())));
    treeBuilder = std::make_unique<PhotonKdTreeBuilder>();
    treeBuilder->CompileShaders(device);
    emittedThisFrame = false;
    Stream stream = device.create_stream();
    emissionSampler = Sampler::GetSampler(SAMPLER_TYPE_LCG, 0u, &device, &stream);
    selectionSampler = Sampler::GetSampler(SAMPLER_TYPE_LCG, 0u, &device, &stream);
    rayTracer = RayTracer::CreateTracer(&device, RAY_TRACER_LINEAR);
    components = parts;
    compiledResource = resource;
    sceneDisk = SceneDiskOf(resource);

    // The path scene below keeps this member's address and the raw tracer pointer, so tracer,
    // scene disk and caster materials must all be set before it.
    casterMaterial = CasterMaterialsOf(resource);
    pathScene = CausticPathScene{resource,          parts.lightSampler, parts.materialHandler, rayTracer.get(),
                                 &casterMaterial,   sceneDisk,
                                 parts.lightSampler != nullptr ? parts.lightSampler->LightCount() : 0u, resolution,
                                 parts.volumeHandler};

    // Without lights there is nothing to emit: the kernel stays empty.
    const bool lights = resource != nullptr && !resource->lighting.lights.empty() && parts.lightSampler != nullptr &&
                        parts.lightSampler->LightCount() > 0u;
    runs = std::make_unique<PhotonRuns>(device, photons, treeNodes, photonUseCounts, photonCounter, emissionCount, 1u);
    photonShader = std::make_shared<Shader<1, uint32_t, KernelCamera>>(device.compile_block<1>(
        [this, lights, resource](BlockContext &block, uint32_t pass, KernelCamera) {
            if (!lights) return;
            runs->StageBlock(block, 0u,
                             [&](uint32_t slot) { return TracePhoton(dispatch_x(), pass, resource, slot); });
        },
        PhotonRuns::kBlockSize));
}

PhotonSample PhotonMapper::SamplePhotonEmission(uint32_t, const DeviceResource *resource,
                                                const LightSampler *sampler, SamplerState &emission,
                                                SamplerState &selection) const {
    const float2 uPos = emission.get2D();
    const float2 uDir = emission.get2D();
    const uint32_t n = sampler->LightCount();
    // Lights are drawn uniformly here. The count must be above zero, which the kernel's lights
    // test ensures.
    const float selectionPdf = 1.0f / static_cast<float>(n);
    const float uSel = selection.get1D();
    // With 3 lights, a sample of 0.5 gives 1.5 and so light 1. The min keeps a sample of 1 from
    // indexing past the last light.
    const uint32_t light = std::min(float_to_uint(uSel * static_cast<float>(n)), n - 1u);
    LightShapeClosure closure{};
    sampler->FillLightShape(light, resource, closure);
    const LightEmitter emitter = sampler->EmitLight(light, uPos);
    PhotonSample s = SampleLightShapeEmission(emitter, uDir, sceneDisk);
    FinishLightPhoton(s, light, selectionPdf, closure, emitter, resource, sampler);
    return s;
}

namespace {

Photon PhotonOf(const PhotonSample &s) noexcept {
    return Photon{s.power, s.direction, s.position, s.firstHit.xyz(), s.firstHit.w, s.lightIndex};
}

} // namespace

// Returns true only when the photon was written to slot. The path is traced in place on sample, so
// the final conversion to a Photon must come after the trace.
bool PhotonMapper::TracePhoton(uint32_t tid, uint32_t pass, const DeviceResource *resource, uint32_t slot) const {
    // Thread 2500 maps to pixel (452, 2), so each path of a pass has its own sampler seed.
    const uint2 pixel{tid % kGeneratorRow, tid / kGeneratorRow};
    SamplerState selection = selectionSampler->init(pixel, pass, 0u);
    // Both samplers are created alike and start on the same pixel; the shifted pass keeps them
    // from drawing the same numbers.
    SamplerState emission = emissionSampler->init(pixel, pass + 95u, 0u);
    PhotonSample sample = SamplePhotonEmission(pass, resource, components.lightSampler, emission, selection);
    // Every non-empty pass stores at least this one (of zero power), so that
    // a pass can be told from one that has not landed yet.
    if (tid == 0u) {
        PhotonSample dummy = sample;
        dummy.power = float3{0.0f};
        // Light 0 exists whenever this runs, so lookups by the photon's light index stay in range.
        dummy.lightIndex = 0u;
        runs->SetLeadingPhoton(PhotonOf(dummy));
    }
    if (!FollowCausticPhotonPath(pathScene, pass, nullptr, emission, selection, sample).receiver) return false;
    if (!StorablePower(sample.power)) return false;
    photons.Write(slot, PhotonOf(sample));
    return true;
}

void PhotonMapper::EmitPhotons(Stream &stream, uint32_t pass, const KernelCamera &camera) {
    emittedThisFrame = true;
    // Emission keeps its own counter, restarted at pass 0, and seeds the kernel with that rather
    // than with the caller's pass.
    if (pass == 0u) emitPassIndex = 0u;
    if (photonShader) stream << (*photonShader)(emitPassIndex, camera).dispatch(emissionCount);
    if (runs) runs->Compact(stream);
    // Must follow the compaction. photonCount changes only when the stream executes this copy, so
    // host code reading it earlier sees the previous value.
    stream << photonCounter.copy_to(&photonCount);
    emitPassIndex += 1u;
}

void PhotonMapper::BuildTree(Stream &stream) {
    if (!treeBuilder) return;
    treeBuilder->GPUBuildTreeInPlace(stream, treeNodes, photonCount);
}

void PhotonMapper::PostRender(Stream &stream) { stream.synchronize(); }

// Without lights the grid stays null, which also turns off the recording in EvaluateRadiance.
// Sampling and recording both use position zero, so one light distribution serves the whole scene.
void PhotonMapper::CreateLightGrid(Device &device) {
    lightGrid.reset();
    if (lightCount > 0u) lightGrid = std::make_unique<LightDistributionGrid>(&device, lightCount, 1u, 1u, float3{1.0f});
}

// Needs an existing grid and at least one light, as lightCount - 1 would wrap at zero. Halving the
// pass lets two consecutive passes share a distribution: 4 and 5 both use 2.
uint32_t PhotonMapper::SampleGridLight(uint32_t pass, SamplerState &selection, float &lightPdf) const {
    return std::min(lightGrid->Sample(pass / 2u, float3{0.0f}, selection, lightPdf), lightCount - 1u);
}

void PhotonMapper::FinishLightPhoton(PhotonSample &s, uint32_t light, float lightPdf, const LightShapeClosure &c,
                                     const LightEmitter &emitter, const DeviceResource *resource,
                                     const LightSampler *lightSampler) const {
    // Completes the density with the selection probability: 0.5 from the shape and 0.25 for the
    // light give 0.125. A density of 0 stays 0 and still means no photon.
    s.pdf *= lightPdf;
    s.lightIndex = light;
    s.lightMask = c.linkMask;
    // The emission is looked up only for usable samples, with the direction negated to point back
    // at the light. The power is not divided by the density here.
    if (s.pdf > 0.0f)
        s.power = s.power * lightSampler->EvaluateLightEmission(resource, light, emitter.uv, -s.direction) *
                  emitter.multiplier;
}

void PhotonMapper::RebuildLightGrid(Stream &stream) {
    // EmitPhotons has already advanced the index when this follows it, so it builds after passes
    // 0, 2 and 4, with arguments 0, 1 and 2.
    if ((emitPassIndex & 1u) != 0u && lightGrid) stream << lightGrid->Build(emitPassIndex >> 1u).commit();
}

void PhotonMapper::CollectGatherCounter(Stream &stream, uint32_t &value) {
    if (!gatherCounter) return;
    // The copy has to precede the clear, or the caller would read zero. value is written when the
    // stream runs, so it must live until then.
    stream << gatherCounter.copy_to(&value) << SharedKernels::Manager()->ZeroOut(gatherCounter);
}

float3 PhotonMapper::EvaluateRadiance(uint32_t photonRange, const DeviceResource *resource, uint32_t count,
                                      uint32_t frame, uint32_t bsdfId, const SurfaceClosure &closure,
                                      const ShaderGlobals &sg, float &radius2) const {
    const float r = InitialGatherRadius(photonRange, resource);
    const uint32_t n = std::min({count, photons.Capacity(), static_cast<uint32_t>(treeNodes.size())});
    // Stored photons were moved off the surface along the geometric normal, so the query point is
    // shifted too before distances are measured.
    const float3 p = kernel_math::offset_ray(sg.position, sg.geometricNormal);
    const PhotonCandidates found = FindNearestPhotons(treeNodes.view(), n, p, r * r);
    // Set before the early return, so the caller receives the search radius even when nothing is
    // found.
    radius2 = found.radius2;
    // Four photons at the point itself (where floats are coarse, far from
    // the origin) leave the estimate no area: it adds nothing rather than a
    // NaN.
    if (found.count == 0u || !(found.radius2 > 0.0f)) return float3{0.0f};
    const bsdf::BSDF *bsdf =
        resource != nullptr && resource->shading.bsdfs ? (*resource->shading.bsdfs)[bsdfId] : nullptr;
    // Points with any of the low eight bits set still receive photon light, but train neither the
    // light grid nor the use counts.
    const bool rough = (sg.depthRecord.x & 255u) != 0u;
    float3 sum{0.0f};
    for (uint32_t i = 0; i < found.count; ++i) {
        const uint32_t index = found.index[i];
        const float3 dir = photons.Dir(index);
        const float3 f = GatherBSDFValue(EvaluatePhotonBSDF(bsdf, closure, dir, sg));
        // At a quarter of the squared radius the weight is 3 x 0.75^2 = 1.6875. When four photons
        // are found the farthest defines the radius, so its own weight is 0.
        const float w = GatherKernelWeight(found.dist2[i], found.radius2);
        const float c = GatherCosineFactor(closure.normal, dir);
        const float3 contribution = photons.Radiance(index) * f * c * w;
        sum = sum + contribution;
        if (gatherCounter) gatherCounter.atomic(0).fetch_add(1u);
        if (lightGrid && !rough) {
            const float l = kernel_math::luminance(contribution);
            // The threshold applies to luminance times the pass size: with a million photons per
            // pass, values above 1e-8 are recorded.
            if (l * static_cast<float>(PhotonsPerPass()) > 0.01f) {
                lightGrid->Record(frame / 2u, float3{0.0f}, photons.LightIdx(index), l);
                // Atomic because gathers on several threads can use the same photon.
                photonUseCounts.atomic(index).fetch_add(1u);
            }
        }
    }
    // The kernel weight integrates to pi r^2 over the disc, so this division normalises it. It
    // divides by the photons of a pass, not by the number found.
    return sum / (static_cast<float>(PhotonsPerPass()) * found.radius2 * 3.14159274f);
}

} // namespace orvane
