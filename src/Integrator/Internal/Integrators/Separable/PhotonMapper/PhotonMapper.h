#pragma once
// The base of the separable integrator's photon mappers. It owns one pass's
// photons (the store, the kd-tree nodes, the per-photon use counts and the
// device photon counter), the kd-tree builder, and the photon-tracing kernel:
// one thread per photon path, started by SamplePhotonEmission, followed
// through caustic casters (BSDF sampling, at most 16 segments), and stored
// where it reaches a caustic receiver after at least one bounce. A pass's
// photons take the store's first slots in the order of their paths, behind
// a zero-power photon of path 0's start (so that every pass with lights
// stores one), whatever the number of threads (PhotonRuns.h); a photon that
// finds the store full is dropped. The camera pass gathers the stored
// photons through EvaluateRadiance.
//
// The integrator drives a mapper through the virtual operations below:
// Compile once per preparation, then EmitPhotons on even passes and
// BuildTree on odd ones, and PostRender at the end of every pass. A subclass
// changes how photons start (SamplePhotonEmission) and what it learns from
// a pass; the store, samplers, tree builder, tracing shader, the placing of
// its photons and the light grid are protected members it may replace.
//
// Kernels run on the caller's stream in submission order; the photon count
// of a pass, which never exceeds the store, is read back into the host word
// by a copy queued after the emission.

#include "Integrator/IntegratorOptions.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/CausticPhotonPath.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/Photon.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonEmission.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonRuns.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonTreeBuilder.h"
#include "Internal/Records/LightShape.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Records/SurfaceClosure.h"
#include "Scene/Camera.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Math.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace orvane::compute {
class Device;
class Stream;
} // namespace orvane::compute

namespace orvane {

class DeviceResource;
class LightDistributionGrid;
class LightSampler;
class MaterialHandler;
class RayTracer;
class Sampler;
class SamplerState;

// What a mapper's kernels use of the integrator's components; both outlive
// the mapper's compiled kernels (the integrator recompiles the mapper
// whenever it replaces them).
struct PhotonMapperComponents {
    const LightSampler *lightSampler = nullptr;
    const MaterialHandler *materialHandler = nullptr;
    // The media photons cross (null without media).
    const VolumeHandler *volumeHandler = nullptr;
};

class PhotonMapper {
public:
    // The store, nodes, use counts and counter of kPhotonCapacity photons;
    // nothing compiled.
    explicit PhotonMapper(compute::Device &device);
    virtual ~PhotonMapper();
    PhotonMapper(const PhotonMapper &) = delete;
    PhotonMapper &operator=(const PhotonMapper &) = delete;

    // Creates the tree builder, the two samplers and the ray tracer and
    // records the photon-tracing kernel for the resource's lights and
    // caustic casters; replaces what an earlier Compile made and keeps the
    // buffers.
    virtual void Compile(compute::Device &device, const DeviceResource *resource, const IntegratorOptions &options,
                         const PhotonMapperComponents &components, compute::uint2 resolution);
    // Queues the photon pass, the placing of its photons and the read back
    // of their count; pass 0 restarts the emission pass index.
    virtual void EmitPhotons(compute::Stream &stream, uint32_t pass, const KernelCamera &camera);
    // End of a render pass: waits for the stream, so that the photon count
    // of the last emission is on the host.
    virtual void PostRender(compute::Stream &stream);

    // Kernel side, at a caustic receiver: the density estimate of the
    // radiance the photons of the tree (photonCount nodes, clamped to the
    // store) reflect toward the ray of `sg`, with the initial search radius
    // InitialGatherRadius. radius2 receives the final squared radius.
    // With a light grid, used photons are counted and their light's
    // contribution recorded.
    virtual compute::float3 EvaluateRadiance(uint32_t photonRange, const DeviceResource *resource,
                                             uint32_t photonCount, uint32_t frame, uint32_t bsdfId,
                                             const SurfaceClosure &closure, const ShaderGlobals &sg,
                                             float &radius2) const;
    // A mapper whose estimate needs its own normalisation of the image
    // runs it instead of the integrator's (none here); it must leave the
    // images as accumulated sums.
    virtual bool UsesCustomNormalization() const { return false; }
    virtual void ExecuteCustomNormalization(compute::Stream &stream) {}
    // Kernel side, once per camera-pass pixel (index y * width + x) with its
    // camera ray: what a mapper shows of itself in debug AOVs (nothing).
    virtual void Debug(const DeviceResource *resource, uint32_t pixel, const compute::float3 &direction,
                       const compute::float3 &origin) const {}
    // The photons the gather divides by: those one pass emits (the
    // "photonsPerPass" of the last Compile, the store's size before one).
    virtual uint32_t PhotonsPerPass() const { return emissionCount; }
    // A per-pixel image (index y * width + x) to which the camera pass also
    // adds every gathered contribution, weighted as in "beauty", for a mapper
    // that rescales its share of the image itself; none here. Asked when the
    // camera pass is recorded; it must hold a pixel per pixel of the render.
    virtual const compute::Buffer<compute::float4> *GatherImage() const { return nullptr; }

