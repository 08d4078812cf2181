/*
 * Both virtual entry points forward to Start, so restoring a slot also rewinds its chain.
 */
#include "Integrator/Internal/Sampler/MLTSampler.h"

namespace orvane {

SamplerState MLTSampler::init(compute::uint2 pixel, uint32_t, uint32_t) const noexcept { return Start(pixel.x); }

SamplerState MLTSampler::restore(uint32_t slot) const noexcept { return Start(slot); }

} // namespace orvane
