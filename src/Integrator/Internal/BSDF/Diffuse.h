#pragma once
// Rough diffuse reflection: the qualitative Oren-Nayar model (coefficients A
// and B) driven by a roughness scalar. `sqr` is compute::sqr.

#include "Internal/Utility/ShadingMath.h"

#include <orvane/compute/Math.h>

namespace orvane::bsdf {

using compute::sqr;

// Lambert reflectance color / pi, without the cosine factor.
inline compute::float3 LambertReflectance(const compute::float3 &color) noexcept { return color * 0.31830987f; }

// Oren-Nayar reflectance of the local-frame direction pair (d1, d2), without
// the cosine factor. Symmetric in d1 and d2; both are expected above the
// surface (nothing is tested). The Oren-Nayar angle is sigma = 2 pi
// roughness, so roughness 0 is Lambert: a = 1 and b = 0, the same floats as
// LambertReflectance, except where neither direction lies above the tangent
// plane and one lies in it (an infinite tangent times b = 0), or one is NaN:
// NaN here.
inline compute::float3 OrenNayar(const compute::float3 &d1, const compute::float3 &d2, float roughness,
                                 const compute::float3 &color) noexcept {
    const float sigma = roughness * 6.2831855f;
    const float sigma2 = sigma * sigma;
    const float a = 1.0f - sigma2 / (2.0f * (sigma2 + 0.33f));
    const float b = (0.45f * sigma2) / (sigma2 + 0.09f);
    const float sinTheta1 = SinTheta(d1);
    const float sinTheta2 = SinTheta(d2);
    // maxCos is a finite number in [0, 2] and only ever multiplied by b, so
    // for b = 0 (roughness 0: Lambert) the product is +0 whatever it is.
    float maxCos = 0.0f;
    if ((b != 0.0f) & (sinTheta1 > 0.0001f) & (sinTheta2 > 0.0001f)) {
        maxCos = std::max(0.0f, (CosPhi(d1) * CosPhi(d2)) + (SinPhi(d1) * SinPhi(d2)));
    }
    // alpha is the larger polar angle, beta the smaller; for equal z both
    // branches give the same product sinAlpha * tanBeta.
    float sinAlpha, tanBeta;
    if (d1.z > d2.z) {
        sinAlpha = sinTheta2;
        tanBeta = sinTheta1 / d1.z;
    } else {
        sinAlpha = sinTheta1;
        tanBeta = sinTheta2 / d2.z;
    }
    return LambertReflectance(color) * (a + ((b * maxCos) * sinAlpha) * tanBeta);
}

} // namespace orvane::bsdf
