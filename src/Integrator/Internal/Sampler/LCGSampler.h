#pragma once
// The LCG sampler (type 0): a 32-bit linear congruential generator per
// thread, seeded by a TEA hash of the pixel and sample index keyed by the
// stream, init's third argument: two streams of one pixel and sample draw
// sequences of their own (LCGGenerator::Seed). Owns one uint state slot per
// count, none for a count of 0.

#include "Integrator/Internal/Sampler/Sampler.h"

namespace orvane {

class LCGSampler final : public Sampler {
public:
    // Logs and throws std::invalid_argument for a nonzero count without a device.
    LCGSampler(uint32_t count, compute::Device *device);

    SAMPLER_TYPE Type() const noexcept override { return SAMPLER_TYPE_LCG; }
    uint32_t SlotCount() const noexcept override { return static_cast<uint32_t>(_states.size()); }
    SamplerState init(compute::uint2 pixel, uint32_t index, uint32_t stream) const noexcept override;
    SamplerState restore(uint32_t slot) const noexcept override;

    // The same as init/restore, typed, for kernels written for this generator.
    LCGGenerator Start(compute::uint2 pixel, uint32_t index, uint32_t stream = 0u) const noexcept {
        return LCGGenerator{LCGGenerator::Seed(pixel, index, stream), _states.view()};
    }
    LCGGenerator Restore(uint32_t slot) const noexcept { return LCGGenerator{_states.read(slot), _states.view()}; }

private:
    compute::Buffer<uint32_t> _states;
};

} // namespace orvane
