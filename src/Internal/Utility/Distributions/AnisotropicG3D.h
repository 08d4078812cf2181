#pragma once
// Anisotropic 3-D Gaussian lobes and their mixtures, seen from an
// observation point: the density per unit solid angle of the direction
// towards a point drawn from the lobe, and the drawing of such directions.
// The splat light turns its table of 32 lobes (fitted to the splats by the
// scene's light code) into such a mixture at each shading point; the
// point-cloud fit (PointCloudFit.h) returns a lobe.
//
// Packed form, as lobe tables are stored: 12 floats per lobe, lobe i at
// float 12 i: mu (3), u (3), v (3), scale (3). n is not stored; a reader
// takes n = cross(u, v), so the stored axes must be right-handed.
//
// Samplers are a template parameter: anything with get1D() and get2D().

#include "Internal/Utility/Distributions/Gaussian3D.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane {

// An anisotropic 3-D Gaussian: centre mu, unit orthogonal axes u, v, n with
// standard deviations scale.x, .y, .z along them. A default lobe is all
// zero (its density divides by zero: callers fill it before use).
struct AnisotropicG3D {
    compute::float3 mu, scale, u, v, n, observation_point;

    // The isotropic lobe's error function: one approximation serves both.
    static float erf_approx(float x) noexcept { return Gaussian3D::erf_approx(x); }
    static float erfc_approx(float x) noexcept { return Gaussian3D::erfc_approx(x); }

    void construct_directional(const compute::float3 &p) noexcept { observation_point = p; }

    // The integral over t >= 0 of t^2 N(observation_point + t w), N the
    // lobe's density in space, in closed form. In the lobe's frame scaled
    // by 1 / scale the exponent along the ray is -(a t^2 + 2 b t + c) / 2;
    // completing the square leaves a one-sided Gaussian moment in t.
    // Needs construct_directional first; w is a unit vector.
    float pdf_directional(const compute::float3 &w) const noexcept {
        const compute::float3 d = observation_point - mu;
        const compute::float3 o{compute::dot(d, u), compute::dot(d, v), compute::dot(d, n)};
        const compute::float3 wl{compute::dot(w, u), compute::dot(w, v), compute::dot(w, n)};
        const compute::float3 ws{wl.x / scale.x, wl.y / scale.y, wl.z / scale.z};
        const compute::float3 os{o.x / scale.x, o.y / scale.y, o.z / scale.z};
        const float a = compute::dot(ws, ws);
        const float b = compute::dot(os, ws);
        const float c = compute::dot(os, os);
        const float A = std::sqrt(3.1415927f / (2.0f * a));
        const float F = erfc_approx(b / std::sqrt(2.0f * a));
        const float T1 = A * (1.0f / a + (b / a) * (b / a)) * F;
        const float T2 = (b / (a * a)) * std::exp(-(b * b) / (2.0f * a));
        const float E = std::exp((b * b) / (2.0f * a) - c / 2.0f);
        const float D = 15.749611f * scale.x * scale.y * scale.z;
        // The approximate error function can take T1 - T2 slightly below 0
        // for directions away from the lobe.
        return std::max(E * (T1 - T2) / D, 0.0f);
    }

    // A unit direction towards a point drawn from the lobe: three normal
    // variates, from one get2D each, along n, v and u in that order. The
    // logarithm takes 1 - r.x, as the isotropic lobe does, so that r.x = 0
    // (which samplers do return) gives a finite variate.
    template <typename SamplerT>
    void sample_directional(SamplerT &sampler, compute::float3 &w) const noexcept {
        const float z = Gaussian3D::sample_normal_dist(scale.z, sampler.get2D());
        const float y = Gaussian3D::sample_normal_dist(scale.y, sampler.get2D());
        const float x = Gaussian3D::sample_normal_dist(scale.x, sampler.get2D());
        const compute::float3 q = ((mu + u * x) + v * y) + n * z;
        w = compute::normalize(q - observation_point);
    }
};
static_assert(sizeof(AnisotropicG3D) == 96 && alignof(AnisotropicG3D) == 16);

// A mixture of N anisotropic lobes. The weights are used as they stand
// (never normalised); sampling assumes they sum to 1 and falls back to lobe
// 0 when they sum to less than the uniform number drawn.
template <unsigned N>
struct AG3DMixture {
    AnisotropicG3D gaussians[N];
    float weights[N] = {};

    void construct_directional(const compute::float3 &p) noexcept {
        for (unsigned i = 0; i < N; ++i) gaussians[i].construct_directional(p);
    }

    float pdf_directional(const compute::float3 &w) const noexcept {
        float pdf = 0.0f;
        for (unsigned i = 0; i < N; ++i) pdf += gaussians[i].pdf_directional(w) * weights[i];
        return pdf;
    }

    // One get1D chooses the lobe, then three get2D draw the direction
    // whichever lobe it is; pdf is the whole mixture's density at w.
    template <typename SamplerT>
    void sample_directional(SamplerT &sampler, compute::float3 &w, float &pdf) const noexcept {
        const unsigned k = detail_gaussian::SelectComponent(weights, sampler.get1D());
        gaussians[k].sample_directional(sampler, w);
        pdf = pdf_directional(w);
    }
};

} // namespace orvane
