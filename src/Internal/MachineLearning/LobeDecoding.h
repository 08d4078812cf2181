#pragma once
// Decoders from runs of unconstrained learned values (what an optimiser
// moves freely) to valid lobes, so that training needs no constraint.
//
// With s the logistic function and u(x) = 2 s(x) - 1 in [-1, 1]:
//   NASG, 7 values from o: cos(theta) = u(raw[o]) (theta from +y);
//     azimuth phi = atan2(u(raw[o+2]), u(raw[o+1])); tangent rotation about
//     the normal psi = atan2(u(raw[o+3]), u(raw[o+4])); sigma and alpha =
//     exp of raw[o+5], raw[o+6] clamped to [-20, 20].
//   SG, 4 values from o: cos(theta) = u(raw[o]); phi = atan2(u(raw[o+1]),
//     u(raw[o+2])) (the opposite order to the NASG azimuth); kappa =
//     exp(raw[o+3]), unbounded.
// Directions are (sin(theta) cos(phi), cos(theta), sin(theta) sin(phi)).
// The NASG frame is right-handed with normal x tangent = binormal.

#include "Internal/MachineLearning/Sigmoid.h"
#include "Internal/Utility/Distributions/NASG.h"
#include "Internal/Utility/Distributions/SG.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvane {

namespace detail_lobe {
inline float Signed(float x) noexcept { return 2.0f * nn::sigmoid(x) - 1.0f; }
} // namespace detail_lobe

inline void DecodeNASG(NASG &lobe, const float *raw, uint32_t o) noexcept {
    using namespace compute;
    const float cosTheta = detail_lobe::Signed(raw[o]);
    const float sinTheta = std::sqrt(1.0f - cosTheta * cosTheta);
    const float phi = std::atan2(detail_lobe::Signed(raw[o + 2]), detail_lobe::Signed(raw[o + 1]));
    const float psi = std::atan2(detail_lobe::Signed(raw[o + 3]), detail_lobe::Signed(raw[o + 4]));
    const float sinPhi = std::sin(phi), cosPhi = std::cos(phi);
    const float sinPsi = std::sin(psi), cosPsi = std::cos(psi);
    lobe.onb.normal = normalize(float3{sinTheta * cosPhi, cosTheta, sinTheta * sinPhi});
    // cos(psi) times the direction of growing theta plus sin(psi) times the
    // direction of growing phi: perpendicular to the normal by construction.
    lobe.onb.tangent = normalize(float3{cosTheta * cosPhi * cosPsi - sinPhi * sinPsi, -sinTheta * cosPsi,
                                        cosTheta * sinPhi * cosPsi + cosPhi * sinPsi});
    lobe.onb.binormal = normalize(cross(lobe.onb.normal, lobe.onb.tangent));
    lobe.sigma = std::exp(std::clamp(raw[o + 5], -20.0f, 20.0f));
    lobe.alpha = std::exp(std::clamp(raw[o + 6], -20.0f, 20.0f));
}

inline void DecodeSG(SG &lobe, const float *raw, uint32_t o) noexcept {
    const float cosTheta = detail_lobe::Signed(raw[o]);
    const float sinTheta = std::sqrt(1.0f - cosTheta * cosTheta);
    const float phi = std::atan2(detail_lobe::Signed(raw[o + 1]), detail_lobe::Signed(raw[o + 2]));
    lobe.axis = compute::float3{sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi)};
    lobe.kappa = std::exp(raw[o + 3]);
}

} // namespace orvane
