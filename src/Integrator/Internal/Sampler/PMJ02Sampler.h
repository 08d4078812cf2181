#pragma once
// The PMJ02 sampler (type 2): stratified, blue-noise-offset samples from the
// PMJ02BN point sets (PMJ02Generator.h). Owns its device copy of the point
// table and the blue-noise volume (each instance its own), the one-entry
// sequence-parameter buffer and, for a nonzero count, the state slots.
//
// Callers keep n >= 1 (0 is taken as 1), the sample index below 65,536 while
// the dimension pair is below 5 and n at most 65,536, so that indices stay
// inside a point set.

#include "Integrator/Internal/Sampler/Sampler.h"

namespace orvane {

class PMJ02Sampler final : public Sampler {
public:
    // Uploads the tables on the stream and waits for the upload. Logs and
    // throws std::invalid_argument without a device or stream, and
    // std::runtime_error when the library carries no tables.
    PMJ02Sampler(uint32_t count, compute::Device *device, compute::Stream *stream);

    SAMPLER_TYPE Type() const noexcept override { return SAMPLER_TYPE_PMJ02; }
    uint32_t SlotCount() const noexcept override { return static_cast<uint32_t>(_states.size()); }
    SamplerState init(compute::uint2 pixel, uint32_t index, uint32_t n) const noexcept override;
    SamplerState restore(uint32_t slot) const noexcept override;

    PMJ02Generator Start(compute::uint2 pixel, uint32_t index, uint32_t n) const noexcept {
        return PMJ02Generator::Start(&_resources, pixel, index, n);
    }
    PMJ02Generator Restore(uint32_t slot) const noexcept { return PMJ02Generator::Restore(&_resources, slot); }

    const PMJ02Resources &Resources() const noexcept { return _resources; }

private:
    compute::Buffer<compute::uint4> _states;
    compute::Buffer<compute::uint2> _sequence;
    compute::Buffer<compute::uint2> _points;
    compute::Buffer<uint16_t> _blueNoise;
    PMJ02Resources _resources;
};

} // namespace orvane
