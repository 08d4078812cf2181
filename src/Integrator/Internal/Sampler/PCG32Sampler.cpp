/*
 * Allocates the state slots on the host and wraps the header's inline PCG32 generators in the
 * tagged SamplerState that callers of the virtual interface draw from.
 */
#include "Integrator/Internal/Sampler/PCG32Sampler.h"

#include "Internal/Logger.h"

#include <stdexcept>

namespace orvane {

PCG32Sampler::PCG32Sampler(uint32_t count, compute::Device *device) {
    // A count of 0 needs no device: _states keeps its default, and store and restore are
    // unavailable.
    if (count != 0) {
        if (device == nullptr) {
            logger::error("PCG32Sampler: no device for {} state slots", count);
            throw std::invalid_argument("PCG32Sampler needs a device for its state slots");
        }
        _states = device->create_buffer<compute::ulong2>(count);
    }
}

SamplerState PCG32Sampler::init(compute::uint2 pixel, uint32_t index, uint32_t) const noexcept {
    return Start(pixel, index);
}

SamplerState PCG32Sampler::restore(uint32_t slot) const noexcept { return Restore(slot); }

} // namespace orvane
