#pragma once
// The steps every path tracer takes where a walk through the media scattered
// (VolumeSample::scattered): the medium's two-lobe phase function, the
// direction it sends the path into, and the weight of the light sampled at
// the scatter point.
//
// Light sampling and the phase function share the scatter point's direct
// light by multiple importance sampling (the power heuristic, as light
// sampling and BSDF sampling share it at a surface): the light sample is
// weighted against the phase function's density toward it, and the lights
// the drawn direction meets count with the drawn density as the path's
// lastPdf. Either alone leaves a strongly forward or backward phase function
// with rare, huge light samples (4 pi times the phase function, near 200 at
// g = 0.9), which the firefly clamp cuts: the medium then loses light.

#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Integrator/Internal/Volume/VolumeSample.h"
#include "Internal/Records/LightSample.h"
#include "Internal/Utility/ShadingMath.h"
#include "Internal/Utility/Warp.h"

#include <algorithm>

namespace orvane {

// The density of the phase function `phase` (x: the first lobe's g, y: the
// second's, z: the probability of the second) for a path travelling along
// `travel` that scatters toward `toward`, both unit vectors. The blend is
// taken in [0, 1], as the draw below takes it: a blend of 1 or more draws
// only the second lobe, and the evaluation must not weigh the first lobe
// negatively then.
inline float PhaseDensity(const compute::float3 &phase, const compute::float3 &travel,
                          const compute::float3 &toward) {
    const float blend = std::clamp(phase.z, 0.0f, 1.0f);
    return compute::lerp(kernel_math::hg_pdf(travel, toward, phase.x), kernel_math::hg_pdf(travel, toward, phase.y),
                         blend);
}

// A direction the phase function drew and its density: PhaseDensity there,
// the two lobes' blend (whichever lobe drew it).
struct PhaseSample {
    compute::float3 direction{};
    float pdf = 0.0f;
};

// A path that travelled along `travel` scatters into the returned direction:
// one number picks the Henyey-Greenstein lobe, two more the direction about
// `travel`. Its density cancels the phase function in the path's weight,
// which the medium's albedo (VolumeSample::weight) alone then changes.
inline PhaseSample SamplePhaseDirection(const VolumeSample &medium, const compute::float3 &travel,
                                        SamplerState &sampler) {
    const float lobe = sampler.get1D();
    const float g = lobe > medium.phaseParameters.z ? medium.phaseParameters.x : medium.phaseParameters.y;
    const compute::float2 u = sampler.get2D();
    PhaseSample s;
    kernel_math::sample_hg(travel, s.direction, u, g);
    s.pdf = PhaseDensity(medium.phaseParameters, travel, s.direction);
    return s;
}

// The scatter point's estimate of the light sample `light` (as
// VolumeHandler::SampleVolumeLighting returns it: the phase function and
// the albedo in its radiance, the selection in its pdf) for a path that
// travelled along `travel`, shadowed by the surfaces (`surfaces`) and media
// (`media`) on its way, and weighted against the direction the phase
// function draws there, whose lights the caller counts with that
// direction's density (a path's lastPdf).
inline compute::float3 InScatteredSample(const VolumeSample &medium, const LightSample &light,
                                         const compute::float3 &travel, const compute::float3 &surfaces,
                                         const compute::float3 &media) {
    float weight = 1.0f;
    if (light.useMis) {
        // The light's own density, as the lights a drawn direction meets
        // are weighted with it.
        const float density = light.pdf / light.selectionPdf;
        weight = kernel_math::PowerHeuristic(density, PhaseDensity(medium.phaseParameters, travel, light.direction));
    }
    return (medium.lightNumerator * light.radiance * surfaces * media) * weight /
           (medium.lightDenominator * light.pdf);
}

} // namespace orvane
