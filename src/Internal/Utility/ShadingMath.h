#pragma once
// Shading maths of kernel code: ray-origin offsets, reflection and
// refraction, dielectric Fresnel, the Henyey-Greenstein phase function, the
// repair of shading normals and the trigonometry of local-frame directions
// (z is the normal).

#include "Internal/Utility/KernelConversion.h"
#include "Internal/Utility/Onb.h"

#include <orvane/compute/Math.h>

namespace orvane::kernel_math {

using namespace orvane::compute;

// Luminance of linear rgb with the weights every kernel uses.
inline float luminance(const float3 &rgb) noexcept { return rgb.x * 0.21f + rgb.y * 0.71f + rgb.z * 0.08f; }

// x^N for an exponent known at compile time, by repeated squaring: no pow
// call and no loop (x^22 is eight multiplications). Pow<0> is 1 whatever x
// is, NaN included.
template <unsigned N>
inline float Pow(float x) noexcept {
    if constexpr (N == 0) {
        return 1.0f;
    } else if constexpr (N == 1) {
        return x;
    } else {
        const float h = Pow<N / 2>(x);
        return (h * h) * Pow<N % 2>(x);
    }
}

// Moves a ray origin off a surface along n by a few units in the last place
// (Wächter and Binder, "A Fast and Robust Method for Avoiding
// Self-Intersection", Ray Tracing Gems, 2019), with an integer scale of 8
// where the published method uses 256. Components near zero, where ulps are
// tiny, move by a fixed 2^-16 along n instead.
inline float3 offset_ray(const float3 &p, const float3 &n) noexcept {
    constexpr float origin = 1.0f / 32.0f;
    constexpr float floatScale = 1.0f / 65536.0f;
    constexpr float intScale = 8.0f;
    float3 result;
    for (size_t i = 0; i < 3; ++i) {
        // Truncation toward zero: components of n below 1/8 give no integer
        // offset. Adding to the bit pattern of a negative float lowers its
        // magnitude, so the offset is negated there to move along n.
        const uint32_t of = static_cast<uint32_t>(float_to_int(intScale * n[i]));
        const uint32_t bits = as<uint32_t>(p[i]) + (p[i] < 0.0f ? 0u - of : of);
        const float pi = as<float>(bits);
        const float pf = p[i] + floatScale * n[i];
        result[i] = std::abs(p[i]) < origin ? pf : pi;
    }
    return result;
}

// Mirror reflection of i (pointing toward the surface) about n; not
// normalized.
template <size_t N>
inline Vector<float, N> reflect(const Vector<float, N> &i, const Vector<float, N> &n) noexcept {
    return i - (2.0f * n) * dot(n, i);
}

// Refraction of wi (pointing toward the surface) through a boundary with
// normal n, eta being the index on the incident side over the far side. Writes
// the normalized refracted direction and returns true, or on total internal
// reflection writes the mirror direction and returns false.
template <size_t N>
inline bool refract(Vector<float, N> &wt, const Vector<float, N> &wi, const Vector<float, N> &n, float eta) noexcept {
    const float c = dot(wi, n);
    const float k = 1.0f - eta * eta * (1.0f - c * c);
    if (k < 0.0f) {
        wt = wi - 2.0f * dot(n, wi) * n;
        return false;
    }
    wt = normalize(eta * wi - (eta * c + std::sqrt(k)) * n);
    return true;
}

// Unpolarised Fresnel reflectance of a smooth dielectric boundary; c is the
// cosine of the incident direction against the normal, eta the index on the
// side opposite the normal over the index on the normal's side. A negative c
// means incidence from the other side.
inline float FrDielectric(float c, float eta) noexcept {
    c = clamp(c, -1.0f, 1.0f);
    if (c < 0.0f) {
        eta = 1.0f / eta;
        c = -c;
    }
    const float s2i = 1.0f - c * c;
    const float s2t = s2i / (eta * eta);
    if (s2t >= 1.0f) return 1.0f; // total internal reflection
    const float ct = std::sqrt(1.0f - s2t);
    const float rparl = (eta * c - ct) / (eta * c + ct);
    const float rperp = (c - eta * ct) / (c + eta * ct);
    return (rparl * rparl + rperp * rperp) / 2.0f;
}

// The largest anisotropy |g| of a Henyey-Greenstein lobe whose draws and
// density agree in single precision, as measured (PhaseSamplingTest): the
// drawn directions follow the density (chi-square over 192 bins of equal
// probability, 400,000 draws: 200 at 0.99999 as at 0.9, 255 at 0.999995, 437
// at 0.999997, the 0.1 % limit 283) and it integrates to 1 over the sphere.
// A lobe of g beyond it (a user's value, a texture's) is this one; a NaN g
// is isotropic. At g = 1 itself the density is 0 / 0 and a draw never turns:
// a medium of albedo 1 lost most of its light.
inline constexpr float kMaxPhaseAnisotropy = 0.99999f;

inline float HeldAnisotropy(float g) noexcept {
    if (std::abs(g) <= kMaxPhaseAnisotropy) return g;
    return std::isnan(g) ? 0.0f : std::copysign(kMaxPhaseAnisotropy, g);
}

// Henyey-Greenstein phase function; wo is the direction light travels before
// scattering, so g > 0 favours wi = wo. Its denominator 1 + g^2 - 2 g cos is
// taken as (1 - |g|)^2 + 2 |g| v, v the versine from the lobe's peak (wo, or
// -wo for g < 0) from the chord to it: near the peak of a steep lobe the
// cosine's rounding would swamp (1 - |g|)^2.
inline float hg_pdf(const float3 &wo, const float3 &wi, float g) noexcept {
    g = HeldAnisotropy(g);
    const float a = std::abs(g);
    const float3 chord = g >= 0.0f ? wi - wo : wi + wo;
    const float d = (1.0f - a) * (1.0f - a) + a * dot(chord, chord);
    return 0.07957747f * ((1.0f - a) * (1.0f + a)) / (d * std::sqrt(d));
}

// Samples wi from the Henyey-Greenstein lobe around wo and returns its
// density, which is hg_pdf(wo, wi, g). The versine from the lobe's peak is
// drawn in a form without cancellation (the inverse of the lobe's
// distribution, (s^2 - (1 - |g|)^2) / (2 |g|) with
// s = (1 - g^2) / (1 - |g| + 2 |g| u), factored), so that a steep lobe keeps
// its width. Near-isotropic lobes (|g| < 1e-5) sample the sphere uniformly.
inline float sample_hg(const float3 &wo, float3 &wi, const float2 &u, float g) noexcept {
    g = HeldAnisotropy(g);
    const float3 travel = wo; // wi may be wo
    const float a = std::abs(g);
    float v = 2.0f * u.x;
    if (a >= 1e-5f) {
        const float q = 1.0f - a + 2.0f * a * u.x;
        const float s = (1.0f - a) * (1.0f + a) / q;
        v = (1.0f - a) * (1.0f - u.x) * (s + 1.0f - a) / q;
    }
    v = std::clamp(v, 0.0f, 2.0f);
    const float sinTheta = std::sqrt(v * (2.0f - v));
    const float phi = 6.2831855f * u.y;
    Onb frame;
    frame.Construct(g >= 0.0f ? travel : -travel);
    wi = frame.GetInverseTransform(float3{sinTheta * std::cos(phi), sinTheta * std::sin(phi), 1.0f - v});
    return hg_pdf(travel, wi, g);
}

// Tilts the shading normal n toward the geometric normal ng just enough that
// the mirror reflection of the view direction wo stays above the geometric
// surface; returns n when it already does.
inline float3 CorrectNormalBias(const float3 &ng, const float3 &wo, const float3 &n) noexcept {
    const float3 r = 2.0f * dot(n, wo) * n - wo;
    const float t = std::min(0.9f * dot(ng, wo), 0.01f);
    if (dot(ng, r) >= t) return n;

    const float3 x = normalize(n - dot(n, ng) * ng);
    const float ix = dot(wo, x), iz = dot(wo, ng);
    const float a = ix * ix + iz * iz;
    const float b = std::sqrt(ix * ix * (a - t * t));
    const float e = iz * t + a;
    const float f = 0.5f / a;
    // The two candidates for the squared component along ng of the new normal.
    const float z1 = f * (b + e), z2 = f * (e - b);
    bool valid1 = z1 > 1e-5f && z1 <= 1.00001f;
    bool valid2 = z2 > 1e-5f && z2 <= 1.00001f;

    float2 m{0.0f, 0.0f}; // (along x, along ng)
    if (valid1 && valid2) {
        const float2 m1{std::sqrt(1.0f - z1), std::sqrt(z1)};
        const float2 m2{std::sqrt(1.0f - z2), std::sqrt(z2)};
        // Heights of the mirrored view directions above the surface.
        const float r1 = 2.0f * (m1.x * ix + m1.y * iz) * m1.y - iz;
        const float r2 = 2.0f * (m2.x * ix + m2.y * iz) * m2.y - iz;
        valid1 = r1 >= 1e-5f;
        valid2 = r2 >= 1e-5f;
        if (valid1 && valid2) m = r1 < r2 ? m1 : m2; // the lower reflection
        else m = r1 > r2 ? m1 : m2;
    } else if (valid1 || valid2) {
        const float z = valid1 ? z1 : z2;
        m = float2{std::sqrt(1.0f - z), std::sqrt(z)};
    } else {
        return ng;
    }
    return normalize(std::max(0.01f, m.x) * x + std::max(0.01f, m.y) * ng);
}

// Scales the tilt of a tangent-space normal by k in place; a normal with no
// tilt left becomes (0, 0, 1).
inline void ApplyNormalIntensity(float3 &n, float k) noexcept {
    if (std::abs(n.z) < 0.99999f) {
        n.x = n.x * k;
        n.y = n.y * k;
    }
    const float3 normalized = normalize(n);
    n = std::abs(n.x) + std::abs(n.y) > 1e-5f ? normalized : float3{0.0f, 0.0f, 1.0f};
}

inline float Sin2Theta(const float3 &w) noexcept { return std::max(0.0f, 1.0f - w.z * w.z); }
inline float SinTheta(const float3 &w) noexcept { return std::sqrt(Sin2Theta(w)); }
inline float CosPhi(const float3 &w) noexcept {
    const float s = SinTheta(w);
    return s != 0.0f ? clamp(w.x / s, -1.0f, 1.0f) : 1.0f;
}
inline float SinPhi(const float3 &w) noexcept {
    const float s = SinTheta(w);
    return s != 0.0f ? clamp(w.y / s, -1.0f, 1.0f) : 0.0f;
}

} // namespace orvane::kernel_math

using orvane::kernel_math::ApplyNormalIntensity;
using orvane::kernel_math::CorrectNormalBias;
using orvane::kernel_math::CosPhi;
using orvane::kernel_math::FrDielectric;
using orvane::kernel_math::hg_pdf;
using orvane::kernel_math::offset_ray;
using orvane::kernel_math::Pow;
using orvane::kernel_math::reflect;
using orvane::kernel_math::refract;
using orvane::kernel_math::sample_hg;
using orvane::kernel_math::Sin2Theta;
using orvane::kernel_math::SinPhi;
using orvane::kernel_math::SinTheta;
