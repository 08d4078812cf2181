#pragma once
// Torus light: a solid torus (major radius size.x, tube radius size.y)
// around `position` with axis `up` (unit) that emits uniformly throughout
// its volume V = 2 pi^2 R r^2. The radiance factor along a direction is the
// length L of its path inside the torus; sampling draws a point uniformly in
// the volume, so a direction's solid-angle density is the integral of t^2
// over its segments inside the torus divided by V. Both functions take the
// segments from the ordered roots of torIntersect: (t0, t1) and, with four
// roots, (t2, t3).
//
// Frame: Onb::Construct(up, direction) (normal = up).

#include "Internal/Records/LightSample.h"
#include "Internal/Records/LightShape.h"
#include "Integrator/Internal/LightSampler/Lights/LightShapeTraits.h"
#include "Integrator/Internal/LightSampler/Lights/TorusIntersection.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/Random.h"

#include <orvane/compute/Math.h>

#include <cmath>
#include <cstdint>

// A point uniform in the solid torus of radii (R, r) in its own frame, by
// rejection: (theta, phi, rho) uniform over the tube's cross-section and the
// angle about the axis, accepted with probability a / (R + r). Draws four
// numbers per attempt from `state`. Gives up (returns false) after
// kMaxTorusAttempts attempts, which only a degenerate torus (R < 0) reaches.
inline constexpr int kMaxTorusAttempts = 1024;
inline bool SampleTorus(float R, float r, uint32_t &state, orvane::compute::float3 &result) noexcept {
    result = orvane::compute::float3{0.0f, 0.0f, 0.0f};
    for (int attempt = 0; attempt < kMaxTorusAttempts; ++attempt) {
        const float theta = orvane::compute::two_pi * orvane::rng_next(state);
        const float phi = orvane::compute::two_pi * orvane::rng_next(state);
        const float rho = r * std::sqrt(orvane::rng_next(state));
        const float a = R + rho * std::cos(phi);
        if (orvane::rng_next(state) * (R + r) <= a) {
            result = orvane::compute::float3{a * std::cos(theta), a * std::sin(theta), rho * std::sin(phi)};
            return true;
        }
    }
    return false;
}

namespace orvane {

namespace detail {
struct TorusSegments {
    compute::float4 roots;
    float length = 0.0f, pdf = 0.0f;
};
// Path length and solid-angle density of the local ray (o, d).
inline TorusSegments TorusPath(const compute::float3 &o, const compute::float3 &d, float R, float r) noexcept {
    TorusSegments s;
    s.roots = torIntersect(o, d, compute::float2{R, r});
    uint32_t count = 0;
    for (int i = 0; i < 4; ++i)
        if (s.roots[i] > 0.0f) ++count;
    const auto cube = [](float t) { return (t * t) * t; };
    const compute::float4 &t = s.roots;
    s.length = (count > 1u ? t.y - t.x : 0.0f) + (count == 4u ? t.w - t.z : 0.0f);
    const float moment = (count > 1u ? (cube(t.y) - cube(t.x)) / 3.0f : 0.0f) +
                         (count == 4u ? (cube(t.w) - cube(t.z)) / 3.0f : 0.0f);
    const float V = 19.73921f * R * r * r;
    s.pdf = s.length == 0.0f || !(V > 0.0f) ? 0.0f : moment / V;
    return s;
}
inline kernel_math::Onb TorusFrame(const LightShapeClosure &c) noexcept {
    kernel_math::Onb frame;
    frame.Construct(c.up, c.direction);
    return frame;
}
} // namespace detail

// u is only copied into uv; every random number comes from a private stream
// seeded from `seed` (one number of the path's sampler).
inline void SampleTorusLight(LightSample &sample, const LightShapeClosure &closure, const compute::float3 &x,
                             const compute::float2 &u, float seed) noexcept {
    const kernel_math::Onb frame = detail::TorusFrame(closure);
    const compute::float3 o = frame.GetTransform(x - closure.position);
    const float R = closure.size.x, r = closure.size.y;
    uint32_t state = rng_init(seed);
    compute::float3 p{};
    const bool found = SampleTorus(R, r, state, p);
    const detail::TorusSegments s = detail::TorusPath(o, compute::normalize(p - o), R, r);
    sample.pdf = found ? s.pdf : 0.0f;
    sample.radiance = compute::float3{s.length, s.length, s.length};
    sample.uv = u;
    const compute::float3 P = closure.position + frame.GetInverseTransform(p);
    sample.direction = compute::normalize(P - x);
    sample.distance = compute::length(P - x);
}

// distance: the first root in front of the origin (-1 on a miss).
inline void EvaluateTorusLight(LightEvaluation &eval, const LightShapeClosure &closure, const compute::float3 &origin,
                               const compute::float3 &dir) noexcept {
    const kernel_math::Onb frame = detail::TorusFrame(closure);
    const detail::TorusSegments s = detail::TorusPath(frame.GetTransform(origin - closure.position),
                                                      frame.GetTransform(dir), closure.size.x, closure.size.y);
    eval.radiance = compute::float3{s.length, s.length, s.length};
    eval.pdf = s.pdf;
    eval.distance = s.roots.x;
    eval.uv = compute::float2{0.0f, 0.0f};
}

// A torus's photons leave a uniform point of its volume (density
// 1 / (2 pi^2 R r^2)) alike in every direction, with power 1: its radiance
// factor along a ray is the path length inside it. The point comes from a
// private stream seeded by u.y; uv is u, as its next-event samples report.
inline LightEmitter EmitTorusLight(const LightShapeClosure &c, const compute::float2 &u) noexcept {
    const float R = c.size.x, r = c.size.y;
    const float V = 19.73921f * R * r * r;
    uint32_t state = rng_init(u.y);
    compute::float3 p{};
    LightEmitter e;
    if (!(V > 0.0f) || !SampleTorus(R, r, state, p)) return e;
    e.kind = LightEmitterKind::point;
    e.position = c.position + detail::TorusFrame(c).GetInverseTransform(p);
    e.pdfScale = 1.0f;
    e.pdfMeasure = V;
    e.power = compute::float3{1.0f};
    e.uv = u;
    return e;
}

// The light table's torus lights.
struct TorusLightShape : LightShapeDefaults {
    static constexpr LIGHT_TYPE type = LIGHT_TORUS;
    static constexpr LightReach reach = LightReach::box;
    static constexpr LightFrame frame = LightFrame::axis;
    static constexpr PhotonStart photons = PhotonStart::onLight;

    static float BoxHalfSize(const LightShapeClosure &c) noexcept { return c.size.x + c.size.y; }

    static CPULightBounds Bound(const LightBoundInputs &in) noexcept { return SolidBound(in); }

    template <typename SamplerT>
    static void Sample(const LightTableEntry &e, const LightShapeContext &, LightSample &sample,
                       const ShaderGlobals &globals, const compute::float2 &u, SamplerT &sampler) noexcept {
        SampleTorusLight(sample, e.closure, globals.position, u, sampler.get1D());
    }

    static void Evaluate(const LightTableEntry &e, const LightShapeContext &, LightEvaluation &eval,
                         const compute::float3 &o, const compute::float3 &w, float) noexcept {
        EvaluateTorusLight(eval, e.closure, o, w);
    }

    static LightEmitter Emit(const LightTableEntry &e, const LightShapeContext &, const compute::float2 &u) noexcept {
        return EmitTorusLight(e.closure, u);
    }
};

} // namespace orvane
