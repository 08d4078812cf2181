#pragma once
// The steps every path tracer takes where a walk through the media scattered
// (VolumeSample::scattered): the direction the medium's two-lobe phase
// function sends the path into, and the weight of the light sampled at the
// scatter point.

#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Integrator/Internal/Volume/VolumeSample.h"
#include "Internal/Utility/ShadingMath.h"

namespace orvane {

// A path that travelled along `travel` scatters into the returned direction:
// one number picks the Henyey-Greenstein lobe, two more the direction about
// `travel`. Its density cancels the phase function in the path's weight,
// which the medium's albedo (VolumeSample::weight) alone then changes.
inline compute::float3 SamplePhaseDirection(const VolumeSample &medium, const compute::float3 &travel,
                                            SamplerState &sampler) {
    const float lobe = sampler.get1D();
    const float g = lobe > medium.phaseParameters.z ? medium.phaseParameters.x : medium.phaseParameters.y;
    const compute::float2 u = sampler.get2D();
    compute::float3 next{0.0f};
    kernel_math::sample_hg(travel, next, u, g);
    return next;
}

// The scatter point's estimate of a light sample of `radiance` and density
// `pdf`, shadowed by the surfaces (`surfaces`) and media (`media`) on its way.
inline compute::float3 InScatteredSample(const VolumeSample &medium, const compute::float3 &radiance,
                                         const compute::float3 &surfaces, const compute::float3 &media, float pdf) {
    return (medium.lightNumerator * radiance * surfaces * media) / (medium.lightDenominator * pdf);
}

} // namespace orvane
