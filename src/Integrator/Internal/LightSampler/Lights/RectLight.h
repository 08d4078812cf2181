#pragma once
// Rectangle light: a one-sided planar emitter of full width size.x and
// height size.y around `position`, emitting toward +`direction`, with the
// height measured along `up` and the width along cross(direction, up).
//
// SampleRectLight / EvaluateRectLight sample uniformly in solid angle by the
// area-preserving parametrization of spherical rectangles (Urena, Fajardo and
// King 2013): density 1/S, S the rectangle's solid angle. The radiance factor
// is 1, so the light delivers exactly its emitted radiance (no area or pi
// factor).
//
// The spread-aware pair (...MIS, used when the scene has a spot light) mixes
// that technique with uniform sampling of the cone of half-angle size.z
// (degrees, clamped to [0.01, 90]) around -direction, by weight
// t = sqrt(clamp(size.z / 90, 0, 1)). Both functions report the same
// mixture density of the direction, t / S + (1 - t) pc [inside the cone],
// for every direction that meets the front of the rectangle, and 0 for any
// other.
//
// (u, v) of a point q: (dot(q - c, X) / w + 0.5, dot(q - c, Y) / h + 0.5).

#include "Internal/Records/LightSample.h"
#include "Internal/Records/LightShape.h"
#include "Integrator/Internal/LightSampler/Lights/LightShapeTraits.h"
#include "Integrator/Internal/LightSampler/Lights/PointLight.h"
#include "Internal/Utility/Acos.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/SinCos.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace detail {

// Spherical-rectangle set-up from point p.
struct SphericalRect {
    compute::float3 X, Y, Z; // Z possibly flipped to face away from p
    compute::float3 d;       // corner s0 - p
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0, z0 = 0;
    float b0 = 0, b1 = 0, k = 0, S = 0;
};

// The rectangle's corner s0 seen from p (s0 - p), X its width axis.
inline compute::float3 RectCornerOffset(const LightShapeClosure &c, const compute::float3 &X,
                                        const compute::float3 &p) noexcept {
    const compute::float3 s0 = c.position - X * (0.5f * c.size.x) - c.up * (0.5f * c.size.y);
    return s0 - p;
}

// Each sampling or evaluation call makes the set-up it needs once, and the
// resampled choice of a rectangle hands its one set-up to every candidate: a
// remembered set-up would hardly ever be asked for again from the same point
// (the next request comes from the next shading point, or from a ray origin
// moved off the surface). Out of line: inlined, it would make every caller
// pay its register saves.
[[gnu::noinline]] inline SphericalRect MakeSphericalRect(const LightShapeClosure &c,
                                                         const compute::float3 &p) noexcept {
    SphericalRect r;
    const float w = c.size.x, h = c.size.y;
    r.X = compute::cross(c.direction, c.up);
    r.Y = c.up;
    r.Z = c.direction;
    r.d = RectCornerOffset(c, r.X, p);
    r.z0 = compute::dot(r.d, r.Z);
    if (r.z0 < 0.0f) {
        r.Z = -r.Z;
        r.z0 = -r.z0;
    }
    r.x0 = compute::dot(r.d, r.X);
    r.y0 = compute::dot(r.d, r.Y);
    r.x1 = r.x0 + w;
    r.y1 = r.y0 + h;
    // The four edge normals' z over their lengths, then the cosines of the
    // angles between neighbours, clamped: in vector lanes where the
    // processor has them, the floats of the lane-by-lane form (a square
    // root and a quotient round the same wherever they are made, and the
    // negated product is the product of the negated factor).
    float g[4];
#if defined(__SSE2__)
    const __m128 diff = _mm_sub_ps(_mm_setr_ps(r.x0, r.y1, r.x1, r.y0), _mm_setr_ps(r.x1, r.y0, r.x0, r.y1));
    __m128 m = _mm_mul_ps(_mm_setr_ps(r.y0, r.x1, r.y1, r.x0), diff);
    const __m128 len2 = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(r.z0 * r.z0), diff), diff), _mm_mul_ps(m, m));
    m = _mm_div_ps(m, _mm_sqrt_ps(len2));
    // -m.x m.y, -m.y m.z, -m.z m.w, -m.w m.x; std::clamp's order of tests,
    // so that NaN passes as it does there.
    const __m128 one = _mm_set1_ps(1.0f), minusOne = _mm_set1_ps(-1.0f);
    __m128 cosines = _mm_xor_ps(_mm_mul_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(0, 3, 2, 1))), _mm_set1_ps(-0.0f));
    const __m128 above = _mm_cmplt_ps(one, cosines), below = _mm_cmplt_ps(cosines, minusOne);
    cosines = _mm_or_ps(_mm_and_ps(above, one), _mm_andnot_ps(above, cosines));
    cosines = _mm_or_ps(_mm_and_ps(below, minusOne), _mm_andnot_ps(below, cosines));
    _mm_storeu_ps(g, Acos4(cosines));
    r.b0 = _mm_cvtss_f32(m);
    r.b1 = _mm_cvtss_f32(_mm_movehl_ps(m, m));
