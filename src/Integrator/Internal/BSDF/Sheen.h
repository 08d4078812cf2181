#pragma once
// The sheen lobe: a microfacet lobe whose distribution peaks where the
// microfacet normal lies near the surface plane, with a Cook-Torrance style
// shadowing term, sampled uniformly over the hemisphere. Local shading
// frame; wi is the light side, wo the viewing direction.

#include "Internal/Utility/Warp.h"

#include <orvane/compute/Math.h>

#include <cmath>

namespace orvane::bsdf {

// cos^2 / sin^2 with sin^2 held at 1e-5 or more.
inline float Cotangent2(float cosTheta, float sin2Theta) noexcept {
    const float m = std::max(sin2Theta, 0.00001f);
    return (cosTheta * cosTheta) / m;
}

// Value (divided by wi.z alone) and density 1 / (2 pi) of wi given wo; both
// zero unless wi and wo lie strictly above the surface and the half vector
// is neither the normal nor perpendicular to wi. roughness is clamped to
// [1e-5, 1]; the width is roughness^2.
inline void EvaluateSheen(const compute::float3 &wi, const compute::float3 &wo, float roughness,
                          const compute::float3 &color, compute::float3 &value, float &pdf) noexcept {
    using namespace compute;
    const float r = clamp(roughness, 0.00001f, 1.0f);
    const float alpha = r * r;
    const float k = 1.0f / alpha;
    const float ci = wi.z, co = wo.z;
    value = float3{0.0f};
    pdf = 0.0f;
    if (!(ci > 0.0f && co > 0.0f)) return;
    const float3 h = normalize(wi + wo);
    const float ch = h.z;
    const float d = std::abs(dot(wi, h));
    if (!(d > 0.00001f && std::abs(ch) < 0.99999f)) return;
    const float t = std::max(ch / d, 0.00001f);
    const float G = std::min(1.0f, std::min(2.0f * std::abs(t * ci), 2.0f * std::abs(t * co)));
    const float s2 = 1.0f - ch * ch;
    const float s4 = s2 * s2;
    const float c2 = Cotangent2(ch, s2);
    const float D = ((std::exp(-c2 * k) * k) * 0.31830987f) / std::max(s4, 0.00001f);
    value = color * ((0.25f * (D * G)) / ci);
    pdf = 0.15915494f;
}

// Samples wi uniformly over the hemisphere and evaluates it with
// EvaluateSheen (so a sampled direction that fails its tests gets pdf 0).
inline compute::float3 SampleSheen(const compute::float2 &u, const compute::float3 &wo, float roughness,
                                   const compute::float3 &color, compute::float3 &value, float &pdf) noexcept {
    const compute::float3 wi = UniformSampleHemisphere(u);
    EvaluateSheen(wi, wo, roughness, color, value, pdf);
    return wi;
}

} // namespace orvane::bsdf
