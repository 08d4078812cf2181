#pragma once
// SDF light: a fixed solid given by a signed distance function (a capped
// cylinder of radius and half-height 0.3 around the y axis, cut by the plane
// 0.6 y + 0.8 z = 0.32, evaluated at a fifth of its size inside the unit
// box) stretched per axis by `size`, placed at `position` and oriented by
// the frame Onb::Construct(up, direction). It emits uniformly throughout its
// volume V (multipliers.z, estimated when the lights are built).
//
// Along a direction the radiance factor is len / V, len the path length
// inside the solid, and the density is the integral of t^2 over the path's
// segments inside it divided by V: the solid-angle density of the direction
// toward a point drawn uniformly from the solid. Both functions find the
// segments by marching the distance function (TraceSDFCrossings) and take
// the crossings in (entry, exit) pairs; an unpaired last crossing is
// ignored. A light of no volume (V <= 0) gives density 0.

#include "Internal/Records/LightSample.h"
#include "Internal/Records/LightShape.h"
#include "Integrator/Internal/LightSampler/Lights/LightShapeTraits.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/Random.h"
#include "Internal/Utility/RayBoxIntersection.h"
#include "Internal/Utility/SDFShape.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvane {

inline constexpr uint32_t kMaxSDFCrossings = 16;
// Bisection rounds per crossing: a sphere-tracing step that lands on the
// surface can be long, and the crossing is placed within 1/256 of it.
inline constexpr int kSDFBisections = 8;

// The distances from ro at which the ray (frame coordinates) crosses the
// solid's surface, in the order found (at most 16, over at most 500 units
// of marching from where the ray enters the box, or from ro inside it).
inline uint32_t TraceSDFCrossings(const compute::float3 &ro, const compute::float3 &rd,
                                  float (&list)[kMaxSDFCrossings], const compute::float3 &s) noexcept {
    float tNear = 0.0f, tFar = 0.0f;
    RayBoxIntersection(ro, rd, 0.5f * s, tNear, tFar);
    tNear = std::max(0.0f, tNear);
    const compute::float3 P = ro + rd * tNear;
    float t = 0.0f, d = SDF(P, s);
    uint32_t count = 0;
    while (count < kMaxSDFCrossings && t < 500.0f) {
        // Sphere-tracing steps outside; small steps near and inside the
        // surface, so that the exit is found too.
        const float step = d > 0.001f ? d : std::clamp(std::abs(d), 0.001f, 0.05f);
        const float t1 = t + step;
        const float d1 = SDF(P + rd * t1, s);
        if (d * d1 <= 0.0f) {
            // Bisection keeps at lo the end on the side the march came
            // from, at entries and exits alike, so that the march resumes
            // beyond the surface.
            const bool outside = d > 0.0f;
            float lo = t, hi = t1;
            for (int i = 0; i < kSDFBisections; ++i) {
                const float mid = 0.5f * (lo + hi);
                if ((SDF(P + rd * mid, s) > 0.0f) == outside) lo = mid;
                else hi = mid;
            }
            list[count++] = 0.5f * (lo + hi) + tNear;
            t = hi + 0.001f;
            d = SDF(P + rd * t, s);
        } else {
            t = t1;
            d = d1;
        }
        // A NaN distance (a degenerate size) ends the march.
        if (!(d == d)) break;
    }
    return count;
}

namespace detail {
struct SDFPath {
    float length = 0.0f, moment = 0.0f;
};
inline SDFPath SDFSegments(const compute::float3 &ro, const compute::float3 &rd, const compute::float3 &s) noexcept {
    float list[kMaxSDFCrossings];
    const uint32_t count = TraceSDFCrossings(ro, rd, list, s);
    SDFPath path;
    for (uint32_t i = 0; i + 1u < count; i += 2u) {
        const float t0 = list[i], t1 = list[i + 1u];
        path.length += t1 - t0;
        path.moment += (t1 * t1 * t1 - t0 * t0 * t0) / 3.0f;
    }
    return path;
}
inline kernel_math::Onb SDFFrame(const LightShapeClosure &c) noexcept {
    kernel_math::Onb frame;
    frame.Construct(c.up, c.direction);
    return frame;
}
} // namespace detail

// Attempts of the interior rejection sampling. The solid fills about 0.133 %
// of its box (about 750 attempts on average), so the bound fails about once
// in 3e9 samples; a solid without interior fails every time.
inline constexpr int kMaxSDFInteriorAttempts = 16384;

// A point uniform in the solid (frame coordinates), drawing three numbers
// per attempt in the order x, y, z; false when every attempt missed.
template <typename SamplerT>
inline bool SampleSDFInterior(const LightShapeClosure &closure, SamplerT &sampler, compute::float3 &x) noexcept {
    const compute::float3 &s = closure.size;
    for (int attempt = 0; attempt < kMaxSDFInteriorAttempts; ++attempt) {
        const float a = sampler.get1D();
        const float b = sampler.get1D();
        const float c = sampler.get1D();
        x = compute::float3{(a - 0.5f) * s.x, (b - 0.5f) * s.y, (c - 0.5f) * s.z};
        if (SDF(x, s) <= 0.0f) return true;
    }
    return false;
}

