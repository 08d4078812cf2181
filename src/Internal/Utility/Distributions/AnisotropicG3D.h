#pragma once
// The anisotropic 3-D Gaussian record of the Gaussian-splat code: the
// splat light's lobes and the point-cloud fit (PointCloudFit.h) produce it.
// Its directional density and sampling serve the splat light.

#include "Internal/Utility/Distributions/Gaussian3D.h"

#include <orvane/compute/Math.h>

#include <cmath>

namespace orvane {

// An anisotropic 3-D Gaussian: centre mu, unit orthogonal axes u, v, n with
// standard deviations scale.x, .y, .z, seen from observation_point.
struct AnisotropicG3D {
    compute::float3 mu, scale, u, v, n, observation_point;

    // Density per unit solid angle of the direction from observation_point
    // toward a point drawn from the Gaussian: the integral over t > 0 of the
    // Gaussian's density at o + t w times t^2, in closed form. The density
    // is taken in the frame (u, v, n) scaled by `scale`.
    float pdf_directional(const compute::float3 &w) const noexcept {
        const compute::float3 d = mu - observation_point;
        const compute::float3 iw{compute::dot(w, u) / scale.x, compute::dot(w, v) / scale.y,
                                 compute::dot(w, n) / scale.z};
        const compute::float3 id{compute::dot(d, u) / scale.x, compute::dot(d, v) / scale.y,
                                 compute::dot(d, n) / scale.z};
        const double C = 1.0 / (std::pow(2.0 * 3.14159265358979323846, 1.5) * double(scale.x) * scale.y * scale.z);
        return detail_gaussian::DirectionalDensity(compute::dot(iw, iw), compute::dot(iw, id), compute::dot(id, id), C);
    }

    // A unit direction from observation_point toward a point drawn from the
    // Gaussian: three normal variates by Box-Muller (cosine branch), each
    // from its own 2-D sample, in the order n, v, u. ln(1 - r0) keeps the
    // logarithm finite for r0 in [0, 1).
    template <typename SamplerT>
    void sample_directional(SamplerT &sampler, compute::float3 &w) const noexcept {
        const auto normal = [&sampler](float sigma) {
            const compute::float2 r = sampler.get2D();
            return std::sqrt(-2.0f * std::log(1.0f - r.x)) * sigma * std::cos(orvane::compute::two_pi * r.y);
        };
        const float gn = normal(scale.z);
        const float gv = normal(scale.y);
        const float gu = normal(scale.x);
        const compute::float3 x = ((mu + u * gu) + v * gv) + n * gn;
        w = compute::normalize(x - observation_point);
    }
};
static_assert(sizeof(AnisotropicG3D) == 96 && alignof(AnisotropicG3D) == 16);

} // namespace orvane
