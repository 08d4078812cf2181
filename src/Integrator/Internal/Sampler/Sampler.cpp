/*
 * Maps a type number to a concrete sampler owned by the caller; exceptions from the chosen
 * constructor pass through.
 */
#include "Integrator/Internal/Sampler/Sampler.h"

#include "Integrator/Internal/Sampler/LCGSampler.h"
#include "Integrator/Internal/Sampler/PCG32Sampler.h"
#include "Integrator/Internal/Sampler/PMJ02Sampler.h"
#include "Internal/Logger.h"

namespace orvane {

std::unique_ptr<Sampler> Sampler::GetSampler(SAMPLER_TYPE type, uint32_t count, compute::Device *device,
                                             compute::Stream *stream) {
    switch (type) {
    case SAMPLER_TYPE_PCG32: return std::make_unique<PCG32Sampler>(count, device);
    case SAMPLER_TYPE_PMJ02: return std::make_unique<PMJ02Sampler>(count, device, stream);
    case SAMPLER_TYPE_LCG: break;
    // SAMPLER_TYPE_MLT (3) lands here too, so it is logged as unknown and yields an LCG sampler,
    // while a request for LCG itself reaches the same return without a warning.
    default:
        logger::warning("unknown sampler type {}; using the LCG sampler", static_cast<int32_t>(type));
        break;
    }
    return std::make_unique<LCGSampler>(count, device);
}

} // namespace orvane
