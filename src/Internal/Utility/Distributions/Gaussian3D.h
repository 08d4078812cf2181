#pragma once
// Isotropic 3-D Gaussian lobes and their mixtures, as kernels use them for
// sampling. One lobe has three views of the same distribution:
// - points in space: pdf, sample_g3d (the volume light's 64 lobes fitted to
//   a volume's emission, the guided subsurface walk);
// - directions seen from a reference point: the direction towards a point
//   drawn from the lobe (Gaussian3DDirectional.h);
// - points on a plane through a reference point: the lobe projected onto
//   the plane (construct_pos, pdf_pos, sample_pos).
//
// A mixture never normalizes its weights: sampling walks them in index
// order as they stand (the first lobe whose weight exceeds the remaining
// number; lobe 0 when none does), and densities use them as they stand.
// Normal variates use the cosine branch of Box-Muller with ln(1 - u) so that
// the logarithm stays finite for u in [0, 1); 1 - u is uniform like u, so
// the distribution is the same.
//
// Every sampling operation draws the same number of dimensions whichever
// lobe it picks (one get1D for the lobe, then one get2D per normal
// variate), so threads stay in step in their sample sequences.

#include "Internal/MachineLearning/Sigmoid.h"
#include "Internal/MachineLearning/Softmax.h"
#include "Internal/Utility/Onb.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane::detail_gaussian {
// The component that a uniform number chooses from weights as they stand:
// the first whose weight exceeds what remains of the number, component 0
// when none does. Every mixture of lobes walks its weights this way.
template <unsigned N>
unsigned SelectComponent(const float (&weights)[N], float xi) noexcept {
    for (unsigned i = 0; i < N; ++i) {
        if (xi < weights[i]) return i;
        xi -= weights[i];
    }
    return 0u;
}
} // namespace orvane::detail_gaussian

// A kernel record (80 bytes, 16-byte aligned); a default one is all zero.
struct Gaussian3D {
    orvane::compute::float3 mu{};
    float sigma = 0.0f; // standard deviation, the same on every axis and on the plane
    float sigma_1d = 0.0f; // carried for the owner; no operation reads it
    float mean_1d = 0.0f;  // likewise
    orvane::compute::float3 directional_mu{}; // mu relative to a reference point
    orvane::compute::float3 pos_dir{};        // normal of the plane of the planar view
    orvane::compute::float3 pos_center{};     // foot of mu on that plane

    // exp(-|p - mu|^2 / (2 sigma^2)) / (2 pi sigma^2)^1.5.
    float pdf(const orvane::compute::float3 &p) const noexcept {
        const orvane::compute::float3 d = p - mu;
        const float s2 = sigma * sigma;
        return std::exp(-orvane::compute::dot(d, d) / (2.0f * s2)) / std::pow(orvane::compute::two_pi * s2, 1.5f);
    }

    // The error function by Abramowitz and Stegun 7.1.26 (absolute error
    // below 1.5e-7), odd, and exactly +-1 beyond 3.55 where the polynomial
    // no longer improves on it.
    static float erf_approx(float x) noexcept {
        const float s = x >= 0.0f ? 1.0f : -1.0f;
        const float a = std::abs(x);
        const float t = 1.0f / (1.0f + 0.3275911f * a);
        const float poly =
            t * (0.254829592f + t * (-0.284496736f + t * (1.421413741f + t * (-1.453152027f + t * 1.061405429f))));
        const float y = 1.0f - poly * std::exp(-a * a);
        return a > 3.55f ? s : s * y;
    }
    // 1 - erf_approx(x): exactly 0 above 3.55 and exactly 2 below -3.55.
    static float erfc_approx(float x) noexcept { return 1.0f - erf_approx(x); }

    // A normal variate of mean 0 and standard deviation s.
    static float sample_normal_dist(float s, const orvane::compute::float2 &xi) noexcept {
        return s * std::sqrt(-2.0f * std::log(1.0f - xi.x)) * std::cos(orvane::compute::two_pi * xi.y);
    }

    // A point drawn from the lobe; three get2D, for the x, y and z offsets.
    template <typename SamplerT>
    orvane::compute::float3 sample_g3d(SamplerT &sampler) const noexcept {
        const float nx = sample_normal_dist(sigma, sampler.get2D());
        const float ny = sample_normal_dist(sigma, sampler.get2D());
        const float nz = sample_normal_dist(sigma, sampler.get2D());
        return mu + orvane::compute::float3{nx, ny, nz};
    }

