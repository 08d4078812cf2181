#pragma once
// Directional view of the isotropic 3-D Gaussians of Gaussian3D.h: densities
// over the unit directions from a reference point toward points drawn from a
// lobe (or a mixture), and sampling of such directions. construct_directional
// fixes the reference point: the lobe's `directional_mu` is then mu relative
// to it.
//
// The directional density of a lobe with relative mean m and deviation s at a
// unit direction w is the radial integral of the 3-D density:
//   p(w) = int_0^inf N(t w; m, s^2) t^2 dt.
// With b = dot(w, m) and |tw - m|^2 = (t - b)^2 + |m|^2 - b^2 it has the
// closed form
//   p(w) = (2 pi s^2)^-1.5 [ exp(-(|m|^2 - b^2) / 2s^2) s sqrt(pi/2)
//          (s^2 + b^2) (1 + erf(b / (s sqrt 2))) + b s^2 exp(-|m|^2 / 2s^2) ].
// b is taken as dot(w, m) rather than |m| dot(normalize(m), w), which is the
// same number but stays defined when the lobe sits at the reference point;
// |m|^2 - b^2 as |w x m|^2, the same number for a unit w, which keeps its
// precision where the lobe is far and narrow: there the difference of the
// two squares cancels every bit the exponent reads (a lobe 0.1 wide seen
// from 500 away would integrate to 3 over the sphere, 0.01 wide to 17).
//
// Samplers are a template parameter: anything with get1D() and get2D().

#include "Internal/Utility/Distributions/Gaussian3D.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane {

// 0 for a degenerate (non-positive) sigma. The rounding of the error
// function can give small negative values for directions away from the
// lobe; they are clamped to 0.
inline float pdf_directional(const Gaussian3D &g, const compute::float3 &direction) noexcept {
    if (!(g.sigma > 0.0f)) return 0.0f;
    const compute::float3 m = g.directional_mu;
    const float s = g.sigma, s2 = s * s;
    const float b = compute::dot(direction, m);
    const float m2 = compute::dot(m, m);
    const compute::float3 across = compute::cross(direction, m);
    const float perpendicular = compute::dot(across, across);
    const float along = 1.2533141f * s * std::exp(-perpendicular / (2.0f * s2)) * (s2 + b * b) *
                        (1.0f + Gaussian3D::erf_approx(b / (1.4142135f * s)));
    const float atOrigin = s2 * std::exp(-m2 / (2.0f * s2)) * b;
    return std::max(0.0f, (atOrigin + along) / (15.74961f * s2 * s));
}

// directional_mu := mu - origin.
inline void construct_directional(Gaussian3D &g, const compute::float3 &origin) noexcept {
    g.directional_mu = g.mu - origin;
}

// A unit direction toward a point drawn about directional_mu; three 2-D
// draws, for the x, y and z offsets in that order.
template <typename SamplerT>
void sample_directional(const Gaussian3D &g, SamplerT &sampler, compute::float3 &direction) noexcept {
    const float dx = Gaussian3D::sample_normal_dist(g.sigma, sampler.get2D());
    const float dy = Gaussian3D::sample_normal_dist(g.sigma, sampler.get2D());
    const float dz = Gaussian3D::sample_normal_dist(g.sigma, sampler.get2D());
    direction = compute::normalize(g.directional_mu + compute::float3{dx, dy, dz});
}

// directional_mu := mu - origin for every lobe.
template <unsigned N>
void construct_directional(G3DMixture<N> &mixture, const compute::float3 &origin) noexcept {
    for (unsigned i = 0; i < N; ++i) construct_directional(mixture.gaussians[i], origin);
}

// The weighted sum of the lobes' directional densities (weights as they
// stand; a zero weight contributes 0).
template <unsigned N>
float pdf_directional(const G3DMixture<N> &mixture, const compute::float3 &direction) noexcept {
    float result = 0.0f;
    for (unsigned i = 0; i < N; ++i) result += mixture.weights[i] * pdf_directional(mixture.gaussians[i], direction);
    return result;
}

// One 1-D draw selects a lobe against the weights (lobe 0 when they sum to
// less than the draw); a direction is sampled from it, and pdf is the
// density of the whole mixture for that direction.
template <unsigned N, typename SamplerT>
void sample_directional(const G3DMixture<N> &mixture, SamplerT &sampler, compute::float3 &direction,
                        float &pdf) noexcept {
    sample_directional(mixture.gaussians[mixture.select(sampler.get1D())], sampler, direction);
    pdf = pdf_directional(mixture, direction);
}

} // namespace orvane
