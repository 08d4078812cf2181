#pragma once
// Point and sphere lights (type LIGHT_POINT; a sphere when size.x, the
// radius, is not 0), and uniform sampling of a cone of directions.
// The sphere is sampled uniformly over the cone of directions from the
// shading point that meet it; sampling and evaluation share that density.
// A point inside the sphere is not lit by it (density 0 both ways).

#include "Internal/Records/LightSample.h"
#include "Internal/Records/LightShape.h"
#include "Integrator/Internal/LightSampler/Lights/LightShapeTraits.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/Warp.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane {

inline constexpr float kLightTwoPi = 6.2831855f;

// A direction uniform over the cone of half-angle acos(cosMax) around +z,
// and the cone's density 1 / (2 pi (1 - cosMax)). u.x = 0 gives the rim,
// u.x = 1 the axis.
inline compute::float3 uniformSampleCone(const compute::float2 &u, float cosMax, float &density) noexcept {
    const float cosTheta = cosMax + u.x * (1.0f - cosMax);
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = kLightTwoPi * u.y;
    density = 1.0f / (kLightTwoPi * (1.0f - cosMax));
    return compute::float3{std::cos(phi) * sinTheta, std::sin(phi) * sinTheta, cosTheta};
}

// A delta light: pdf 1, radiance factor 1/d^2, no MIS.
inline void SamplePointLight(LightSample &sample, const LightShapeClosure &closure, const compute::float3 &p,
                             const compute::float2 & /*u*/) noexcept {
    sample.useMis = false;
    const compute::float3 d = closure.position - p;
    sample.distance = compute::length(d);
    sample.direction = d / sample.distance;
    const float f = 1.0f / (sample.distance * sample.distance);
    sample.radiance = compute::float3{f, f, f};
    sample.pdf = 1.0f;
}

namespace detail {
// The cone of directions from p that meet the sphere.
struct SphereCone {
    kernel_math::Onb frame;
    float dist2 = 0.0f, dist = 0.0f, r2 = 0.0f, cosMax = 1.0f;
};
inline SphereCone MakeSphereCone(const LightShapeClosure &closure, const compute::float3 &p) noexcept {
    SphereCone c;
    const compute::float3 d = closure.position - p;
    c.dist2 = compute::dot(d, d);
    c.dist = std::sqrt(c.dist2);
    c.r2 = closure.size.x * closure.size.x;
    const float sin2Max = std::clamp(c.r2 / c.dist2, 0.0f, 1.0f);
    c.cosMax = std::sqrt(1.0f - sin2Max);
    c.frame.Construct(d / c.dist);
    return c;
}
// The nearer parameter at which the line from p along a direction at
// cos(theta) to the axis meets the sphere (negative inside the sphere).
inline float SphereDistance(const SphereCone &c, float cosTheta) noexcept {
    return c.dist * cosTheta - std::sqrt(std::max(0.0f, c.r2 - c.dist2 * (1.0f - cosTheta * cosTheta)));
}
} // namespace detail

inline void SampleSphereLight(LightSample &sample, const LightShapeClosure &closure, const compute::float3 &p,
                              const compute::float2 &u) noexcept {
    sample.useMis = true;
    sample.radiance = compute::float3{1.0f, 1.0f, 1.0f};
    const detail::SphereCone c = detail::MakeSphereCone(closure, p);
    const compute::float3 l = uniformSampleCone(u, c.cosMax, sample.pdf);
    sample.direction = c.frame.GetInverseTransform(l);
    sample.distance = detail::SphereDistance(c, l.z);
    // A cone without opening (a zero radius, or a sphere too small to
    // resolve) has no density; from inside the sphere the nearer root lies
    // behind the point, which no shadow ray can reach.
    if (!(c.cosMax < 1.0f) || !(sample.distance > 0.0f)) sample.pdf = 0.0f;
}

inline void EvaluateSphereLight(LightEvaluation &eval, const LightShapeClosure &closure, const compute::float3 &p,
                                const compute::float3 &w) noexcept {
    eval.radiance = compute::float3{1.0f, 1.0f, 1.0f};
    const detail::SphereCone c = detail::MakeSphereCone(closure, p);
    const float cosTheta = compute::dot(c.frame.normal, w);
    if (cosTheta < c.cosMax || !(c.cosMax < 1.0f)) {
        eval.pdf = 0.0f;
        return;
    }
    eval.distance = detail::SphereDistance(c, cosTheta);
    eval.pdf = eval.distance > 0.0f ? 1.0f / (kLightTwoPi * (1.0f - c.cosMax)) : 0.0f;
}

// A point light's photons leave its position alike in every direction
// (density 1 for its one point); a sphere's leave a uniform point of it
// about the outward normal (density 1 / (4 pi r^2)).
inline LightEmitter EmitPointLight(const LightShapeClosure &c, const compute::float2 &u) noexcept {
    LightEmitter e;
    e.power = compute::float3{1.0f};
    e.uv = u;
    if (c.size.x == 0.0f) {
        e.kind = LightEmitterKind::point;
        e.position = c.position;
        e.pdfScale = 1.0f;
        return e;
    }
    const float r = c.size.x;
    const compute::float3 n = UniformSampleSphere(u);
    e.kind = LightEmitterKind::surface;
    e.position = c.position + n * r;
    e.frame.Construct(n);
    e.pdfScale = kPhotonInvFourPi;
    e.pdfMeasure = r * r;
    return e;
}

// The light table's point and sphere lights.
struct PointLightShape : LightShapeDefaults {
    static constexpr LIGHT_TYPE type = LIGHT_POINT;
    static constexpr LightReach reach = LightReach::box;
    static constexpr bool common = true;
    static constexpr PhotonStart photons = PhotonStart::onLight;

    static CPULightBounds Bound(const LightBoundInputs &in) noexcept {
        CPULightBounds b;
        if (in.sx != 0.0f) { // sphere of radius sx (a NaN size counts as a sphere)
            b.b = Cube(in.position, in.sx);
            b.w = compute::float3{0.0f, 0.0f, 1.0f};
            b.phi = in.intensity * 4.0f * kPi * in.sx * in.sx;
            SetCones(b, kPi, -1.0f, kPi, -1.0f);
        } else {
            b.b = Cube(in.position, 0.005f * in.sceneScale);
            b.w = in.direction;
            b.phi = in.intensity * 4.0f * kPi;
            SetCones(b, 0.0f, 1.0f, kPi, -1.0f);
        }
        b.twoSided = true;
        return b;
    }

    template <typename SamplerT>
    static void Sample(const LightTableEntry &e, const LightShapeContext &, LightSample &sample,
                       const ShaderGlobals &globals, const compute::float2 &u, SamplerT &) noexcept {
        if (e.closure.size.x == 0.0f) SamplePointLight(sample, e.closure, globals.position, u);
        else SampleSphereLight(sample, e.closure, globals.position, u);
    }

    // Only a sphere can be met (a point light gives density 0).
    static void Evaluate(const LightTableEntry &e, const LightShapeContext &, LightEvaluation &eval,
                         const compute::float3 &o, const compute::float3 &w, float) noexcept {
        EvaluateSphereLight(eval, e.closure, o, w);
    }

    static LightEmitter Emit(const LightTableEntry &e, const LightShapeContext &, const compute::float2 &u) noexcept {
        return EmitPointLight(e.closure, u);
    }
};

} // namespace orvane