    // ---- planar view ----
    // The plane through o with normal d (unit); pos_center becomes the
    // orthogonal projection of mu onto it.
    void construct_pos(const orvane::compute::float3 &o, const orvane::compute::float3 &d) noexcept {
        pos_dir = d;
        Onb frame;
        frame.Construct(pos_dir);
        const orvane::compute::float3 l = mu - o;
        const orvane::compute::float3 local{orvane::compute::dot(l, frame.tangent),
                                            orvane::compute::dot(l, frame.binormal), 0.0f};
        pos_center = o + frame.GetInverseTransform(local);
    }
    // The 2-D normal density about pos_center, per unit area; x is expected
    // on the plane (the full 3-D distance is used).
    float pdf_pos(const orvane::compute::float3 &x) const noexcept {
        const orvane::compute::float3 d = x - pos_center;
        return std::exp(-orvane::compute::dot(d, d) / (2.0f * sigma * sigma)) /
               (sigma * sigma * orvane::compute::two_pi);
    }
    // A point on the plane from two uniform pairs, one per in-plane axis.
    orvane::compute::float3 sample_pos(const orvane::compute::float2 &u1,
                                       const orvane::compute::float2 &u2) const noexcept {
        Onb frame;
        frame.Construct(pos_dir);
        const float a = sample_normal_dist(sigma, u1);
        const float b = sample_normal_dist(sigma, u2);
        return pos_center + frame.GetInverseTransform(orvane::compute::float3{a, b, 0.0f});
    }
};
static_assert(sizeof(Gaussian3D) == 80 && alignof(Gaussian3D) == 16);

// A learned lobe width is stored as an unconstrained number r and decoded
// as maxSigma * sigmoid(r), so every width stays in (0, maxSigma] whatever
// an optimiser writes; encoding is its inverse for 0 < s < maxSigma.
inline float DecodeMixtureSigma(float raw, float maxSigma) noexcept { return orvane::nn::sigmoid(raw) * maxSigma; }
inline float EncodeMixtureSigma(float sigma, float maxSigma) noexcept {
    const float t = sigma / maxSigma;
    return std::log(t / (1.0f - t));
}

template <unsigned N>
struct G3DMixture {
    // A learned mixture's parameter block: per component k the mean
    // (4k .. 4k + 2) and the raw width (4k + 3), then N raw weights.
    static constexpr unsigned kParameterCount = 5u * N;

    float guidingFraction = 0.0f; // carried for the owner; no operation reads it
    Gaussian3D gaussians[N];
    float weights[N] = {};

    // Means, decoded widths and the softmax of the raw weights (clamped to
    // +-30, so the weights are positive and sum to 1) of a parameter block;
    // the views' fields are left for the construct operations.
    void fill_parameters(const float *block, float maxSigma) noexcept {
        for (unsigned k = 0; k < N; ++k) {
            gaussians[k].mu = orvane::compute::float3{block[4 * k], block[4 * k + 1], block[4 * k + 2]};
            gaussians[k].sigma = DecodeMixtureSigma(block[4 * k + 3], maxSigma);
            weights[k] = block[4 * N + k];
        }
        orvane::nn::softmax<N, 0, N>(weights);
    }

    // The lobe that a uniform number chooses.
    unsigned select(float xi) const noexcept { return orvane::detail_gaussian::SelectComponent(weights, xi); }

    float pdf(const orvane::compute::float3 &p) const noexcept {
        float acc = 0.0f;
        for (unsigned i = 0; i < N; ++i) acc += gaussians[i].pdf(p) * weights[i];
        return acc;
    }
    // One get1D chooses the lobe, then three get2D give the offsets along
    // x, y and z.
    template <typename SamplerT>
    orvane::compute::float3 sample_g3d(SamplerT &sampler) const noexcept {
        return gaussians[select(sampler.get1D())].sample_g3d(sampler);
    }

    // ---- planar view ----
    void construct_pos(const orvane::compute::float3 &o, const orvane::compute::float3 &d) noexcept {
        for (unsigned i = 0; i < N; ++i) gaussians[i].construct_pos(o, d);
    }
    float pdf_pos(const orvane::compute::float3 &x) const noexcept {
        float acc = 0.0f;
        for (unsigned i = 0; i < N; ++i) acc += gaussians[i].pdf_pos(x) * weights[i];
        return acc;
    }
    // One get1D chooses the lobe, then two get2D give the in-plane offsets.
    // No density is returned: pdf_pos of the point is the mixture's.
    template <typename SamplerT>
    orvane::compute::float3 sample_pos(SamplerT &sampler) const noexcept {
        const Gaussian3D &lobe = gaussians[select(sampler.get1D())];
        const orvane::compute::float2 u1 = sampler.get2D();
        const orvane::compute::float2 u2 = sampler.get2D();
        return lobe.sample_pos(u1, u2);
    }
};
