#pragma once
// An isotropic spherical Gaussian lobe of von Mises-Fisher form,
// exp(kappa (w . axis)) over unit directions w, normalized on the sphere: a
// unit axis and a concentration, with its density and its sampling. DecodeSG
// (MachineLearning/LobeDecoding.h) fills it from learned values. A lobe of
// kappa near 0 is the uniform sphere.

#include "Internal/Utility/Onb.h"

#include <orvane/compute/Math.h>

#include <cmath>

namespace orvane {

// Kernel record; the field order is fixed.
struct alignas(16) SG {
    float kappa = 0.0f;
    compute::float3 axis{0.0f, 0.0f, 1.0f}; // unit

    // kappa / (2 pi (1 - e^(-2 kappa))) e^(kappa (w . axis - 1)), the form
    // that stays finite for large kappa.
    float pdf(const compute::float3 &w) const noexcept {
        if (kappa < kUniformKappa) return kInvFourPi;
        return kappa / (compute::two_pi * -std::expm1(-2.0f * kappa)) *
               std::exp(kappa * (compute::dot(w, axis) - 1.0f));
    }

    // The cosine to the axis by inversion of its distribution, the azimuth
    // uniform.
    compute::float3 sample(const compute::float2 &u) const noexcept {
        const float c = kappa < kUniformKappa
                            ? 1.0f - 2.0f * u.x
                            : 1.0f + std::log(u.x + (1.0f - u.x) * std::exp(-2.0f * kappa)) / kappa;
        const float cosine = std::fmax(-1.0f, std::fmin(1.0f, c));
        const float sine = std::sqrt(std::fmax(0.0f, 1.0f - cosine * cosine));
        const float phi = compute::two_pi * u.y;
        Onb frame;
        frame.Construct(axis);
        return frame.GetInverseTransform(compute::float3{sine * std::cos(phi), sine * std::sin(phi), cosine});
    }

private:
    static constexpr float kUniformKappa = 1e-4f;
    static constexpr float kInvFourPi = 0.07957747f;
};
static_assert(sizeof(SG) == 32 && alignof(SG) == 16);

} // namespace orvane