#else
    const compute::float4 diff = compute::float4{r.x0, r.y1, r.x1, r.y0} - compute::float4{r.x1, r.y0, r.x0, r.y1};
    compute::float4 m = compute::float4{r.y0, r.x1, r.y1, r.x0} * diff;
    const compute::float4 len2 = r.z0 * r.z0 * diff * diff + m * m;
    m = compute::float4{m.x / std::sqrt(len2.x), m.y / std::sqrt(len2.y), m.z / std::sqrt(len2.z),
                        m.w / std::sqrt(len2.w)};
    Acos4(std::clamp(-m.x * m.y, -1.0f, 1.0f), std::clamp(-m.y * m.z, -1.0f, 1.0f),
          std::clamp(-m.z * m.w, -1.0f, 1.0f), std::clamp(-m.w * m.x, -1.0f, 1.0f), g);
    r.b0 = m.x;
    r.b1 = m.z;
#endif
    const float g0 = g[0], g1 = g[1], g2 = g[2], g3 = g[3];
    r.k = kLightTwoPi - g2 - g3;
    r.S = g0 + g1 - r.k;
    // A point in the rectangle's plane (or a degenerate rectangle) sees no
    // solid angle; rounding must not turn that into a tiny or NaN density.
    if (!(r.S > 0.0f) || !std::isfinite(r.S)) r.S = 0.0f;
    return r;
}

inline float RectDensity(const SphericalRect &r) noexcept { return r.S > 0.0f ? 1.0f / r.S : 0.0f; }

// X is the width axis cross(c.direction, c.up).
inline compute::float2 RectUV(const LightShapeClosure &c, const compute::float3 &X, const compute::float3 &q,
                              float &uPrime, float &vPrime) noexcept {
    uPrime = compute::dot(q - c.position, X) / c.size.x;
    vPrime = compute::dot(q - c.position, c.up) / c.size.y;
    return compute::float2{uPrime + 0.5f, vPrime + 0.5f};
}

inline compute::float2 RectUV(const LightShapeClosure &c, const compute::float3 &q, float &uPrime,
                              float &vPrime) noexcept {
    return RectUV(c, compute::cross(c.direction, c.up), q, uPrime, vPrime);
}

// The point of the spherical rectangle for (u0, u1); returns the offset
// from p to it. The parametrization's fu = (cos(au) b0 - b1) / sin(au)
// enters only as cu = -sign(fu) / sqrt(fu^2 + b0^2), which is formed with
// both terms multiplied by sin(au): one division for two.
inline compute::float3 SampleSphericalRect(const SphericalRect &r, const compute::float2 &u) noexcept {
    const float au = u.x * r.S + r.k;
    float sinAu = 0.0f, cosAu = 0.0f;
    SinCos(au, sinAu, cosAu);
    const float t = cosAu * r.b0 - r.b1;
    const float bs = r.b0 * sinAu;
    float cu = (t < 0.0f ? sinAu : -sinAu) / std::sqrt(t * t + bs * bs);
    cu = std::clamp(cu, -1.0f, 1.0f);
    float xu = -(cu * r.z0) / std::max(std::sqrt(1.0f - cu * cu), 1e-7f);
    xu = std::clamp(xu, r.x0, r.x1);
    const float ee = xu * xu + r.z0 * r.z0;
    const float e = std::sqrt(ee);
    const float h0 = r.y0 / std::sqrt(ee + r.y0 * r.y0);
    const float h1 = r.y1 / std::sqrt(ee + r.y1 * r.y1);
    const float hv = h0 + u.y * (h1 - h0);
    const float yv = hv * hv < 0.999999f ? hv * e / std::sqrt(1.0f - hv * hv) : r.y1;
    return xu * r.X + yv * r.Y + r.z0 * r.Z;
}

// The spread cone: half-angle size.z degrees (clamped), its cosine and
// density (kept finite for spreads whose cosine rounds to 1), and the
// mixing weight of the rectangle technique.
struct SpreadCone {
    float cosSpread = 1.0f, density = 0.0f, t = 1.0f;
};
inline SpreadCone MakeSpreadCone(const LightShapeClosure &c) noexcept {
    SpreadCone s;
    const float theta = std::clamp(c.size.z, 0.01f, 90.0f) * 0.017453292f;
    s.cosSpread = std::cos(theta);
    s.density = 1.0f / (kLightTwoPi * std::max(1.0f - s.cosSpread, 1e-7f));
    s.t = std::sqrt(std::clamp(c.size.z / 90.0f, 0.0f, 1.0f));
    return s;
}

