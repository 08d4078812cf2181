#pragma once
// The outcome of choosing and sampling one light from a shading point: filled
// by the light samplers and the per-shape sampling functions, read by
// next-event estimation and by shader nodes that look towards the light.
// A kernel record: the field order is fixed.

#include <orvane/compute/Math.h>

namespace orvane {

struct LightSample {
    compute::uint lightIndex = 0;
    // Probability of selecting this light; no shape is sampled unless > 0.
    float selectionPdf = 0.0f;
    // Radiance arriving from the sample, before division by pdf.
    compute::float3 radiance{};
    // Length of the shadow ray; 1e8 for directional and dome lights.
    float distance = 0.0f;
    // The visibility ray starts at position + rayOffset * direction.
    float rayOffset = 0.0f;
    // Density of the sample; a sample with pdf <= 0 contributes nothing.
    float pdf = 0.0f;
    // Unit direction from the shading point towards the sampled point.
    compute::float3 direction{};
    compute::float2 uv{};
    // x scales the diffuse, y the specular response to this light.
    compute::float4 lobeWeights{};
    bool useMis = true;
    bool castShadow = true;
    compute::uint lightGroup = 0;
    compute::float3 transmittance{};
};

} // namespace orvane
