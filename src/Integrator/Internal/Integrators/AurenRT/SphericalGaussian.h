#pragma once
// The radiance lobe of a GI-caching probe: a spherical Gaussian
// G(w) = alpha * exp(lambda * (dot(w, axis) - 1)) * color. A probe holds four
// of them as 28 unconstrained floats (seven per lobe); Parse decodes one
// block through fixed activations, so training may move the raw floats
// freely and the decoded lobe stays valid.
//
// The training loss of one probe sample, its gradient with respect to the
// 28 raw floats (written out by hand: the chain rule through the
// activations below), and the inner product of two lobes used by the
// probe lookup live here too, next to the encoding they depend on.

#include "Internal/MachineLearning/Sigmoid.h"

#include <orvane/compute/Math.h>

#include <cmath>
#include <cstdint>

namespace orvane {

inline constexpr uint32_t SG_LOBE_COUNT = 4;
inline constexpr uint32_t SG_PARAMETERS_PER_LOBE = 7;
inline constexpr uint32_t PROBE_PARAMETER_COUNT = SG_LOBE_COUNT * SG_PARAMETERS_PER_LOBE;

// Kernel record; the field order is fixed.
struct alignas(16) SphericalGaussian {
    compute::float3 axis{};
    compute::float3 color{};
    float lambda = 0.0f;
    float alpha = 0.0f;

    // Decodes the seven raw floats params[index .. index + 6]: cos(theta) =
    // 2 sigmoid(p0) - 1 and phi = pi (2 sigmoid(p1) - 1) with y as the polar
    // axis, so that an axis reaches every direction of the sphere (light
    // from below or behind is fitted by a lobe of its own, not by the tails
    // of lobes kept on one side), and the colour, sharpness and amplitude as
    // squares.
    void Parse(const float *params, uint32_t index) noexcept {
        const float c = 2.0f * nn::sigmoid(params[index + 0]) - 1.0f;
        const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
        const float phi = (2.0f * nn::sigmoid(params[index + 1]) - 1.0f) * 3.1415927f;
        axis = compute::float3{std::cos(phi) * s, c, std::sin(phi) * s};
        const float r = params[index + 2], g = params[index + 3], b = params[index + 4];
        color = compute::float3{r * r, g * g, b * b};
        lambda = params[index + 5] * params[index + 5];
        alpha = params[index + 6] * params[index + 6];
    }

