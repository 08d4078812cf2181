/*
 * Allocates the state slots and forwards the virtual init and restore to the typed Start and
 * Restore, so both routes give the same generator.
 */
#include "Integrator/Internal/Sampler/LCGSampler.h"

#include "Internal/Logger.h"

#include <stdexcept>

namespace orvane {

LCGSampler::LCGSampler(uint32_t count, compute::Device *device) {
    // A count of 0 leaves the buffer empty and needs no device.
    if (count != 0) {
        if (device == nullptr) {
            logger::error("LCGSampler: no device for {} state slots", count);
            throw std::invalid_argument("LCGSampler needs a device for its state slots");
        }
        _states = device->create_buffer<uint32_t>(count);
    }
}

SamplerState LCGSampler::init(compute::uint2 pixel, uint32_t index, uint32_t stream) const noexcept {
    return Start(pixel, index, stream);
}

SamplerState LCGSampler::restore(uint32_t slot) const noexcept { return Restore(slot); }

} // namespace orvane