// The mixture density of a direction w that meets the front of the
// rectangle (pr = 1/S from the same point).
inline float RectMixtureDensity(const LightShapeClosure &c, const SpreadCone &s, float pr,
                                const compute::float3 &w) noexcept {
    const float pc = -compute::dot(c.direction, w) >= s.cosSpread ? s.density : 0.0f;
    return s.t * pr + (1.0f - s.t) * pc;
}

// Where the ray (p, w) meets the front of the rectangle: true with the
// distance and the (u, v) of the point.
inline bool RectFrontHit(const LightShapeClosure &c, const compute::float3 &p, const compute::float3 &w, float &t,
                         compute::float2 &uv) noexcept {
    t = 0.0f;
    const float cosN = compute::dot(c.direction, w);
    if (!(cosN < 0.0f)) return false;
    t = compute::dot(c.position - p, c.direction) / cosN;
    if (!(t > 0.0f)) return false;
    float up = 0.0f, vp = 0.0f;
    const compute::float2 q = RectUV(c, p + w * t, up, vp);
    if (!(std::max(std::abs(up), std::abs(vp)) < 0.5f)) return false;
    uv = q;
    return true;
}

} // namespace detail

// The end of SampleRectLight from the sample's offset o from p (the
// spherical rectangle's point for the 2-D number), its unit direction and
// its length; sample.pdf holds the rectangle's density. X is the set-up's
// width axis, cross(direction, up); behind: the point is behind the
// rectangle's plane (dot(r.d, direction) > 0).
inline void FinishRectLightSample(LightSample &sample, const LightShapeClosure &closure, const compute::float3 &X,
                                  bool behind, const compute::float3 &p, const compute::float3 &o,
                                  const compute::float3 &direction, float distance) noexcept {
    sample.distance = distance;
    sample.direction = direction;
    // One-sided: nothing behind the plane, nothing grazing it.
    if (behind || compute::dot(closure.direction, sample.direction) >= 0.0f) sample.pdf = 0.0f;
    float up = 0.0f, vp = 0.0f;
    sample.uv = detail::RectUV(closure, X, p + o, up, vp);
}

inline void SampleRectLight(LightSample &sample, const LightShapeClosure &closure, const compute::float3 &p,
                            const compute::float2 &u) noexcept {
    sample.radiance = compute::float3{1.0f, 1.0f, 1.0f};
    const detail::SphericalRect r = detail::MakeSphericalRect(closure, p);
    sample.pdf = detail::RectDensity(r);
    if (r.S == 0.0f) return;
    const compute::float3 o = detail::SampleSphericalRect(r, u);
    // compute::length, spelled out so that it is inlined in this hot path;
    // the direction by one reciprocal of it.
    const float distance = std::sqrt(compute::dot(o, o));
    FinishRectLightSample(sample, closure, r.X, compute::dot(r.d, closure.direction) > 0.0f, p, o,
                          o * (1.0f / distance), distance);
}

namespace detail {
// The common start of both evaluations: unit radiance, density 0, and the
// distance and uv of the ray's hit on the front; false when it misses it.
inline bool BeginRectEvaluation(LightEvaluation &eval, const LightShapeClosure &closure, const compute::float3 &p,
                                const compute::float3 &w) noexcept {
    eval.radiance = compute::float3{1.0f, 1.0f, 1.0f};
    eval.pdf = 0.0f;
    float t = 0.0f;
    compute::float2 uv{};
    const bool hit = RectFrontHit(closure, p, w, t, uv);
    eval.distance = t;
    if (hit) eval.uv = uv;
    return hit;
}
} // namespace detail

inline void EvaluateRectLight(LightEvaluation &eval, const LightShapeClosure &closure, const compute::float3 &p,
                              const compute::float3 &w) noexcept {
    if (!detail::BeginRectEvaluation(eval, closure, p, w)) return;
    eval.pdf = detail::RectDensity(detail::MakeSphericalRect(closure, p));
}

