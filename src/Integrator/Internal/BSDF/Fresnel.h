#pragma once
// Fresnel terms of the microfacet lobes: the conductor Fresnel driven by the
// artist pair reflectivity / edge tint (Gulbrandsen 2014, "Artist Friendly
// Metallic Fresnel"), Schlick's approximation, the normal-incidence
// reflectance of a dielectric, the dielectric reflection lobe's choice
// between the two, and the total-internal-reflection test.

#include "Internal/Utility/ShadingMath.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane::bsdf {

// Bounds of the real index n that reflectivity r allows.
inline float n_min(float r) noexcept { return (1.0f - r) / (1.0f + r); }
inline float n_max(float r) noexcept { return (1.0f + std::sqrt(r)) / (1.0f - std::sqrt(r)); }

// Real index from reflectivity r and edge tint g: g n_min(r) + (1 - g) n_max(r).
inline float get_n(float r, float g) noexcept {
    return g * (1.0f - r) / (1.0f + r) + (1.0f - g) * (1.0f + std::sqrt(r)) / (1.0f - std::sqrt(r));
}

// Extinction coefficient that gives reflectivity r at normal incidence for
// index n.
inline float get_k(float r, float n) noexcept {
    return std::sqrt((1.0f / (1.0f - r)) * (r * (n + 1.0f) * (n + 1.0f) - (n - 1.0f) * (n - 1.0f)));
}

// A conductor's complex index of refraction n + ik per channel, from its
// reflectivity and edge tint, each clamped to [0.0001, 0.99999]: what a
// closure derives once from its metal's colors for every Fresnel evaluation
// of the lobe.
struct ConductorIndex {
    compute::float3 n{1.0f};
    compute::float3 k{0.0f};
};

inline ConductorIndex ConductorIndexOf(const compute::float3 &reflectivity, const compute::float3 &edgeTint) noexcept {
    using namespace compute;
    const float3 r = clamp(reflectivity, 0.0001f, 0.99999f);
    const float3 g = clamp(edgeTint, 0.0001f, 0.99999f);
    ConductorIndex index;
    for (size_t i = 0; i < 3; ++i) {
        index.n[i] = get_n(r[i], g[i]);
        index.k[i] = get_k(r[i], index.n[i]);
    }
    return index;
}

// Unpolarised reflectance of a conductor of complex index n + ik seen from a
// medium of index 1. cosTheta is used as given.
inline compute::float3 FresnelConductor(float cosTheta, const ConductorIndex &index) noexcept {
    using namespace compute;
    const float3 &n = index.n, &k = index.k;
    const float c = cosTheta;
    const float c2 = c * c;
    const float s2 = 1.0f - c2;
    const float3 n2 = n * n, k2 = k * k;
    const float3 t0 = n2 - k2 - float3{s2};
    const float3 a2b2 = sqrt(t0 * t0 + 4.0f * n2 * k2);
    const float3 t1 = a2b2 + float3{c2};
    const float3 a = sqrt(0.5f * (a2b2 + t0));
    const float3 t2 = (2.0f * c) * a;
    const float3 rs = (t1 - t2) / (t1 + t2);
    const float3 t3 = c2 * a2b2 + float3{s2 * s2};
    const float3 t4 = t2 * s2;
    const float3 rp = (rs * (t3 - t4)) / (t3 + t4);
    return 0.5f * (rp + rs);
}

// The same with n and k from the reflectivity and edge tint
// (ConductorIndexOf).
inline compute::float3 FresnelConductor(float cosTheta, const compute::float3 &reflectivity,
                                        const compute::float3 &edgeTint) noexcept {
    return FresnelConductor(cosTheta, ConductorIndexOf(reflectivity, edgeTint));
}

// (1 - c)^5.
template <typename T>
inline T f_schlick(const T &c) noexcept {
    const T w = T(1) - c;
    return (w * w * (w * w)) * w;
}

// Schlick's approximation lerp(R0, 1, (1 - |cos|)^5).
inline compute::float3 FastFresnel(const compute::float3 &r0, float cosTheta) noexcept {
    const float f = f_schlick(std::abs(cosTheta));
    return f * (compute::float3{1.0f} - r0) + r0;
}

// Normal-incidence reflectance ((eta - 1) / (eta + 1))^2 of a dielectric.
inline float SchlickR0FromEta(float eta) noexcept { return ((eta - 1.0f) * (eta - 1.0f)) / ((eta + 1.0f) * (eta + 1.0f)); }

// The reflectance of the dielectric reflection lobe at cosine c: the exact
// unpolarised reflectance of a smooth interface of relative index eta
// (FrDielectric, with its total internal reflection for eta below 1), or,
// with `schlick`, Schlick's approximation R0 + (1 - R0)(1 - |c|)^5 of the
// normal-incidence reflectance R0 = SchlickR0FromEta(eta), white at grazing
// angles, which an index and its inverse share. An index alone is the exact
// reflectance.
struct DielectricFresnel {
    float eta = 1.5f;
    bool schlick = false;

    DielectricFresnel(float eta, bool schlick = false) noexcept : eta{eta}, schlick{schlick} {}

    float operator()(float c) const noexcept {
        if (!schlick) return FrDielectric(c, eta);
        const float r0 = SchlickR0FromEta(eta);
        return r0 + (1.0f - r0) * f_schlick(std::min(std::abs(c), 1.0f));
    }
};

// True when no refracted direction exists: a is the incident direction, b
// the (microfacet) normal, eta the index on the incident side over the far
// side.
inline bool IsTIR(const compute::float3 &a, const compute::float3 &b, float eta) noexcept {
    const float d = compute::dot(a, b);
    return 1.0f - eta * eta * (1.0f - d * d) < 0.0f;
}

} // namespace orvane::bsdf