    // Orders the first min(photon count, capacity) nodes into the kd-tree.
    void BuildTree(compute::Stream &stream);
    // One uint: the device counter of the pass being emitted.
    const compute::Buffer<uint32_t> &PhotonCountBuffer() const noexcept { return photonCounter; }
    // The count of the last emission, as read back.
    uint32_t PhotonCount() const noexcept { return photonCount; }
    uint32_t EmitPassIndex() const noexcept { return emitPassIndex; }
    // Whether the frame under way emitted photons (cleared when PostRender
    // takes it).
    bool PhotonsEmitted() const noexcept { return emittedThisFrame; }
    // For tests and subclasses: the pass's photons and nodes.
    const PhotonStore &Photons() const noexcept { return photons; }
    const compute::Buffer<PhotonTreeNode> &TreeNodes() const noexcept { return treeNodes; }
    const compute::Buffer<uint32_t> &PhotonUseCounts() const noexcept { return photonUseCounts; }

protected:
    // Kernel side: the start of the photon path of one thread, drawn from
    // the thread's two generators (emission: positions and directions;
    // selection: the light). The base picks a light uniformly, takes the
    // start its shape gives (LightSampler::EmitLight) and completes it by
    // the base strategy (PhotonEmission.h); power holds the light's emission
    // times its caustic multiplier, pdf the whole density (0: no photon).
    virtual PhotonSample SamplePhotonEmission(uint32_t pass, const DeviceResource *resource,
                                              const LightSampler *lightSampler, SamplerState &emission,
                                              SamplerState &selection) const;

    // For a mapper that learns light selection from the gather: a one-cell
    // grid over lightCount lights (none without lights).
    void CreateLightGrid(compute::Device &device);
    // Kernel side, with a grid: the light of a photon of `pass`, drawn from
    // the grid's epoch pass / 2 (index clamped to the lights); lightPdf
    // receives its probability.
    uint32_t SampleGridLight(uint32_t pass, SamplerState &selection, float &lightPdf) const;
    // Kernel side: completes a photon of `light` (shape record c) that a
    // strategy drew from the start `emitter`, s holding the shape's and the
    // direction's power factors and density: the light's selection
    // probability, index, link mask and, for a photon with a density, its
    // emission at the start's uv times the start's multiplier.
    void FinishLightPhoton(PhotonSample &s, uint32_t light, float lightPdf, const LightShapeClosure &c,
                           const LightEmitter &emitter, const DeviceResource *resource,
                           const LightSampler *lightSampler) const;
    // Whether the frame that ends in PostRender emitted photons (rather
    // than gathered them); clears the mark.
    bool TakeEmissionFrame() noexcept {
        const bool emitted = emittedThisFrame;
        emittedThisFrame = false;
        return emitted;
    }
    // After a gathering pass that followed an odd number of emissions:
    // rebuilds the grid for the next two emissions (nothing without one).
    void RebuildLightGrid(compute::Stream &stream);
    // Queues the read back of the gather counter into `value` and its reset
    // (the shared kernels are initialised on the mapper's device).
    void CollectGatherCounter(compute::Stream &stream, uint32_t &value);

    // Kernel side: what the tracing kernel does for path `tid`: true when it
    // leaves a photon, written at `slot` of the store (one with a NaN or
    // negative power is not left); path 0 also sets the pass's zero-power
    // photon.
    bool TracePhoton(uint32_t tid, uint32_t pass, const DeviceResource *resource, uint32_t slot) const;

    // Declaration order is the reverse of the release order.
    compute::Buffer<uint32_t> photonUseCounts;
    compute::Buffer<PhotonTreeNode> treeNodes;
    PhotonStore photons;
    compute::Buffer<uint32_t> photonCounter;
    // Where the tracing kernel's photons go (made by Compile for its
    // dispatch); a subclass with its own tracing kernel replaces it.
    std::unique_ptr<PhotonRuns> runs;
    // Null here; a subclass that learns light selection creates one, and the
    // gather then records into it.
    std::unique_ptr<LightDistributionGrid> lightGrid;
    // Empty here; a subclass that creates it (one element) gets the number
    // of photon contributions the gather used added to element 0.
    compute::Buffer<uint32_t> gatherCounter;
    std::shared_ptr<compute::Shader<1, uint32_t, KernelCamera>> photonShader;
    std::unique_ptr<Sampler> emissionSampler;
    std::unique_ptr<Sampler> selectionSampler;
    std::unique_ptr<PhotonKdTreeBuilder> treeBuilder;
    std::unique_ptr<RayTracer> rayTracer;
    uint32_t photonCount = 0;
    // The photon paths an emission pass traces.
    uint32_t emissionCount = kPhotonCapacity;
    uint32_t lightCount = 0;
    uint32_t emitPassIndex = 0;
    // Set by EmitPhotons, cleared by TakeEmissionFrame and Compile.
    bool emittedThisFrame = false;

    // Host facts of the last Compile, read by the kernels.
    PhotonMapperComponents components;
    const DeviceResource *compiledResource = nullptr;
    // Per material index: the material belongs to a caustic caster.
    std::vector<bool> casterMaterial;
    SceneDisk sceneDisk;
    // What the tracing kernel's paths read (the caster set above).
    CausticPathScene pathScene;
};

// The scene disk of the resource's bounding box (radius 1 for an empty box).
SceneDisk SceneDiskOf(const DeviceResource *resource);

// The gather's starting search radius: 1 / max(1, photonRange) of half the
// largest extent of the scene's bounds (of 1 without bounds), so that a
// scene gathers alike in any unit of length.
float InitialGatherRadius(uint32_t photonRange, const DeviceResource *resource) noexcept;

} // namespace orvane
