#pragma once
// Isotropic 3-D Gaussians and their mixtures: densities and samples of
// points (the volume light's 64 lobes fitted to a volume's emission). The
// directional forms are in Gaussian3DDirectional.h.
//
// A mixture never normalizes its weights: sampling walks them in index
// order as they stand (the first lobe whose weight exceeds the remaining
// number; lobe 0 when none does), and densities use them as they stand.
// Normal variates use the cosine branch of Box-Muller with ln(1 - u) so that
// the logarithm stays finite for u in [0, 1).

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane::detail_gaussian {
// The integral over t > 0 of t^2 N(t w) along a unit direction w, for a
// normal density of covariance Sigma around d: with a = w' Sigma^-1 w,
// b = w' Sigma^-1 d, c = d' Sigma^-1 d and C the density's normalization,
// C exp(-(c - b^2/a)/2) s sqrt(2 pi) [(m^2 + s^2) Phi(m/s) + m s phi(m/s)],
// m = b / a, s = 1 / sqrt(a): the density over unit directions of the
// direction toward a point drawn from the Gaussian.
inline float DirectionalDensity(double a, double b, double c, double C) noexcept {
    constexpr double pi = 3.14159265358979323846;
    if (!(a > 0.0) || !(C > 0.0) || !std::isfinite(C)) return 0.0f;
    const double m = b / a, s = 1.0 / std::sqrt(a), z = m / s;
    const double q = std::max(0.0, c - b * b / a);
    const double Phi = 0.5 * std::erfc(-z / std::sqrt(2.0));
    const double phi = std::exp(-0.5 * z * z) / std::sqrt(2.0 * pi);
    const double p = C * std::exp(-0.5 * q) * s * std::sqrt(2.0 * pi) * ((m * m + s * s) * Phi + m * s * phi);
    return std::isfinite(p) && p > 0.0 ? static_cast<float>(p) : 0.0f;
}
} // namespace orvane::detail_gaussian

struct Gaussian3D {
    orvane::compute::float3 mu{};
    float sigma = 0.0f; // standard deviation, the same on every axis
    float sigma_1d = 0.0f;
    float mean_1d = 0.0f;
    orvane::compute::float3 directional_mu{}; // mu relative to a reference point
    orvane::compute::float3 pos_dir{};
    orvane::compute::float3 pos_center{};

    // exp(-|p - mu|^2 / (2 sigma^2)) / (2 pi sigma^2)^1.5.
    float pdf(const orvane::compute::float3 &p) const noexcept {
        const orvane::compute::float3 d = p - mu;
        const float s2 = sigma * sigma;
        return std::exp(-orvane::compute::dot(d, d) / (2.0f * s2)) / std::pow(orvane::compute::two_pi * s2, 1.5f);
    }

    // A normal variate of mean 0 and standard deviation s.
    static float sample_normal_dist(float s, const orvane::compute::float2 &xi) noexcept {
        return s * std::sqrt(-2.0f * std::log(1.0f - xi.x)) * std::cos(orvane::compute::two_pi * xi.y);
    }

    // Keeps `direction` (unit) as pos_dir and, as pos_center, the point of
    // the plane through `position` perpendicular to it that lies nearest to
    // mu: position plus the part of (mu - position) across the direction.
    void construct_pos(const orvane::compute::float3 &position, const orvane::compute::float3 &direction) noexcept {
        pos_dir = direction;
        const orvane::compute::float3 d = mu - position;
        pos_center = position + d - orvane::compute::dot(d, direction) * direction;
    }
};

template <unsigned N>
struct G3DMixture {
    Gaussian3D lobes[N];
    float weights[N] = {};

    // The lobe that a uniform number chooses.
    unsigned select(float xi) const noexcept {
        for (unsigned i = 0; i < N; ++i) {
            if (xi < weights[i]) return i;
            xi -= weights[i];
        }
        return 0u;
    }

    float pdf(const orvane::compute::float3 &p) const noexcept {
        float acc = 0.0f;
        for (unsigned i = 0; i < N; ++i) acc += lobes[i].pdf(p) * weights[i];
        return acc;
    }
    // One get1D chooses the lobe, then three get2D give the offsets along
    // x, y and z.
    template <typename SamplerT>
    orvane::compute::float3 sample_g3d(SamplerT &sampler) const noexcept {
        const Gaussian3D &lobe = lobes[select(sampler.get1D())];
        const float nx = Gaussian3D::sample_normal_dist(lobe.sigma, sampler.get2D());
        const float ny = Gaussian3D::sample_normal_dist(lobe.sigma, sampler.get2D());
        const float nz = Gaussian3D::sample_normal_dist(lobe.sigma, sampler.get2D());
        return lobe.mu + orvane::compute::float3{nx, ny, nz};
    }
};