inline void EvaluateSDFLight(LightEvaluation &eval, const LightShapeClosure &closure, const compute::float3 &o,
                             const compute::float3 &w) noexcept {
    const float V = closure.multipliers.z;
    const kernel_math::Onb frame = detail::SDFFrame(closure);
    const detail::SDFPath path = V > 0.0f ? detail::SDFSegments(frame.GetTransform(o - closure.position),
                                                                frame.GetTransform(w), closure.size)
                                          : detail::SDFPath{};
    const float f = V > 0.0f ? path.length / V : 0.0f;
    eval.radiance = compute::float3{f, f, f};
    eval.pdf = path.length == 0.0f || !(V > 0.0f) ? 0.0f : path.moment / V;
    eval.distance = compute::length(o - closure.position);
    eval.uv = compute::float2{0.0f, 0.0f};
}

// `sampler` supplies the interior point's numbers (the path's second
// generator); distance is to the sampled interior point.
template <typename SamplerT>
inline void SampleSDFLight(LightSample &sample, const LightShapeClosure &closure, const compute::float3 &p,
                           SamplerT &sampler) noexcept {
    const float V = closure.multipliers.z;
    const kernel_math::Onb frame = detail::SDFFrame(closure);
    const compute::float3 lp = frame.GetTransform(p - closure.position);
    compute::float3 x{};
    const bool inside = V > 0.0f && SampleSDFInterior(closure, sampler, x);
    const detail::SDFPath path =
        inside ? detail::SDFSegments(lp, compute::normalize(x - lp), closure.size) : detail::SDFPath{};
    const float f = inside ? path.length / V : 0.0f;
    sample.pdf = !inside || path.length == 0.0f ? 0.0f : path.moment / V;
    sample.radiance = compute::float3{f, f, f};
    sample.uv = compute::float2{0.5f, 0.5f};
    const compute::float3 q = closure.position + frame.GetInverseTransform(x);
    sample.direction = compute::normalize(q - p);
    sample.distance = compute::length(q - p);
}

// An SDF light's photons leave a uniform point of its solid (density 1 / V)
// alike in every direction, with power 1 / V: its radiance factor along a
// ray is the path length inside the solid over V, so the light sends 4 pi
// times its emission whatever its size. The point comes from a private
// stream seeded by u.y; uv is (0.5, 0.5), as its next-event samples report.
inline LightEmitter EmitSDFLight(const LightShapeClosure &c, const compute::float2 &u) noexcept {
    const float V = c.multipliers.z;
    LightEmitter e;
    uint32_t state = rng_init(u.y);
    RNGSampler stream(state);
    compute::float3 x{};
    if (!(V > 0.0f) || !SampleSDFInterior(c, stream, x)) return e;
    e.kind = LightEmitterKind::point;
    e.position = c.position + detail::SDFFrame(c).GetInverseTransform(x);
    e.pdfScale = 1.0f;
    e.pdfMeasure = V;
    e.power = compute::float3{1.0f / V};
    e.uv = compute::float2{0.5f, 0.5f};
    return e;
}

// Hue from x.x in [-0.5, 0.5], saturation and value 0.8.
compute::float3 ColorFunction(const compute::float3 &x);

// The light table's SDF lights.
struct SDFLightShape : LightShapeDefaults {
    static constexpr LIGHT_TYPE type = LIGHT_SDF;
    static constexpr LightReach reach = LightReach::box;
    static constexpr LightFrame frame = LightFrame::axis;
    static constexpr PhotonStart photons = PhotonStart::onLight;

    // size stretches the solid on all three axes; multipliers.z becomes its
    // volume, from the scene build or estimated here (SDFLight.cpp). A solid
    // of no volume leaves the light out.
    static bool Snapshot(LightTableEntry &e, const DeviceResource *resource);

    static float BoxHalfSize(const LightShapeClosure &c) noexcept { return 0.5f * compute::length(c.size); }

    static CPULightBounds Bound(const LightBoundInputs &in) noexcept { return SolidBound(in); }

    template <typename SamplerT>
    static void Sample(const LightTableEntry &e, const LightShapeContext &, LightSample &sample,
                       const ShaderGlobals &globals, const compute::float2 &, SamplerT &sampler) noexcept {
        SampleSDFLight(sample, e.closure, globals.position, sampler);
    }

    static void Evaluate(const LightTableEntry &e, const LightShapeContext &, LightEvaluation &eval,
                         const compute::float3 &o, const compute::float3 &w, float) noexcept {
        EvaluateSDFLight(eval, e.closure, o, w);
    }

    static LightEmitter Emit(const LightTableEntry &e, const LightShapeContext &, const compute::float2 &u) noexcept {
        return EmitSDFLight(e.closure, u);
    }

    // multipliers.z holds the solid's volume: its photons take no multiplier.
    static float CausticMultiplier(const LightShapeClosure &) noexcept { return 1.0f; }
};

} // namespace orvane
