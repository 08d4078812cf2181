#pragma once
// The Markov-chain sampler (type 3): a Sampler that generates nothing. Its
// states read the primary-sample buffer of a Markov-chain photon mapper,
// chain pixel.x of MLTGenerator::kChainFloats floats, from dimension 0, so
// that every device function that draws through a SamplerState (light
// selection, emission, material and BSDF sampling) follows the stored
// chain unchanged. Made by the mapper over its own buffer (the factory
// cannot: it has no buffer); the buffer must outlive the sampler's kernels.

#include "Integrator/Internal/Sampler/Sampler.h"

#include <orvane/compute/Buffer.h>

namespace orvane {

class MLTSampler final : public Sampler {
public:
    explicit MLTSampler(const compute::Buffer<float> &primarySamples) noexcept : samples{primarySamples} {}

    SAMPLER_TYPE Type() const noexcept override { return SAMPLER_TYPE_MLT; }
    // No slots: a chain's state lives in the buffer.
    uint32_t SlotCount() const noexcept override { return 0u; }
    // Chain pixel.x from its first dimension; pixel.y, the index and n are
    // not read (kernels pass their dispatch index as pixel.x, so a thread's
    // chain is its own). A second init restarts the chain.
    SamplerState init(compute::uint2 pixel, uint32_t index, uint32_t n) const noexcept override;
    // Chain `slot` from its first dimension, as init.
    SamplerState restore(uint32_t slot) const noexcept override;

    MLTGenerator Start(uint32_t chain) const noexcept {
        return MLTGenerator{samples.data() + size_t{chain} * MLTGenerator::kChainFloats, 0u};
    }

private:
    const compute::Buffer<float> &samples;
};

} // namespace orvane
