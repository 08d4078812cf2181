#pragma once
// The PCG32 sampler (type 1): the PCG32 generator (XSH-RR) per thread, its
// stream chosen by the sample index and its state by the pixel. Owns one
// ulong2 state slot per count, none for a count of 0.

#include "Integrator/Internal/Sampler/Sampler.h"

namespace orvane {

class PCG32Sampler final : public Sampler {
public:
    // Logs and throws std::invalid_argument for a nonzero count without a device.
    PCG32Sampler(uint32_t count, compute::Device *device);

    SAMPLER_TYPE Type() const noexcept override { return SAMPLER_TYPE_PCG32; }
    uint32_t SlotCount() const noexcept override { return static_cast<uint32_t>(_states.size()); }
    SamplerState init(compute::uint2 pixel, uint32_t index, uint32_t n) const noexcept override;
    SamplerState restore(uint32_t slot) const noexcept override;

    PCG32Generator Start(compute::uint2 pixel, uint32_t index) const noexcept {
        return PCG32Generator{PCG32Generator::Seed(pixel, index), _states.view()};
    }
    PCG32Generator Restore(uint32_t slot) const noexcept {
        return PCG32Generator{_states.read(slot), _states.view()};
    }

private:
    compute::Buffer<compute::ulong2> _states;
};

} // namespace orvane
