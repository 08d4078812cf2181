#include "Integrator/Internal/LightSampler/LightSampler.h"

#include "Integrator/Internal/LightSampler/UniformLightSampler.h"
#include "Internal/Logger.h"

namespace orvane {

std::unique_ptr<LightSampler> LightSampler::GetSampler(compute::Device *device, const DeviceResource *resource,
                                                       int32_t type) {
    // The adaptive, BVH and BVH-with-RIS samplers are not available yet; the
    // uniform sampler chooses lights from the same table with the same
    // interface, so it stands in for them. Automatic selection (0 and any
    // value outside 1..4) would pick BVH-with-RIS for a scene with lights.
    if (type != LIGHT_SAMPLER_UNIFORM && type != LIGHT_SAMPLER_AUTO) {
        if (type >= LIGHT_SAMPLER_ADAPTIVE && type <= LIGHT_SAMPLER_BVH_RIS)
            logger::warning("light sampler type {} is not available; using the uniform light sampler", type);
        else
            logger::warning("unknown light sampler type {}; using the uniform light sampler", type);
    }
    std::unique_ptr<LightSampler> sampler = std::make_unique<LightUniformSampler>();
    sampler->Build(device, resource);
    return sampler;
}

} // namespace orvane
