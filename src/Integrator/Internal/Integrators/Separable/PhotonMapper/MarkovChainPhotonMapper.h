#pragma once
// The machinery both Markov-chain photon mappers share. Each keeps one
// chain in primary sample space per thread of its tracing kernel; a chain's
// 64 numbers decide one caustic photon path (CausticPhotonPath.h: light,
// caster bounces, receiver, a vertex in the image). The target is
// two-valued: a path is acceptable when it counts and its photon's
// luminance exceeds 0.01, so the chains spread uniformly over the
// acceptable part of primary sample space.
//
// Frame 0 bootstraps: `bootstrapDispatches` dispatches of independent paths
// from fresh PCG32 numbers remember (8 bytes each) those that are
// acceptable, the first `candidateCapacity` of them in (iteration, thread)
// order, and every chain starts from one of them chosen uniformly (from
// fresh numbers when there is none). Every tracing dispatch then
// steps every chain (a large step; when it fails, the mapper's small step
// around the previous state; when that fails too, the chain stays) and
// deposits the chain's photon. Counter 1 counts large steps, counter 2
// accepted ones: the mapper's fraction of them estimates the acceptable
// part of primary sample space, the factor by which the chains' photons
// are rescaled.
//
// That rescaling keeps every image an accumulated sum: the camera pass adds
// each gathered contribution to the per-pixel image P too, and the
// normalisation after every pass moves the beauty by (f - 1) P minus what
// the previous pass moved it by (A), so that the beauty always holds
// f P for the photon part, f the current fraction. A registered "caustics"
// receives (f P, the pixel's weight). P and A start at zero with the
// chains.
//
// Every size derives from a ChainSizes record: the photon map holds
// chains x tracing dispatches photons (a slot per chain and dispatch, so it
// cannot overrun), followed by every chain's current photon; the gather
// divides by that capacity and counts coincident photons one by one. After
// an emission pass the deposited photons move to the front in (dispatch,
// chain) order (PhotonRuns.h), so that the tree, and with it the picture,
// is the same however the threads ran. Without lights the bootstrap and
// tracing kernels are empty: no candidate is found and nothing is
// deposited.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonMapper.h"
#include "Integrator/Internal/Sampler/MLTGenerator.h"
#include "Internal/AOVNames.h"
#include "Internal/Utility/AOVAccessor.h"

#include <memory>
#include <string_view>

namespace orvane {

class MarkovChainPhotonMapper : public PhotonMapper {
public:
    struct ChainSizes {
        uint32_t chains = 0;
        uint32_t bootstrapDispatches = 0;
        uint32_t candidateCapacity = 0;
        // Tracing dispatches (chain steps) per emission pass.
        uint32_t tracingDispatches = 1;
    };
    static constexpr uint32_t kDimensions = MLTGenerator::kDimensions;
    static constexpr uint32_t kChainFloats = MLTGenerator::kChainFloats;
    // A path's photon must be brighter than this to be acceptable.
    static constexpr float kAcceptLuminance = 0.01f;

    // Whether a mapper can be built with these sizes; logs an error naming
    // `mapper` when not: no chains, bootstrap dispatch, candidate slot or
    // tracing dispatch, or a photon map larger than the tree holds.
    static bool SizesAcceptable(const ChainSizes &sizes, std::string_view mapper);
    // A chain dimension moved by an offset and wrapped into [0, 1).
    static float WrapDimension(float v) noexcept;

    ~MarkovChainPhotonMapper() override;

    void Compile(compute::Device &device, const DeviceResource *resource, const IntegratorOptions &options,
                 const PhotonMapperComponents &components, compute::uint2 resolution) override;
    // Frame 0 bootstraps the chains (and waits for it) first; then every
    // chain takes `tracingDispatches` steps.
    void EmitPhotons(compute::Stream &stream, uint32_t pass, const KernelCamera &camera) override;
    bool UsesCustomNormalization() const override { return true; }
    void ExecuteCustomNormalization(compute::Stream &stream) override;
    uint32_t PhotonsPerPass() const override { return MapCapacity(); }
    const compute::Buffer<compute::float4> *GatherImage() const override { return &photonImage; }
    // Chains seeded from one candidate, and chains that keep rejecting,
    // deposit photons at one point: the gather counts each of them
    // (MCMCPhotonGather.h).
    compute::float3 EvaluateRadiance(uint32_t photonRange, const DeviceResource *resource, uint32_t photonCount,
                                     uint32_t frame, uint32_t bsdfId, const SurfaceClosure &closure,
                                     const ShaderGlobals &sg, float &radius2) const override;

