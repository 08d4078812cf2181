#pragma once
// A photon mapper that spends its photons on caustics the camera sees. It
// keeps one Markov chain in primary sample space per thread of its tracing
// kernel; a chain's 64 numbers decide one caustic photon path
// (CausticPhotonPath.h: light, caster bounces, receiver, a vertex in the
// image). The target is two-valued: a path is acceptable when it counts
// and its photon's luminance exceeds 0.01, so the chains spread uniformly
// over the acceptable part of primary sample space.
//
// Frame 0 bootstraps: `bootstrapDispatches` dispatches of independent paths
// from fresh PCG32 numbers remember (8 bytes each) those that are
// acceptable, and every chain starts from one of them chosen uniformly
// (from fresh numbers when there is none). Every emission pass then steps
// every chain (a large step; when it fails, a small step around the
// previous state; when that fails too, the chain stays) and deposits the
// chain's photon. Counter 1 counts large steps, counter 2 accepted ones:
// their ratio estimates the acceptable fraction of primary sample space,
// the factor by which the chains' photons are rescaled (until 64 large
// steps were taken, the bootstrap's own fraction stands in).
//
// That rescaling keeps every image an accumulated sum: the camera pass adds
// each gathered contribution to the mapper's per-pixel image P too, and the
// normalisation after every pass moves the beauty by (f - 1) P minus what
// the previous pass moved it by (A), so that the beauty always holds
// f P for the photon part, f the current ratio. A registered "caustics"
// receives (f P, the pixel's weight). P and A start at zero with the
// chains.
//
// Every size derives from a Sizes record (tests use small ones): the chain
// count is the photon map's capacity, the tracing dispatch and the number
// the gather divides by; a chain deposits at most one photon per pass, so
// the map cannot overrun. Without lights the bootstrap and tracing kernels
// are empty: no candidate is found and nothing is deposited.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonMapper.h"
#include "Integrator/Internal/Sampler/MLTGenerator.h"
#include "Internal/Utility/AOVAccessor.h"

#include <memory>

namespace orvane {

class GuidedMCMCPhotonMapper : public PhotonMapper {
public:
    struct Sizes {
        uint32_t chains = 1u << 20;
        uint32_t bootstrapDispatches = 64;
        uint32_t candidateCapacity = 1u << 22;
    };
    static constexpr uint32_t kDimensions = MLTGenerator::kDimensions;
    static constexpr uint32_t kChainFloats = MLTGenerator::kChainFloats;
    // A path's photon must be brighter than this to be acceptable.
    static constexpr float kAcceptLuminance = 0.01f;
    static constexpr float kSmallStepSigma = 0.001f;

    // Null, with an error logged, for sizes it refuses: no chains, no
    // bootstrap dispatch or candidate slot, or more chains than the photon
    // tree holds.
    static std::unique_ptr<GuidedMCMCPhotonMapper> Create(compute::Device &device, const Sizes &sizes);
    static std::unique_ptr<GuidedMCMCPhotonMapper> Create(compute::Device &device) { return Create(device, Sizes{}); }
    ~GuidedMCMCPhotonMapper() override;

    void Compile(compute::Device &device, const DeviceResource *resource, const IntegratorOptions &options,
                 const PhotonMapperComponents &components, compute::uint2 resolution) override;
    // Frame 0 bootstraps the chains (and waits for it) first.
    void EmitPhotons(compute::Stream &stream, uint32_t pass, const KernelCamera &camera) override;
    bool UsesCustomNormalization() const override { return true; }
    void ExecuteCustomNormalization(compute::Stream &stream) override;
    uint32_t PhotonsPerPass() const override { return sizes.chains; }
    const compute::Buffer<compute::float4> *GatherImage() const override { return &photonImage; }

    // The acceptable fraction f as the normalisation uses it: of the large
    // steps, (accepted / 64) / (taken / 64); while fewer than 64 were taken
    // (the first gather after a bootstrap), the bootstrap's own fraction of
    // acceptable fresh paths, which estimates the same number; 1 without
    // either.
    static float AcceptedFraction(uint32_t taken, uint32_t accepted, uint32_t bootstrapFound = 0u,
                                  uint64_t bootstrapPaths = 0u) noexcept;
    // A chain dimension moved by delta and wrapped into [0, 1).
    static float WrapDimension(float v) noexcept;
    // The small step's Gaussian offset from two uniform numbers.
    static float SmallStepOffset(float a, float b) noexcept;

    // For tests.
    const Sizes &SizesOf() const noexcept { return sizes; }
    const compute::Buffer<float> &PrimarySamples() const noexcept { return primarySamples; }
    // 0 acceptable bootstrap paths, 1 large steps, 2 accepted large steps.
    const compute::Buffer<uint32_t> &Counters() const noexcept { return counters; }
    const compute::Buffer<compute::uint2> &Candidates() const noexcept { return candidates; }
    // Chain t's current photon.
    Photon ChainPhoton(uint32_t t) const noexcept { return photons.Read(sizes.chains + t); }
    // The candidate count of the last bootstrap.
    uint32_t CandidateCount() const noexcept { return candidateCount; }

protected:
    GuidedMCMCPhotonMapper(compute::Device &device, const Sizes &sizes);

private:
    // Kernel side: one chain's step of pass `pass`.
    void StepChain(uint32_t t, uint32_t pass, const KernelCamera &camera) const;
    void BootstrapPath(uint32_t t, uint32_t iteration, const KernelCamera &camera) const;
    void SeedChain(uint32_t t) const;
    // Kernel side: the photon of s into the photon map (not past the chains'
    // share of the store), unless its power is NaN or negative.
    void DepositPhoton(const PhotonSample &s) const;
    bool Acceptable(const CausticPathOutcome &o, const PhotonSample &s) const noexcept;
    void Bootstrap(compute::Stream &stream, const KernelCamera &camera);

    Sizes sizes;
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
            : aovs{resource}, beauty{aovs.Find("beauty")}, caustics{aovs.Find("caustics")} {}
    };
    std::shared_ptr<const ImageSlots> imageSlots;
};

} // namespace orvane