    // The lobe's radiance towards the unit direction w.
    compute::float3 Evaluate(const compute::float3 &w) const noexcept {
        return (alpha * std::exp(lambda * (compute::dot(w, axis) - 1.0f))) * color;
    }
};
static_assert(sizeof(SphericalGaussian) == 48 && alignof(SphericalGaussian) == 16);

// The integral over the sphere of the product of two lobes:
// 2 pi alpha_a alpha_b e^(d - lambda_a - lambda_b) (1 - e^(-2 d)) / d with d the
// length of the sharpness-weighted axis sum. Where the weighted axes (nearly)
// cancel (both sharpness 0, or opposite axes of equal sharpness) d goes to 0
// and (1 - e^(-2 d)) / d to 2, the product becoming constant over the sphere:
// below d = 1e-3 the quotient is its series 2 - 2 d + 4/3 d^2, which the
// float quotient would lose to cancellation (and 0 / 0 at d = 0).
inline compute::float3 SGInnerProduct(const SphericalGaussian &a, const SphericalGaussian &b) noexcept {
    const compute::float3 u = a.lambda * a.axis + b.lambda * b.axis;
    const float dm = compute::length(u);
    const float e = std::exp(dm - a.lambda - b.lambda);
    const float p = e * a.alpha * b.alpha;
    const float s = dm >= 1e-3f ? ((6.2831855f * p) * (1.0f - std::exp(-2.0f * dm))) / dm
                                : (6.2831855f * p) * (2.0f - dm * (2.0f - 1.3333334f * dm));
    return s * a.color * b.color;
}

// The probe's radiance towards w: the sum of its four lobes.
inline compute::float3 EvaluateProbe(const float *params, const compute::float3 &w) noexcept {
    compute::float3 sum{0.0f};
    for (uint32_t k = 0; k < SG_LOBE_COUNT; ++k) {
        SphericalGaussian g;
        g.Parse(params, k * SG_PARAMETERS_PER_LOBE);
        sum = sum + g.Evaluate(w);
    }
    return sum;
}

// The mean over the three channels of the squared error between the probe's
// radiance towards w and the estimate L (0.333333 as the training has
// always used, not the float nearest 1/3).
inline float ProbeLoss(const float *params, const compute::float3 &w, const compute::float3 &L) noexcept {
    const compute::float3 diff = EvaluateProbe(params, w) - L;
    return compute::dot(diff, diff) * 0.333333f;
}

// ProbeLoss and its gradient with respect to the 28 raw floats.
inline float ProbeLossGradient(const float *params, const compute::float3 &w, const compute::float3 &L,
                               float *grads) noexcept {
    using compute::float3;
    SphericalGaussian lobes[SG_LOBE_COUNT];
    float3 values[SG_LOBE_COUNT];
    float3 sum{0.0f};
    for (uint32_t k = 0; k < SG_LOBE_COUNT; ++k) {
        lobes[k].Parse(params, k * SG_PARAMETERS_PER_LOBE);
        values[k] = lobes[k].Evaluate(w);
        sum = sum + values[k];
    }
    const float3 diff = sum - L;
    const float loss = compute::dot(diff, diff) * 0.333333f;
    // d loss / d (each lobe's value), the same for every lobe.
    const float3 dG = diff * (2.0f * 0.333333f);
    for (uint32_t k = 0; k < SG_LOBE_COUNT; ++k) {
        const float *p = params + k * SG_PARAMETERS_PER_LOBE;
        float *g = grads + k * SG_PARAMETERS_PER_LOBE;
        const SphericalGaussian &lobe = lobes[k];
        const float cosine = compute::dot(w, lobe.axis);
        const float e = std::exp(lobe.lambda * (cosine - 1.0f));
        const float scalar = lobe.alpha * e; // G = scalar * color
        const float dScalar = compute::dot(dG, lobe.color);
        // Colour: color.c = p[2 + c]^2.
        g[2] = dG.x * scalar * 2.0f * p[2];
        g[3] = dG.y * scalar * 2.0f * p[3];
        g[4] = dG.z * scalar * 2.0f * p[4];
        // Amplitude and sharpness.
        g[6] = dScalar * e * 2.0f * p[6];
        g[5] = dScalar * scalar * (cosine - 1.0f) * 2.0f * p[5];
        // Axis: dG/daxis = scalar * lambda * w * color.
        const float dCos = dScalar * scalar * lobe.lambda;
        const float sc = nn::sigmoid(p[0]);
        const float c = 2.0f * sc - 1.0f;
        const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
        const float sp = nn::sigmoid(p[1]);
        const float phi = (2.0f * sp - 1.0f) * 3.1415927f;
        const float cp = std::cos(phi), spn = std::sin(phi);
        // d axis / d c, with d s / d c = -c / s (zero at the pole, where s
        // vanishes and the azimuth no longer moves the axis).
        const float dsdc = s > 0.0f ? -c / s : 0.0f;
        const float3 dAxisdc{cp * dsdc, 1.0f, spn * dsdc};
        const float3 dAxisdphi{-spn * s, 0.0f, cp * s};
        g[0] = dCos * compute::dot(w, dAxisdc) * 2.0f * sc * (1.0f - sc);
        g[1] = dCos * compute::dot(w, dAxisdphi) * 6.2831855f * sp * (1.0f - sp);
    }
    return loss;
}

} // namespace orvane
