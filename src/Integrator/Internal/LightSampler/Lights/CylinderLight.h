#pragma once
// Cylinder light: an open tube (no caps) emitting from its outer lateral
// surface; centre `position`, unit axis `up`, full length size.x, radius
// size.y, with `direction` (perpendicular to up) as the second axis of its
// frame X = cross(direction, up), Y = direction, Z = up.
//
// Sampling picks a point uniformly in area over the lateral surface
// (pA = 1 / (2 pi R L)); its solid-angle density is pA d^2 / |cos|. A ray
// meets the tube at the nearest intersection in front of its origin that
// lies within the tube's length; only the outer side emits, so a point on
// the far side of the tube (or any wall seen from inside it) has density 0
// both when sampled and when evaluated.

#include "Internal/Records/LightSample.h"
#include "Internal/Records/LightShape.h"
#include "Integrator/Internal/LightSampler/Lights/LightShapeTraits.h"

#include <orvane/compute/Math.h>

#include <cmath>

// Ray (o, unit w) against the open tube with axis end points pa, pb and
// radius r: the nearest intersection at t > 0 within the tube's length, with
// the outward normal there. t and n are written only on a hit. A ray
// parallel to the axis never hits.
inline bool CylinderIntersection(const orvane::compute::float3 &o, const orvane::compute::float3 &w,
                                 const orvane::compute::float3 &pa, const orvane::compute::float3 &pb, float r,
                                 float &t, orvane::compute::float3 &n) noexcept {
    using namespace orvane::compute;
    const float3 m = 0.5f * (pa + pb);
    const float len = length(pb - pa);
    const float3 ax = (pb - pa) / len;
    const float hl = len * 0.5f;
    const float3 oc = o - m;
    // The quadratic in double precision: near grazing incidence its
    // discriminant cancels, and the hit's cosine (hence the density) is as
    // accurate as that difference.
    const auto ddot = [](const float3 &a, const float3 &b) {
        return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    };
    const double cw = ddot(ax, w), co = ddot(ax, oc);
    const double k2 = 1.0 - cw * cw;
    const double k1 = ddot(oc, w) - co * cw;
    const double k0 = ddot(oc, oc) - co * co - double(r) * r;
    double h = k1 * k1 - k2 * k0;
    if (!(h >= 0.0) || !(k2 > 0.0)) return false;
    h = std::sqrt(h);
    // Both roots, nearer first: a tube around or behind the origin is met
    // at its first wall in front of the ray, never at a negative distance.
    const double roots[2] = {(-k1 - h) / k2, (-k1 + h) / k2};
    for (const double tau : roots) {
        const double y = co + tau * cw;
        if (!(tau > 0.0) || !(std::abs(y) < hl)) continue;
        t = static_cast<float>(tau);
        const double nx = oc.x + tau * w.x - ax.x * y, ny = oc.y + tau * w.y - ax.y * y,
                     nz = oc.z + tau * w.z - ax.z * y;
        const double nl = std::sqrt(nx * nx + ny * ny + nz * nz);
        n = float3{static_cast<float>(nx / nl), static_cast<float>(ny / nl), static_cast<float>(nz / nl)};
        return true;
    }
    return false;
}

// The same test against a cylinder light; true with the solid-angle density
// of the point when the ray meets the outer (emitting) side. t is written
// whenever the tube is hit.
inline bool CylinderLightIntersection(const orvane::LightShapeClosure &c, const orvane::compute::float3 &o,
                                      const orvane::compute::float3 &w, float &t, float &pdf) noexcept {
    using namespace orvane::compute;
    pdf = 0.0f;
    const float L = c.size.x, R = c.size.y;
    const float3 pb = c.position + (c.up * L) * 0.5f;
    const float3 pa = c.position + (c.up * L) * -0.5f;
    float3 n{};
    if (!CylinderIntersection(o, w, pa, pb, R, t, n) || !(dot(w, n) <= 0.0f)) return false;
    pdf = 1.0f / ((L * R) * orvane::compute::two_pi);
    pdf = pdf / (std::abs(dot(n, -w)) / (t * t));
    return true;
}

