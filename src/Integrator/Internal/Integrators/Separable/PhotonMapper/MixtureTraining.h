#pragma once
// The training objective of a guided photon mapper's emission mixtures and
// its gradient, written out by hand. A photon is a sample for the light
// that emitted it: its first hit P in guiding space, weighted by
// w = stored pdf x the gather's use count. With the block theta of its
// light (G3DMixture<32>::kParameterCount floats),
//   a = softmax(clamp(theta_weights, -30, 30)),
//   s_k = maxSigma * sigmoid(theta_width_k)   (sigmoid's exponent clamped
//                                              to +-50),
//   p = 0.001 + sum_k a_k N(P; mu_k, s_k^2)   (the floor keeps ln finite),
//   loss = -w ln(p) / n                        (n photons in the pass),
// so the sum over a light's photons is their weighted negative
// log-likelihood. Each partial derivative is clamped to [-50, 50], which
// bounds what one photon can do to one parameter. The clamps of the
// softmax and sigmoid are part of the model: outside them the derivative
// is 0. A component whose density underflows (a width code far below 0
// cubes to 0) contributes 0 and no derivative, never 0 / 0.

#include "Internal/MachineLearning/Sigmoid.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane {

inline constexpr float kMixtureDensityFloor = 0.001f;
inline constexpr float kMixtureGradientClamp = 50.0f;
inline constexpr float kMixtureWeightThreshold = 0.0001f;
inline constexpr float kGaussianNormalisation = 15.74961f; // (2 pi)^1.5

namespace detail_training {
constexpr unsigned kN = 32;
// N(r2; s) of one component, 0 where it underflows.
inline float Density(float r2, float s) noexcept {
    const float e = std::exp(-r2 * 0.5f / (s * s));
    const float d = kGaussianNormalisation * s * s * s;
    return e > 0.0f && d > 0.0f ? e / d : 0.0f;
}
inline float Softmax(const float *theta, float (&a)[kN], bool (&inside)[kN]) noexcept {
    float m = -1e10f;
    for (unsigned k = 0; k < kN; ++k) {
        const float z = theta[4 * kN + k];
        inside[k] = z >= -30.0f && z <= 30.0f;
        a[k] = std::clamp(z, -30.0f, 30.0f);
        m = std::max(m, a[k]);
    }
    float sum = 0.0f;
    for (unsigned k = 0; k < kN; ++k) {
        a[k] = std::exp(a[k] - m);
        sum += a[k];
    }
    for (unsigned k = 0; k < kN; ++k) a[k] /= sum;
    return sum;
}
} // namespace detail_training

// The loss of one photon.
inline float MixtureNLL(const float *theta, const compute::float3 &P, float weight, float invN,
                        float maxSigma) noexcept {
    using namespace detail_training;
    float a[kN];
    bool inside[kN];
    Softmax(theta, a, inside);
    float p = kMixtureDensityFloor;
    for (unsigned k = 0; k < kN; ++k) {
        const compute::float3 d = compute::float3{theta[4 * k], theta[4 * k + 1], theta[4 * k + 2]} - P;
        const float s = nn::sigmoid(theta[4 * k + 3]) * maxSigma;
        p += Density(compute::dot(d, d), s) * a[k];
    }
    return -weight * std::log(p) * invN;
}

// grad[j] = clamp(d loss / d theta[j], -50, 50) for the block's
// 5 x 32 floats; returns the loss.
inline float MixtureNLLGradient(const float *theta, const compute::float3 &P, float weight, float invN,
                                float maxSigma, float *grad) noexcept {
    using namespace detail_training;
    float a[kN], g[kN], s[kN], r2[kN], sig[kN];
    bool inside[kN];
    Softmax(theta, a, inside);
    float p = kMixtureDensityFloor;
    for (unsigned k = 0; k < kN; ++k) {
        const compute::float3 d = compute::float3{theta[4 * k], theta[4 * k + 1], theta[4 * k + 2]} - P;
        sig[k] = nn::sigmoid(theta[4 * k + 3]);
        s[k] = sig[k] * maxSigma;
        r2[k] = compute::dot(d, d);
        g[k] = Density(r2[k], s[k]);
        p += g[k] * a[k];
    }
    const float dLdp = -weight * invN / p;
    // Through the softmax: dL/dz_j = a_j (dL/da_j - sum_k a_k dL/da_k).
    float mean = 0.0f;
    for (unsigned k = 0; k < kN; ++k) mean += a[k] * dLdp * g[k];
    const auto clamp = [](float x) { return std::clamp(x, -kMixtureGradientClamp, kMixtureGradientClamp); };
    for (unsigned k = 0; k < kN; ++k) {
        const float dz = inside[k] ? a[k] * (dLdp * g[k] - mean) : 0.0f;
        grad[4 * kN + k] = clamp(dz);
        if (g[k] == 0.0f) {
            for (unsigned c = 0; c < 4; ++c) grad[4 * k + c] = 0.0f;
            continue;
        }
        const float ag = dLdp * a[k] * g[k];
        const float inv2 = 1.0f / (s[k] * s[k]);
        for (unsigned c = 0; c < 3; ++c) grad[4 * k + c] = clamp(-ag * (theta[4 * k + c] - P[c]) * inv2);
        // ds/dr = maxSigma sigmoid (1 - sigmoid), 0 where the exponent is
        // clamped.
        const float r = theta[4 * k + 3];
        const float dsdr = std::abs(r) <= 50.0f ? maxSigma * sig[k] * (1.0f - sig[k]) : 0.0f;
        grad[4 * k + 3] = clamp(ag * (r2[k] / (s[k] * s[k] * s[k]) - 3.0f / s[k]) * dsdr);
    }
    return -weight * std::log(p) * invN;
}

} // namespace orvane
