#include "Integrator/Internal/BSDF/MicrofacetSlab.h"

#include "Integrator/Internal/BSDF/BSDFFactory.h"
#include "Internal/Utility/Onb.h"

#include <algorithm>
#include <cmath>

namespace orvane::bsdf {

using compute::float2;
using compute::float3;

namespace {

const BSDFRegistration<MicrofacetSlab> microfacetSlabRegistration{BSDF_MICROFACET_SLAB};

constexpr float H = kSlabBandHalfHeight;
constexpr float T = kSlabThickness;

// The walk works in the frame of the current interface, whose exterior is
// always +z: the shading frame for the top layer, its mirror image in z about
// the bottom plane for the bottom layer.
float3 ToInterface(const float3 &d, int layer) noexcept { return layer == 0 ? d : float3{d.x, d.y, -d.z}; }
float InterfaceHeight(const float3 &p, int layer) noexcept { return layer == 0 ? p.z : -(p.z + T); }

} // namespace

float SlabGGXLambda(float c, float alpha) noexcept {
    const float tan2 = (1.0f - c * c) / std::max(c * c, 1e-8f);
    return 0.5f * (-1.0f + std::sqrt(1.0f + alpha * alpha * tan2));
}

float SlabHeightCdf(float h) noexcept { return compute::clamp(0.5f * (h / H + 1.0f), 0.0f, 1.0f); }

float2 SlabSampleGGXSlope(float theta, float u1, float u2) noexcept {
    float2 slope{0.0f, 0.0f};
    if (theta < 1e-4f) {
        const float r = std::sqrt(u1 / (1.0f - u1));
        const float phi = 6.2831855f * u2;
        return float2{r * std::cos(phi), r * std::sin(phi)};
    }
    const float tanTheta = std::sin(theta) / std::cos(theta);
    const float a = 0.5f * (std::cos(theta) + 1.0f);
    if (!(a >= 1e-4f)) return slope;
    const float A = (2.0f * u1 / std::cos(theta)) / (1.0f / a) - 1.0f;
    const float B = tanTheta;
    // At A = +-1 (u1 at either end of the visible range, which float
    // rounding hits about once in ten million draws) tau is infinite and the
    // slope NaN. Bounded, the slope is the finite limit that the draws next
    // to it approach; the bound only touches |A^2 - 1| < 1e-5, where float
    // cancellation leaves the unbounded slope no more accurate.
    const float tau = std::min(1.0f / (A * A - 1.0f), 1e5f);
    const float D = std::sqrt(std::max(0.0f, B * B * tau * tau - (A * A - B * B) * tau));
    const float x1 = B * tau - D, x2 = B * tau + D;
    slope.x = (A < 0.0f || x2 > 1.0f / tanTheta) ? x1 : x2;
    const float S = u2 > 0.5f ? 1.0f : -1.0f;
    const float v = u2 > 0.5f ? 2.0f * (u2 - 0.5f) : 2.0f * (0.5f - u2);
    const float z = v * (v * (v * 0.27385f - 0.73369f) + 0.46341f) /
                    (v * (v * (v * 0.093073f + 0.30942f) - 1.0f) + 0.597999f);
    slope.y = S * z * std::sqrt(1.0f + slope.x * slope.x);
    return slope;
}

float3 SlabSampleVisibleNormal(const float3 &w, float alpha, float u1, float u2) noexcept {
    const float3 ws = compute::normalize(float3{alpha * w.x, alpha * w.y, w.z});
    const float2 s = SlabSampleGGXSlope(std::acos(ws.z), u1, u2);
    const float phi = std::atan2(ws.y, ws.x);
    const float c = std::cos(phi), sn = std::sin(phi);
    const float2 r{c * s.x - sn * s.y, sn * s.x + c * s.y};
    return compute::normalize(float3{-alpha * r.x, -alpha * r.y, 1.0f});
}

float SlabFresnelDielectric(const float3 &w, const float3 &m, float eta) noexcept {
    const float c = compute::dot(w, m);
    const float ct2 = 1.0f - (1.0f - c * c) / (eta * eta);
    if (!(ct2 > 0.0f)) return 1.0f;
    const float ct = std::sqrt(ct2);
    const float Rs = (c - eta * ct) / (c + eta * ct);
    const float Rp = (eta * c - ct) / (eta * c + ct);
    return 0.5f * (Rs * Rs + Rp * Rp);
}

float3 SlabScatterDielectric(const float3 &w, float alpha, float eta, bool outside, bool &outsideAfter, float u1,
                             float u2, float uf) noexcept {
    const float eta_i = outside ? eta : 1.0f / eta;
    float3 m = SlabSampleVisibleNormal(float3{w.x, w.y, std::max(std::abs(w.z), 1e-6f)}, alpha, u1, u2);
    if (w.z < 0.0f) m = -m;
    const float F = SlabFresnelDielectric(w, m, eta_i);
    const bool reflect = uf < F;
    outsideAfter = reflect ? outside : !outside;
    const float c = compute::dot(w, m);
    const float ct = std::sqrt(std::max(0.0f, 1.0f - (1.0f - c * c) / (eta_i * eta_i)));
    const float3 r = -w + 2.0f * c * m;
    const float3 t = compute::normalize(m * (c / eta_i - ct) - w / eta_i);
    return reflect ? r : t;
}

float3 SlabReflectConductor(const float3 &w, float alpha, float u1, float u2, float &c) noexcept {
    float3 m = SlabSampleVisibleNormal(float3{w.x, w.y, std::max(std::abs(w.z), 1e-6f)}, alpha, u1, u2);
    if (w.z < 0.0f) m = -m;
    c = std::abs(compute::dot(w, m));
    return -w + 2.0f * c * m;
}

float3 SlabMetalFresnel(float c, const float3 &reflectivity, const float3 &edgeTint) noexcept {
    float3 result;
    for (int i = 0; i < 3; ++i) {
        const float r = compute::clamp(reflectivity[i], 1e-4f, 0.99999f);
        const float g = compute::clamp(edgeTint[i], 1e-4f, 0.99999f);
        const float sr = std::sqrt(r);
        const float n = g * (1.0f - r) / (1.0f + r) + (1.0f - g) * (1.0f + sr) / (1.0f - sr);
        const float k = std::sqrt((r * (n + 1.0f) * (n + 1.0f) - (n - 1.0f) * (n - 1.0f)) / (1.0f - r));
        // The exact Fresnel term of a conductor of index n + ik.
        const float c2 = c * c, s2 = 1.0f - c2;
        const float t0 = n * n - k * k - s2;
        const float q = std::sqrt(t0 * t0 + 4.0f * n * n * k * k);
        const float t1 = q + c2;
        const float a = std::sqrt(0.5f * (q + t0));
        const float t2 = 2.0f * c * a;
        const float Rs = (t1 - t2) / (t1 + t2);
        const float t3 = c2 * q + s2 * s2;
        const float t4 = t2 * s2;
        const float Rp = Rs * (t3 - t4) / (t3 + t4);
        result[i] = 0.5f * (Rp + Rs);
    }
    return result;
}

SurfaceSample MicrofacetSlab::SampleClosure(SamplerState &, SamplerState &secondSampler, const float3 &wo,
                                            const SurfaceClosure *closure, const ShaderGlobals *sg,
                                            SubsurfaceProfile &profile, bool) const {
    Onb frame{};
    frame.Construct(closure->normal, sg->tangent);
    const float3 wl = compute::normalize(frame.GetTransform(wo));
    const float rs = compute::clamp(closure->specularRoughness, 0.001f, 1.0f);
    const float re = compute::clamp(closure->extraRoughness, 0.001f, 1.0f);
    const float alphaS = rs * rs, alphaE = re * re;
    const float eta = sg->backFacing ? 1.0f / closure->specularIOR : closure->specularIOR;

    float3 position{0.0f, 0.0f, H};
    float3 direction = -wl;
    bool outside = true;
    int layer = 0;
    int events = 0;
    float3 throughput{1.0f};
    const bool metalBase = secondSampler.get1D() < closure->metalnessTransmissionSheen.x;

    while (events < kSlabMaxEvents) {
        // From inside the slab the band ahead of the direction of travel.
        if (!outside) layer = direction.z > 0.0f ? 0 : 1;
        const float3 w = ToInterface(direction, layer);
        const float h = InterfaceHeight(position, layer);
        const float lambda = std::abs(w.z) < 0.9999f ? SlabGGXLambda(std::abs(w.z), alphaE) : 0.0f;
        const bool up = w.z > 0.0f;
        const float u = secondSampler.get1D();

        // The next normalized hit height in the band, or the band exit.
        float n;
        bool exits = false;
        if (outside && events > 0) {
            // Continuing on the exterior side after a hit: with heights
            // uniform in the band the next facet lies at hn u^(-+1/Lambda).
            const float hn = std::max(SlabHeightCdf(h), 1e-6f);
            if (lambda <= 1e-6f) {
                n = up ? 2.0f : -1.0f;
            } else {
                const float k = -std::log(std::max(u, 1e-6f)) / lambda;
                n = up ? hn * std::exp(k) : hn * std::exp(-k);
            }
            exits = up ? n >= 1.0f : n <= 0.0f;
        } else {
            // Entering a band: always hit, at u^(1/(1+Lambda)) from the side
            // entered.
            const float p = std::pow(u, 1.0f / (1.0f + lambda));
            n = up ? 1.0f - p : p;
        }

        // The travel along z below divides by the direction's height; a walk
        // running (almost) horizontally ends where it is, at a band exit and
        // at a scattering alike.
        if (std::abs(direction.z) < 1e-6f) break;
        if (exits) {
            const float hb = up ? H : -H;
            position = position + direction * ((hb - h) / w.z);
            if (up) break; // out of the top (reflection) or the bottom (transmission)
            ++events;
            layer = 1 - layer;
            position.z = layer == 0 ? -H : -T + H;
            continue;
        }

        const float nc = compute::clamp(n, 1e-6f, 0.999999f);
        const float hz = H * (2.0f * nc - 1.0f);
        const float targetZ = layer == 0 ? hz : -T - hz;
        position = position + direction * ((targetZ - position.z) / direction.z);
        bool outsideAfter = outside;
        float3 m;
        if (layer == 0 || !metalBase) {
            const float u1 = secondSampler.get1D();
            const float u2 = secondSampler.get1D();
            const float u3 = secondSampler.get1D();
            m = SlabScatterDielectric(-w, alphaE, eta, outside, outsideAfter, u3, u2, u1);
        } else {
            const float u1 = secondSampler.get1D();
            const float u2 = secondSampler.get1D();
            float c = 0.0f;
            m = SlabReflectConductor(-w, alphaS, u2, u1, c);
            outsideAfter = false;
            throughput = throughput * SlabMetalFresnel(c, closure->baseColor, closure->specularColor);
        }
        direction = ToInterface(m, layer);
        outside = outsideAfter;
        ++events;
    }

    // The lateral travel stays, the height is dropped.
    position.z = 0.0f;
    const float3 d = compute::normalize(frame.GetInverseTransform(direction));
    SurfaceSample s;
    s.diffuse_value = throughput;
    s.glossy_value = float3{0.0f};
    s.diffuse_event = 0u;
    s.glossy_event = 0u;
    s.wi = d;
    s.pdf = 1.0f;
    s.delta = true;
    s.new_position = (sg->position + frame.GetInverseTransform(position)) + d * 1e-4f;
    s.position_moved = true;
    profile.active = false;
    return s;
}

SurfaceEvaluation MicrofacetSlab::EvaluateClosure(const SurfaceClosure *, const float3 &, const float3 &,
                                                  const SubsurfaceProfile &, const ShaderGlobals *) const {
    return SurfaceEvaluation{};
}

} // namespace orvane::bsdf