    // For tests.
    const ChainSizes &ChainSizesOf() const noexcept { return chainSizes; }
    const compute::Buffer<float> &PrimarySamples() const noexcept { return primarySamples; }
    // 0 acceptable bootstrap paths, 1 large steps, 2 accepted large steps.
    const compute::Buffer<uint32_t> &Counters() const noexcept { return counters; }
    // The bootstrap's candidates (emission pixel, iteration): the first
    // min(counter 0, candidateCapacity) are the chains' choice.
    const compute::Buffer<compute::uint2> &Candidates() const noexcept { return candidates; }
    // Chain t's current photon.
    Photon ChainPhoton(uint32_t t) const noexcept { return photons.Read(MapCapacity() + t); }
    // The candidate count of the last bootstrap.
    uint32_t CandidateCount() const noexcept { return candidateCount; }

protected:
    MarkovChainPhotonMapper(compute::Device &device, const ChainSizes &sizes);

    // The photons of one emission pass (the tree's part of the store).
    uint32_t MapCapacity() const noexcept { return chainSizes.chains * chainSizes.tracingDispatches; }

    // Kernel side, the mapper's own rules:
    // the small step: chain[d] from the backup chain[kDimensions + d], with
    // numbers from `fresh` (what the large step left of it);
    virtual void ProposeSmallStep(uint32_t t, uint32_t pass, SamplerState &fresh, float *chain) const = 0;
    // after every small step (pass > 0), whether it was accepted;
    virtual void AfterSmallStep(uint32_t t, uint32_t pass, bool accepted) const {}
    // when the chains restart (before the bootstrap);
    virtual void ResetChain(uint32_t t) const {}
    // the factor of the chains' photons from the counters (large steps
    // taken, accepted) and the last bootstrap (acceptable paths found,
    // paths traced).
    virtual float Fraction(uint32_t taken, uint32_t accepted, uint32_t bootstrapFound,
                           uint64_t bootstrapPaths) const noexcept = 0;

private:
    // Kernel side: one chain's step of pass `pass`; true when it deposits a
    // photon, at map slot `slot`.
    bool StepChain(uint32_t t, uint32_t pass, const KernelCamera &camera, uint32_t slot) const;
    void BootstrapPath(uint32_t t, uint32_t iteration, const KernelCamera &camera) const;
    void SeedChain(uint32_t t) const;
    // Kernel side: the photon of s into map slot `slot`, unless its power
    // is NaN or negative (then false).
    bool DepositPhoton(uint32_t slot, const PhotonSample &s) const;
    // The chain's current photon becomes s's (and is deposited).
    bool AcceptPhoton(uint32_t t, uint32_t slot, const PhotonSample &s) const;
    // Host side, after the bootstrap: the stored candidates in (iteration,
    // thread) order.
    void OrderCandidates() const;
    bool Acceptable(const CausticPathOutcome &o, const PhotonSample &s) const noexcept;
    void Bootstrap(compute::Stream &stream, const KernelCamera &camera);

    ChainSizes chainSizes;
    compute::uint2 resolution{0u};
    compute::Buffer<float> primarySamples;
    compute::Buffer<uint32_t> counters;
    compute::Buffer<compute::uint2> candidates;
    // Per chain: the bootstrap thread and iteration of its candidate.
    compute::Buffer<compute::uint2> chainOrigins;
    compute::Buffer<compute::float4> photonImage;
    compute::Buffer<compute::float4> photonCorrection;
    uint32_t candidateCount = 0;
    bool lights = false;
    std::unique_ptr<Sampler> chainSampler;
    std::shared_ptr<compute::Shader<1, uint32_t, KernelCamera>> bootstrapShader;
    std::shared_ptr<compute::Shader<1>> seedChainsShader;
    std::shared_ptr<compute::Shader<1>> normalizeShader;
    std::shared_ptr<compute::Shader<1>> clearImageShader;
    struct ImageSlots {
        AOVAccessor aovs;
        AOVAccessor::Slot beauty, caustics;
        explicit ImageSlots(const DeviceResource *resource)
            : aovs{resource}, beauty{aovs.Find("beauty")}, caustics{aovs.Find(kCausticsAOV)} {}
    };
    std::shared_ptr<const ImageSlots> imageSlots;
};

} // namespace orvane