namespace orvane {

inline void EvaluateCylinderLight(LightEvaluation &eval, const LightShapeClosure &closure, const compute::float3 &o,
                                  const compute::float3 &w) noexcept {
    float density = 0.0f, t = 0.0f;
    eval.pdf = 0.0f;
    if (CylinderLightIntersection(closure, o, w, t, density)) eval.pdf = density;
    eval.radiance = compute::float3{1.0f, 1.0f, 1.0f};
    eval.distance = t;
}

namespace detail {
// The point of the tube's lateral surface for u (height fraction, angle
// fraction), uniform by area, and its outward normal.
inline compute::float3 CylinderPoint(const LightShapeClosure &closure, const compute::float2 &u,
                                     compute::float3 &n) noexcept {
    const float L = closure.size.x, R = closure.size.y;
    const float h = -L * 0.5f + u.x * L;
    const float phi = u.y * orvane::compute::two_pi;
    const compute::float3 X = compute::cross(closure.direction, closure.up);
    const compute::float3 radial = X * (R * std::cos(phi)) + closure.direction * (R * std::sin(phi));
    n = compute::normalize(radial);
    return closure.position + radial + closure.up * h;
}
} // namespace detail

// uv reports the 2-D sample itself (height fraction, angle fraction).
inline void SampleCylinderLight(LightSample &sample, const LightShapeClosure &closure,
                                const compute::float3 &p, const compute::float2 &u) noexcept {
    const float L = closure.size.x, R = closure.size.y;
    compute::float3 n{};
    const compute::float3 x = detail::CylinderPoint(closure, u, n);
    const compute::float3 d = x - p;
    sample.distance = compute::length(d);
    sample.direction = d / sample.distance;
    const float cosLight = compute::dot(n, sample.direction);
    sample.pdf = 1.0f / ((L * R) * orvane::compute::two_pi);
    sample.pdf = sample.pdf / (std::abs(cosLight) / (sample.distance * sample.distance));
    sample.radiance = compute::float3{1.0f, 1.0f, 1.0f};
    sample.uv = u;
    // The far side faces away from p; a grazing point has no finite density.
    if (!(cosLight < 0.0f) || !std::isfinite(sample.pdf)) sample.pdf = 0.0f;
}

// A tube's photons leave a uniform point of its lateral surface (density
// 1 / (2 pi R L)) about the outward normal; uv is the sample, as its
// next-event samples report.
inline LightEmitter EmitCylinderLight(const LightShapeClosure &c, const compute::float2 &u) noexcept {
    LightEmitter e;
    compute::float3 n{};
    e.kind = LightEmitterKind::surface;
    e.position = detail::CylinderPoint(c, u, n);
    e.frame.Construct(n);
    e.pdfScale = 1.0f;
    e.pdfMeasure = (c.size.x * c.size.y) * orvane::compute::two_pi;
    e.power = compute::float3{1.0f};
    e.uv = u;
    return e;
}

// The light table's cylinder lights.
struct CylinderLightShape : LightShapeDefaults {
    static constexpr LIGHT_TYPE type = LIGHT_CYLINDER;
    static constexpr LightReach reach = LightReach::box;
    static constexpr LightFrame frame = LightFrame::axis;
    static constexpr PhotonStart photons = PhotonStart::onLight;

    static float BoxHalfSize(const LightShapeClosure &c) noexcept {
        return std::sqrt(0.25f * c.size.x * c.size.x + c.size.y * c.size.y);
    }

    static CPULightBounds Bound(const LightBoundInputs &in) noexcept {
        CPULightBounds b;
        b.b = Cube(in.position, MaxSize(in.sx, in.sy));
        b.w = in.direction;
        b.phi = 2.0f * in.intensity * kPi * in.sx * in.sy;
        SetCones(b, kPi, -1.0f, kPiOver2, 0.0f);
        b.twoSided = true;
        return b;
    }

    template <typename SamplerT>
    static void Sample(const LightTableEntry &e, const LightShapeContext &, LightSample &sample,
                       const ShaderGlobals &globals, const compute::float2 &u, SamplerT &) noexcept {
        SampleCylinderLight(sample, e.closure, globals.position, u);
    }

    static void Evaluate(const LightTableEntry &e, const LightShapeContext &, LightEvaluation &eval,
                         const compute::float3 &o, const compute::float3 &w, float) noexcept {
        EvaluateCylinderLight(eval, e.closure, o, w);
    }

    static LightEmitter Emit(const LightTableEntry &e, const LightShapeContext &, const compute::float2 &u) noexcept {
        return EmitCylinderLight(e.closure, u);
    }
};

} // namespace orvane
