#pragma once
// The Markov-chain photon mapper: the shared chain machinery
// (MarkovChainPhotonMapper.h) with few chains that each take several steps
// per emission pass (by default 32,768 chains, 32 steps: a full photon
// map), a small step whose size adapts per chain, and a gather that counts
// coincident photons (MCMCPhotonGather.h).
//
// The small step moves every coordinate by +-b^(1/s + 1) (a, b uniform,
// the sign from a) and wraps it into [0, 1): a small size s gives tiny
// moves, s = 1 moves of b^2. After every small step of pass n - 1 the size
// follows the chain's acceptance towards 0.234: s += (accepted / n -
// 0.234) / n, never below 1e-5. The chains restart with s = 1 and no
// accepted step.
//
// The fraction that rescales the chains' photons is accepted / taken
// large steps (1 before any was taken: the first emission pass takes them
// from its second step on).

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/MarkovChainPhotonMapper.h"

#include <memory>

namespace orvane {

class MCMCPhotonMapper : public MarkovChainPhotonMapper {
public:
    struct Sizes {
        uint32_t chains = 32768;
        uint32_t bootstrapDispatches = 8192;
        uint32_t candidateCapacity = 1u << 22;
        uint32_t tracingDispatches = 32;
    };
    static constexpr float kTargetAcceptance = 0.234f;
    static constexpr float kMinimumMutationSize = 1e-5f;

    // The default sizes.
    explicit MCMCPhotonMapper(compute::Device &device);
    // Null, with an error logged, for sizes it refuses: no chains, no
    // bootstrap or tracing dispatch or candidate slot, or a photon map
    // (chains x tracing dispatches) larger than the tree holds.
    static std::unique_ptr<MCMCPhotonMapper> Create(compute::Device &device, const Sizes &sizes);
    ~MCMCPhotonMapper() override;

    // accepted / taken, 1 when none was taken.
    static float AcceptedFraction(uint32_t taken, uint32_t accepted) noexcept;
    // The small step's offset from two uniform numbers at size s.
    static float SmallStepDelta(float a, float b, float s) noexcept;
    // The size after the small step of pass `pass` with `accepted` small
    // steps accepted so far.
    static float AdaptedMutationSize(float s, uint32_t accepted, uint32_t pass) noexcept;

    // For tests.
    const Sizes &SizesOf() const noexcept { return sizes; }
    const compute::Buffer<float> &MutationSizes() const noexcept { return mutationSizes; }
    const compute::Buffer<uint32_t> &MutationCounts() const noexcept { return mutationCounts; }

protected:
    MCMCPhotonMapper(compute::Device &device, const Sizes &sizes);

    void ProposeSmallStep(uint32_t t, uint32_t pass, SamplerState &fresh, float *chain) const override;
    void AfterSmallStep(uint32_t t, uint32_t pass, bool accepted) const override;
    void ResetChain(uint32_t t) const override;
    float Fraction(uint32_t taken, uint32_t accepted, uint32_t, uint64_t) const noexcept override {
        return AcceptedFraction(taken, accepted);
    }

private:
    Sizes sizes;
    compute::Buffer<uint32_t> mutationCounts;
    compute::Buffer<float> mutationSizes;
};

} // namespace orvane
