#pragma once
// Exponential-disk lobes on the unit disk and their two-lobe mixture: the
// centred density g(w) = sigma / (pi (1 - e^-sigma)) e^(-sigma |w|^2),
// carried by the disk automorphism w = (t q - s) / (s q - t) (s = sqrt(t^2 -
// 1), points as complex numbers; its own inverse, area factor
// 1 / |s q - t|^4) so that its peak lies at distance sqrt(1 - 1/t^2) from the
// centre, then turned by rot. FitDisk picks a lobe for a disk light seen
// from a shading point. Points are disk coordinates (x along
// cross(direction, up), y along up, divided by the radius).

#include "Internal/Records/LightShape.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

struct ExponentialDisk {
    float sigma = 0.0f;
    float t = 0.0f;
    float rot = 0.0f;

    static orvane::compute::float2 rotate_point(const orvane::compute::float2 &q, float a) noexcept {
        const float c = std::cos(a), s = std::sin(a);
        return orvane::compute::float2{q.x * c - q.y * s, q.x * s + q.y * c};
    }

    float pdf(const orvane::compute::float2 &p) const noexcept {
        const orvane::compute::float2 q = rotate_point(p, -rot);
        const float r2 = q.x * q.x + q.y * q.y;
        if (r2 > 1.0f) return 0.0f;
        const float s = std::sqrt(t * t - 1.0f);
        const float v = (2.0f * t) * s * q.x;
        const float an = (t * t - 1.0f) * r2 + t * t - v;
        const float ai = (t * t) * r2 + t * t - 1.0f - v;
        return (std::exp(-sigma * ai / an) / (an * an)) * (sigma / (orvane::compute::pi * (1.0f - std::exp(-sigma))));
    }

    orvane::compute::float2 sample(const orvane::compute::float2 &u) const noexcept {
        const float es = std::exp(-sigma);
        const float rho = -std::log(es + u.x * (1.0f - es)) / sigma;
        const float r = std::sqrt(std::max(rho, 0.0f)), phi = orvane::compute::two_pi * u.y;
        const float a = r * std::cos(phi), b = r * std::sin(phi);
        const float r2 = a * a + b * b;
        const float s = std::sqrt(t * t - 1.0f);
        const float d = (t * t - 1.0f) * r2 + t * t - (2.0f * t) * s * b;
        const float n = (t * s) * (r2 + 1.0f) - (2.0f * t * t - 1.0f) * b;
        return rotate_point(orvane::compute::float2{n / d, a / d}, rot);
    }
};

// The point type of a lobe is what its sample() returns: disk coordinates
// (float2) for ExponentialDisk, unit directions (float3) for NASG.
template <typename Lobe>
using MixturePoint =
    std::remove_cvref_t<decltype(std::declval<const Lobe &>().sample(std::declval<orvane::compute::float2>()))>;

// Lobes with weights. Densities skip lobes whose weight is not above 0, so a
// placeholder lobe of weight 0 is never evaluated.
template <typename Lobe, unsigned N>
struct MixtureModel {
    using Point = MixturePoint<Lobe>;

    Lobe lobes[N];
    float weights[N] = {};

    float pdf(const Point &p) const noexcept {
        float sum = 0.0f;
        for (unsigned i = 0; i < N; ++i)
            if (weights[i] > 0.0f) sum += weights[i] * lobes[i].pdf(p);
        return sum;
    }
    // xi chooses the lobe (lobe 0 when it is not below the weights' sum); it
    // does not enter the lobe's sampling.
    Point sample(float xi, const orvane::compute::float2 &u) const noexcept {
        float e = xi;
        unsigned k = 0;
        for (unsigned i = 0; i < N; ++i) {
            if (e < weights[i]) {
                k = i;
                break;
            }
            e -= weights[i];
        }
        return lobes[k].sample(u);
    }
};

// The lobe for a disk light seen from p: sigma 4, its peak toward the
// perpendicular foot of p (as far as sqrt(0.75) from the centre); rot is the
// negated polar angle of the foot. A foot on the axis gives t = 1, where the
// angle does not matter.
inline void FitDisk(const orvane::compute::float3 &p, const orvane::compute::float3 & /*direction*/,
                    const orvane::LightShapeClosure &closure, ExponentialDisk &lobe) noexcept {
    using namespace orvane::compute;
    const float R = closure.size.x;
    const float x = dot(p - closure.position, cross(closure.direction, closure.up)) / R;
    const float y = dot(p - closure.position, closure.up) / R;
    const float len = std::sqrt(x * x + y * y);
    lobe.rot = len > 0.0f ? -std::atan2(y / len, x / len) : 0.0f;
    lobe.sigma = 4.0f;
    const float rho = x * x + y * y;
    lobe.t = rho < 1.0f ? std::clamp(1.0f / std::sqrt(1.0f - rho), 1.0f, 2.0f) : 2.0f;
}
