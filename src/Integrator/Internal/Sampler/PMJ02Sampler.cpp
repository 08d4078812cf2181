/*
 * Copies the host point and blue-noise tables into device buffers, then gathers views of the four
 * buffers in _resources. Generators made by init and restore keep a pointer to that member, so the
 * sampler must outlive them.
 */
#include "Integrator/Internal/Sampler/PMJ02Sampler.h"

#include "Internal/Logger.h"

#include <stdexcept>

namespace orvane {

PMJ02Sampler::PMJ02Sampler(uint32_t count, compute::Device *device, compute::Stream *stream) {
    const std::span<const uint32_t> points = Pmj02bnPoints();
    const std::span<const uint16_t> blueNoise = BlueNoiseMasks();
    if (points.empty() || blueNoise.empty()) {
        logger::error("PMJ02 sampler: the PMJ02BN point table and blue-noise array are not built into this library");
        throw std::runtime_error("PMJ02 sampler tables missing");
    }
    if (device == nullptr || stream == nullptr) {
        logger::error("PMJ02 sampler: it needs a device and a stream to upload its tables");
        throw std::invalid_argument("PMJ02Sampler needs a device and a stream");
    }
    if (count != 0) _states = device->create_buffer<compute::uint4>(count);
    // Left unfilled here: PMJ02Generator::store writes (w, n) into it and Restore reads them back,
    // so a restore relies on an earlier store.
    _sequence = device->create_buffer<compute::uint2>(1);
    // The table is a flat run of 32-bit words, two per point: 2m words fill m uint2 elements.
    _points = device->create_buffer<compute::uint2>(points.size() / 2);
    _blueNoise = device->create_buffer<uint16_t>(blueNoise.size());
    *stream << _blueNoise.copy_from(blueNoise.data()) << _points.copy_from(points.data()) << compute::synchronize();
    _resources = PMJ02Resources{_states.view(), _sequence.view(), _points.view(), _blueNoise.view()};
}

SamplerState PMJ02Sampler::init(compute::uint2 pixel, uint32_t index, uint32_t n) const noexcept {
    return Start(pixel, index, n);
}

SamplerState PMJ02Sampler::restore(uint32_t slot) const noexcept { return Restore(slot); }

} // namespace orvane
