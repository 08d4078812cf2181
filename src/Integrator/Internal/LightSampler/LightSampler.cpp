/*
 * Chooses and builds the light sampler for a scene, and supplies the default two-step emission
 * sampling. The factory picks a class, passes on the candidate count where it applies, then
 * builds, so callers receive a finished object. The two sampling steps communicate through
 * pending.finished.
 */
#include "Integrator/Internal/LightSampler/LightSampler.h"

#include "Integrator/Internal/LightSampler/LightAdaptiveSampler.h"
#include "Integrator/Internal/LightSampler/LightBVHRISSampler.h"
#include "Integrator/Internal/LightSampler/LightBVHSampler.h"
#include "Integrator/Internal/LightSampler/LightUniformSampler.h"
#include "Integrator/Internal/LightSampler/Lights/LightEmitter.h"
#include "Integrator/Internal/LightSampler/PendingLightSample.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Logger.h"

namespace orvane {

void LightSampler::BeginLightEmission(const DeviceResource *resource, LightSample &sample, PendingLightSample &pending,
                                      const ShaderGlobals &globals, SamplerState &s1, SamplerState &s2) const {
    // The default does all the work at once, so the flag makes the later FinishLightEmission
    // return without touching the sample.
    pending.finished = true;
    SampleLightEmission(resource, sample, globals, s1, s2);
}

LightEmitter LightSampler::EmitLight(compute::uint, const compute::float2 &) const { return LightEmitter{}; }

void LightSampler::FinishLightEmission(LightSample &sample, PendingLightSample &pending,
                                       const ShaderGlobals &globals) const {
    if (pending.finished) return;
    FinishPendingLightEmission(sample, pending, globals);
    // Set after the hook has run, so a repeated call does nothing.
    pending.finished = true;
}

std::unique_ptr<LightSampler> LightSampler::GetSampler(compute::Device *device, const DeviceResource *resource,
                                                       int32_t type, const LightSamplerSettings &settings) {
    std::unique_ptr<LightSampler> sampler;
    switch (type) {
    case LIGHT_SAMPLER_UNIFORM: sampler = std::make_unique<LightUniformSampler>(); break;
    case LIGHT_SAMPLER_ADAPTIVE: sampler = std::make_unique<LightAdaptiveSampler>(); break;
    case LIGHT_SAMPLER_BVH: sampler = std::make_unique<LightBVHSampler>(); break;
    case LIGHT_SAMPLER_BVH_RIS: sampler = std::make_unique<LightBVHRISSampler>(); break;
    default:
        // Automatic: BVH with RIS for a scene with lights.
        if (type != LIGHT_SAMPLER_AUTO) logger::warning("unknown light sampler type {}; choosing automatically", type);
        // The null test comes first because the light list is read through the pointer.
        if (resource != nullptr && !resource->lighting.lights.empty()) sampler = std::make_unique<LightBVHRISSampler>();
        else sampler = std::make_unique<LightUniformSampler>();
        break;
    }
    // Placed after the switch so that a sampler chosen by number and one chosen automatically both
    // get the setting; for other classes the cast gives null.
    if (auto *ris = dynamic_cast<LightBVHRISSampler *>(sampler.get())) ris->SetCandidateCount(settings.candidates);
    sampler->Build(device, resource);
    return sampler;
}

} // namespace orvane
