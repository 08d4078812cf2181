#pragma once
// The render settings every light sampler takes, whoever builds it (the
// integrators, the area-ReSTIR camera, GI caching): LightSampler::GetSampler
// applies them to the sampler it makes, so that a builder passes them on and
// none sets a sampler up by hand. Which sampler a builder asks for stays its
// own choice.

#include "Integrator/IntegratorOptions.h"

#include <algorithm>
#include <cstdint>

namespace orvane {

struct LightSamplerSettings {
    // "lightCandidates": the candidates of a resampled light choice at a
    // shading point, 0 by the sampler's own rule, else that many (at most
    // 32). The samplers that resample (BVH with RIS) read it; the others
    // draw no candidates.
    uint32_t candidates = 0;

    // What the integrator's options hold of them.
    static LightSamplerSettings From(const IntegratorOptions &options) noexcept {
        LightSamplerSettings settings;
        settings.candidates = static_cast<uint32_t>(std::max(options.lightCandidates, 0));
        return settings;
    }
};

} // namespace orvane
