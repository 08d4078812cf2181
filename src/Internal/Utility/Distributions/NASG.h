#pragma once
// A normalized anisotropic spherical Gaussian lobe as the learned guiding
// distributions store it: two positive shape parameters and the lobe's
// frame. DecodeNASG (MachineLearning/LobeDecoding.h) fills it.
//
// With lambda = sigma, a = alpha and, in the lobe's frame, x = dot(w,
// tangent), z = dot(w, normal), h = (z + 1) / 2 and e = a x^2 / (1 - z^2):
//   pdf(w) = exp(2 lambda (h^(1 + e) - 1)) h^e / K,
//   K = 2 pi (1 - exp(-2 lambda)) / (lambda sqrt(1 + a)),
// a density over the whole sphere that peaks at the normal (1 / K), vanishes
// at its antipode and is narrower along the tangent than along the binormal.
// Sampling inverts it exactly: a warped azimuth whose marginal is
// proportional to 1 / (1 + a cos^2 psi), then the polar angle from the
// truncated exponential of h.

#include "Internal/Utility/Onb.h"
#include "Internal/Utility/Random.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane {

// Kernel record; the field order is fixed.
struct alignas(16) NASG {
    float sigma = 0.0f;
    float alpha = 0.0f;
    kernel_math::Onb onb; // unit tangent, binormal, normal

    // Density per unit solid angle at the unit direction w. The lobe must be
    // filled (sigma > 0): a zero lobe divides by zero.
    float pdf(const compute::float3 &w) const noexcept {
        const float x = compute::dot(w, onb.tangent);
        const float z = compute::dot(w, onb.normal);
        const float s = std::sqrt(1.0f + alpha);
        const float d = sigma * s;
        const float q = 6.2831855f * (1.0f - std::exp(-2.0f * sigma));
        const float norm = q / d;
        float value = 0.0f;
        // The poles exactly: 1 - z^2 is never 0 in the general branch.
        if (z >= 1.0f) {
            value = 1.0f;
        } else if (z <= -1.0f) {
            value = 0.0f;
        } else {
            const float xi = (z + 1.0f) * 0.5f;
            const float e = alpha * (x * x) / (1.0f - z * z);
            const float p1 = std::pow(xi, 1.0f + e);
            const float p2 = std::pow(xi, e);
            value = std::exp(2.0f * sigma * (p1 - 1.0f)) * p2;
        }
        return value / norm;
    }

    // A unit direction drawn from the lobe. u.x seeds the two numbers of
    // the inversion; u.y picks the side of the normal-binormal plane (the
    // sign of the tangent component), so changing u.y alone rotates the
    // result by pi about the normal.
    compute::float3 sample(const compute::float2 &u) const noexcept {
        uint32_t state = rng_init(u.x);
        const float r1 = rng_next(state);
        const float r2 = rng_next(state);
        const float floor = std::exp(-2.0f * sigma);
        const float A = floor + r2 * (1.0f - floor);
        // The max keeps rounding from pushing h below 0.
        const float t = std::max(0.0f, std::log(A) / (2.0f * sigma) + 1.0f);
        const float phi0 = -1.5707964f + r1 * 3.1415927f;
        const float c0 = std::cos(phi0);
        const float cosTheta = 2.0f * std::pow(t, (1.0f + alpha - alpha * c0 * c0) / (1.0f + alpha)) - 1.0f;
        float phi = std::atan(std::sqrt(1.0f + alpha) * std::tan(phi0)) + 1.5707964f;
        if (u.y < 0.5f) phi += 3.1415927f;
        const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        // Sine to the tangent: with the pi/2 offset above the tangent
        // coordinate is sin(theta) cos(psi) up to sign, as pdf() expects.
        const compute::float3 local{std::sin(phi) * sinTheta, std::cos(phi) * sinTheta, cosTheta};
        return onb.GetInverseTransform(local);
    }
};
static_assert(sizeof(NASG) == 64 && alignof(NASG) == 16);

} // namespace orvane
