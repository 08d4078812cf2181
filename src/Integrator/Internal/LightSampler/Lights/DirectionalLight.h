#pragma once
// Directional light: a delta light (opening angle size.x = 0 degrees) or a
// disc of that full angular diameter, sampled uniformly in its cone. The
// disc's radiance factor equals its density 1/Omega, so the light delivers
// the same irradiance whatever its opening angle.

#include "Internal/Records/LightSample.h"
#include "Internal/Records/LightShape.h"
#include "Integrator/Internal/LightSampler/Lights/LightShapeTraits.h"
#include "Integrator/Internal/LightSampler/Lights/PointLight.h"
#include "Internal/Utility/Onb.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane {

inline constexpr float kLightDegToRad = 0.017453292f;

// The cosine of the disc's half-angle.
inline float DirectionalCosHalfAngle(const LightShapeClosure &closure) noexcept {
    return std::cos(closure.size.x * 0.5f * kLightDegToRad);
}

// Opening angles whose half-angle cosine rounds to 1 (below about 0.028
// degrees, and 0 itself) have no finite disc density: they are treated as
// delta lights. A NaN angle is one too.
inline bool DirectionalLightIsDelta(float cosHalfAngle) noexcept { return !(cosHalfAngle < 1.0f); }
inline bool DirectionalLightIsDelta(const LightShapeClosure &closure) noexcept {
    return DirectionalLightIsDelta(DirectionalCosHalfAngle(closure));
}

inline void SampleDirectionalLight(LightSample &sample, const LightShapeClosure &closure,
                                   const compute::float3 & /*p*/, const compute::float2 &u) noexcept {
    sample.distance = kInfiniteLightDistance;
    const float cm = DirectionalCosHalfAngle(closure);
    if (DirectionalLightIsDelta(cm)) {
        sample.useMis = false;
        sample.pdf = 1.0f;
        sample.direction = -closure.direction;
        sample.radiance = compute::float3{1.0f, 1.0f, 1.0f};
        return;
    }
    sample.useMis = true;
    sample.pdf = 1.0f / (kLightTwoPi * (1.0f - cm));
    sample.radiance = compute::float3{sample.pdf, sample.pdf, sample.pdf};
    kernel_math::Onb frame;
    frame.Construct(-closure.direction);
    const float cosTheta = cm + u.x * (1.0f - cm);
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = kLightTwoPi * u.y;
    sample.direction =
        frame.GetInverseTransform(compute::float3{std::cos(phi) * sinTheta, std::sin(phi) * sinTheta, cosTheta});
}

// Writes nothing for a delta light (no ray can reach it). Any other opening
// angle, also 180 degrees and more, is evaluated over the same cone that
// sampling covers, so the two densities always agree.
inline void EvaluateDirectionalLight(LightEvaluation &eval, const LightShapeClosure &closure,
                                     const compute::float3 & /*p*/, const compute::float3 &w) noexcept {
    const float cm = DirectionalCosHalfAngle(closure);
    if (DirectionalLightIsDelta(cm)) return;
    const float cosTheta = compute::dot(-closure.direction, w);
    eval.distance = kInfiniteLightDistance;
    if (cosTheta > cm) {
        eval.pdf = 1.0f / (kLightTwoPi * (1.0f - cm));
        eval.radiance = compute::float3{eval.pdf, eval.pdf, eval.pdf};
    } else {
        eval.pdf = 0.0f;
    }
}

// Solid angle of a directional light's cone (0 for a delta light).
inline float DirectionalConeSolidAngle(const LightShapeClosure &c) noexcept {
    const float cm = DirectionalCosHalfAngle(c);
    return DirectionalLightIsDelta(cm) ? 0.0f : kPhotonTwoPi * (1.0f - cm);
}

// A travel direction of a directional light for u (its own direction when
// it is a delta light).
inline compute::float3 DirectionalEmissionDirection(const LightShapeClosure &c, const compute::float2 &u) noexcept {
    const float cm = DirectionalCosHalfAngle(c);
    if (DirectionalLightIsDelta(cm)) return c.direction;
    const float cosTheta = cm + u.x * (1.0f - cm);
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = kPhotonTwoPi * u.y;
    kernel_math::Onb frame;
    frame.Construct(c.direction);
    return frame.GetInverseTransform(compute::float3{std::cos(phi) * sinTheta, std::sin(phi) * sinTheta, cosTheta});
}

// A directional light's photons travel along its direction, or a uniform
// direction of its cone, with power and density 1 / Omega (1 for a delta
// light): its irradiance is the same whatever its angle.
inline LightEmitter EmitDirectionalLight(const LightShapeClosure &c, const compute::float2 &u) noexcept {
    LightEmitter e;
    e.kind = LightEmitterKind::beam;
    const float omega = DirectionalConeSolidAngle(c);
    e.direction = DirectionalEmissionDirection(c, u);
    e.pdfScale = omega > 0.0f ? 1.0f / omega : 1.0f;
    e.power = compute::float3{e.pdfScale};
    e.uv = u;
    return e;
}

// The light table's directional lights.
struct DirectionalLightShape : LightShapeDefaults {
    static constexpr LIGHT_TYPE type = LIGHT_DIRECTIONAL;
    static constexpr bool infinite = true;
    static constexpr LightReach reach = LightReach::escape;
    static constexpr bool common = true;
    static constexpr PhotonStart photons = PhotonStart::alongAxis;

    template <typename SamplerT>
    static void Sample(const LightTableEntry &e, const LightShapeContext &, LightSample &sample,
                       const ShaderGlobals &globals, const compute::float2 &u, SamplerT &) noexcept {
        SampleDirectionalLight(sample, e.closure, globals.position, u);
    }

    static void Evaluate(const LightTableEntry &e, const LightShapeContext &, LightEvaluation &eval,
                         const compute::float3 &o, const compute::float3 &w, float) noexcept {
        EvaluateDirectionalLight(eval, e.closure, o, w);
    }

    static LightEmitter Emit(const LightTableEntry &e, const LightShapeContext &, const compute::float2 &u) noexcept {
        return EmitDirectionalLight(e.closure, u);
    }
};

} // namespace orvane
