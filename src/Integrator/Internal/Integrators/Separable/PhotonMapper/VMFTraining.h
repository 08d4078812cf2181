#pragma once
// The training objective of a light's learned emission directions and its
// gradient, written out by hand. A used photon is a sample w (a unit
// direction) for the light that emitted it, weighted by the square root of
// its gather count g. With the light's block theta (VMF_PARAMETERS_PER_LIGHT
// floats, decoded as DecodeVMFMixture does):
//   a = softmax(theta[128 ..]),
//   f_j = the density of lobe j (DecodeSG of theta[4j ..]),
//   p = 0.001 + sum_j a_j f_j            (the floor keeps ln finite),
//   loss = -sqrt(g) ln(p) / n            (n photons in the pass),
// so the sum over a light's photons is their weighted negative
// log-likelihood. Each partial derivative is clamped to [-50, 50], which
// bounds what one photon can do to one parameter.
//
// Through the decoding, with s the logistic function, c = 2 s(theta[4j]) - 1
// the axis's y, b1, b2 = 2 s(theta[4j + 1, 2]) - 1, rho = |(b1, b2)|,
// r = sqrt(1 - c^2), the axis is (r b2 / rho, c, r b1 / rho) and
// kappa = e^theta[4j + 3]. Where the decoding is singular (r or rho 0) or
// the lobe is treated as uniform (kappa below SG's threshold) the axis
// derivatives are 0, as the density does not move there.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/VMFMixture.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane {

inline constexpr float kVMFDensityFloor = 0.001f;
inline constexpr float kVMFGradientClamp = 50.0f;

// The loss of one photon.
inline float VMFNLL(const float *theta, const compute::float3 &w, float sqrtUses, float invN) noexcept {
    const VMFMixture m = DecodeVMFMixture(theta);
    return -sqrtUses * std::log(kVMFDensityFloor + m.pdf(w)) * invN;
}

// grad[j] = clamp(d loss / d theta[j], -50, 50) for the block's 160 floats;
// returns the loss.
inline float VMFNLLGradient(const float *theta, const compute::float3 &w, float sqrtUses, float invN,
                            float *grad) noexcept {
    constexpr uint32_t kN = VMF_LOBE_COUNT;
    const VMFMixture m = DecodeVMFMixture(theta);
    // Summed as the mixture's pdf sums, so the loss is VMFNLL's.
    float f[kN];
    float mean = 0.0f;
    for (uint32_t j = 0; j < kN; ++j) {
        f[j] = m.weights[j] > 0.0f ? m.lobes[j].pdf(w) : 0.0f;
        if (m.weights[j] > 0.0f) mean += m.weights[j] * f[j];
    }
    const float p = kVMFDensityFloor + mean;
    const float dLdp = -sqrtUses * invN / p;
    const auto clamp = [](float x) {
        return std::isfinite(x) ? std::clamp(x, -kVMFGradientClamp, kVMFGradientClamp) : 0.0f;
    };
    const auto sigmoidSlope = [](float x) {
        const float s = nn::sigmoid(x);
        return 2.0f * s * (1.0f - s); // of 2 s(x) - 1
    };
    for (uint32_t j = 0; j < kN; ++j) {
        // Through the softmax: dL/dz_j = a_j (dL/df_mix_j - sum_k a_k ...).
        grad[4 * kN + j] = clamp(dLdp * m.weights[j] * (f[j] - mean));
        float *g = grad + 4 * j;
        g[0] = g[1] = g[2] = g[3] = 0.0f;
        const SG &lobe = m.lobes[j];
        const float af = dLdp * m.weights[j] * f[j];
        if (af == 0.0f || lobe.kappa < 1e-4f) continue;
        const float kappa = lobe.kappa;
        const float d = compute::dot(w, lobe.axis);
        // d ln f / d ln kappa = 1 + kappa (d - 1) - 2 kappa / (e^(2 kappa) - 1).
        const float tail = kappa > 40.0f ? 0.0f : 2.0f * kappa / std::expm1(2.0f * kappa);
        g[3] = clamp(af * (1.0f + kappa * (d - 1.0f) - tail));
        // d ln f / d axis = kappa w.
        const float c = lobe.axis.y;
        const float r = std::sqrt(std::max(0.0f, 1.0f - c * c));
        const float b1 = 2.0f * nn::sigmoid(theta[4 * j + 1]) - 1.0f;
        const float b2 = 2.0f * nn::sigmoid(theta[4 * j + 2]) - 1.0f;
        const float rho = std::sqrt(b1 * b1 + b2 * b2);
        if (!(r > 1e-6f) || !(rho > 1e-6f)) continue;
        const float cosPhi = b2 / rho, sinPhi = b1 / rho;
        const float dd_dc = w.y - c / r * (w.x * cosPhi + w.z * sinPhi);
        const float rho3 = rho * rho * rho;
        const float dd_db1 = r * b2 * (w.z * b2 - w.x * b1) / rho3;
        const float dd_db2 = r * b1 * (w.x * b1 - w.z * b2) / rho3;
        const float ak = af * kappa;
        g[0] = clamp(ak * dd_dc * sigmoidSlope(theta[4 * j]));
        g[1] = clamp(ak * dd_db1 * sigmoidSlope(theta[4 * j + 1]));
        g[2] = clamp(ak * dd_db2 * sigmoidSlope(theta[4 * j + 2]));
    }
    return -sqrtUses * std::log(p) * invN;
}

} // namespace orvane