// xi chooses the technique (an extra uniform number).
inline void SampleRectLightMIS(LightSample &sample, const LightShapeClosure &closure, const compute::float3 &p,
                               const compute::float2 &u, float xi) noexcept {
    sample.radiance = compute::float3{1.0f, 1.0f, 1.0f};
    sample.pdf = 0.0f;
    const detail::SphericalRect r = detail::MakeSphericalRect(closure, p);
    const float pr = detail::RectDensity(r);
    if (pr == 0.0f || compute::dot(r.d, closure.direction) > 0.0f) return; // no solid angle, or behind
    const detail::SpreadCone s = detail::MakeSpreadCone(closure);
    if (xi < s.t) {
        const compute::float3 o = detail::SampleSphericalRect(r, u);
        sample.distance = compute::length(o);
        sample.direction = o / sample.distance;
    } else {
        float unused = 0.0f;
        const compute::float3 l = uniformSampleCone(u, s.cosSpread, unused);
        kernel_math::Onb frame;
        frame.Construct(-closure.direction);
        sample.direction = compute::normalize(frame.GetInverseTransform(l));
        sample.distance = compute::dot(closure.position - p, closure.direction) /
                          compute::dot(sample.direction, closure.direction);
    }
    // Both techniques report the mixture density of the direction, which is
    // 0 unless it meets the front of the rectangle.
    float t = 0.0f;
    compute::float2 uv{};
    if (!detail::RectFrontHit(closure, p, sample.direction, t, uv)) {
        float up = 0.0f, vp = 0.0f;
        sample.uv = detail::RectUV(closure, p + sample.direction * sample.distance, up, vp);
        return;
    }
    sample.uv = uv;
    sample.pdf = detail::RectMixtureDensity(closure, s, pr, sample.direction);
}

inline void EvaluateRectLightMIS(LightEvaluation &eval, const LightShapeClosure &closure, const compute::float3 &p,
                                 const compute::float3 &w) noexcept {
    if (!detail::BeginRectEvaluation(eval, closure, p, w)) return;
    const float pr = detail::RectDensity(detail::MakeSphericalRect(closure, p));
    if (pr == 0.0f) return;
    eval.pdf = detail::RectMixtureDensity(closure, detail::MakeSpreadCone(closure), pr, w);
}

// A point of the rectangle at unit-square coordinates u.
inline compute::float3 RectEmissionPoint(const LightShapeClosure &c, const compute::float2 &u) noexcept {
    const compute::float3 x = compute::cross(c.direction, c.up);
    return c.position + x * ((u.x - 0.5f) * c.size.x) + c.up * ((u.y - 0.5f) * c.size.y);
}

// The rectangle's emission frame: tangent along its width, binormal along
// its height, normal +direction.
inline kernel_math::Onb RectEmissionFrame(const LightShapeClosure &c) noexcept {
    kernel_math::Onb frame;
    frame.tangent = compute::cross(c.direction, c.up);
    frame.binormal = c.up;
    frame.normal = c.direction;
    return frame;
}

// A rectangle's photons leave a uniform point of it (density 1 / (w h))
// about +direction; uv is the point's (u, v).
inline LightEmitter EmitRectLight(const LightShapeClosure &c, const compute::float2 &u) noexcept {
    LightEmitter e;
    e.kind = LightEmitterKind::surface;
    e.position = RectEmissionPoint(c, u);
    e.frame = RectEmissionFrame(c);
    e.pdfScale = 1.0f;
    e.pdfMeasure = c.size.x * c.size.y;
    e.power = compute::float3{1.0f};
    e.uv = u;
    return e;
}

// The light table's rectangle lights; with a spot light in the table, the
// spread-aware pair.
struct RectLightShape : LightShapeDefaults {
    static constexpr LIGHT_TYPE type = LIGHT_RECT;
    static constexpr LightReach reach = LightReach::box;
    static constexpr bool common = true;
    static constexpr PhotonStart photons = PhotonStart::onLight;

    static CPULightBounds Bound(const LightBoundInputs &in) noexcept {
        CPULightBounds b;
        const compute::float3 &P = in.position;
        const compute::float3 T = in.sx * compute::cross(in.up, in.direction), V = in.sy * in.up;
        b.b = box3f{P};
        b.b.extend(P + 0.5f * (T + V));
        b.b.extend(P + 0.5f * (T - V));
        b.b.extend(P - 0.5f * (T + V));
        b.b.extend(P - 0.5f * (T - V));
        b.w = in.direction;
        b.phi = in.intensity * in.sx * in.sy;
        SetCones(b, 0.0f, 1.0f, kPiOver2, 0.0f);
        b.twoSided = false;
        return b;
    }

    template <typename SamplerT>
    static void Sample(const LightTableEntry &e, const LightShapeContext &context, LightSample &sample,
                       const ShaderGlobals &globals, const compute::float2 &u, SamplerT &sampler) noexcept {
        if (context.spread) SampleRectLightMIS(sample, e.closure, globals.position, u, sampler.get1D());
        else SampleRectLight(sample, e.closure, globals.position, u);
    }

    static void Evaluate(const LightTableEntry &e, const LightShapeContext &context, LightEvaluation &eval,
                         const compute::float3 &o, const compute::float3 &w, float) noexcept {
        if (context.spread) EvaluateRectLightMIS(eval, e.closure, o, w);
        else EvaluateRectLight(eval, e.closure, o, w);
    }

    static LightEmitter Emit(const LightTableEntry &e, const LightShapeContext &, const compute::float2 &u) noexcept {
        return EmitRectLight(e.closure, u);
    }
};

} // namespace orvane
