#pragma once
// Dome light: the environment at infinity, its emission looked up by a
// latitude-longitude position (u, v) in the dome's frame. With an importance
// image (a Distribution2D over the (u, v) square) directions are drawn in
// proportion to it; without one they are uniform over the sphere.
//
// Dome frame: N = up, B = normalize(cross(up, -direction)), T = cross(N, B)
// (direction with its component along up removed). For a direction w toward
// the dome, l = -(w.T, w.B, w.N); u = fract(phi / (2 pi) - 0.5) with
// phi = atan2(l.y, l.x) in [0, 2 pi), v = acos(l.z) / pi. So v = 0 is -up,
// v = 1 is +up; along the horizon u = 0 is +T and u = 0.25 is +B. A density
// p over the square is p / (2 pi^2 sin(theta)) per unit solid angle.

#include "Internal/Records/LightSample.h"
#include "Internal/Records/LightShape.h"
#include "Integrator/Internal/LightSampler/Lights/LightShapeTraits.h"
#include "Internal/Utility/Distributions/Distribution2D.h"
#include "Internal/Utility/Onb.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace detail {
inline constexpr float kDomePi = compute::pi;
inline constexpr float kDomeInvPi = compute::inv_pi;
inline constexpr float kDomeTwoPi = compute::two_pi;
inline constexpr float kDomeInvFourPi = compute::inv_four_pi;
inline constexpr float kDomeTwoPiSquared = 19.73921f;

inline kernel_math::Onb DomeFrame(const LightShapeClosure &c) noexcept {
    kernel_math::Onb frame;
    frame.Construct(c.up, -c.direction);
    return frame;
}

// The dome's (u, v) of a direction w towards the dome, and the direction's
// sin(theta) across the pole (exact to the last bits near the poles, where
// sqrt(1 - cos^2) is not).
inline compute::float2 DomeUv(const LightShapeClosure &c, const compute::float3 &w, float &sinTheta) noexcept {
    const compute::float3 l = -DomeFrame(c).GetTransform(w);
    float phi = std::atan2(l.y, l.x);
    if (phi < 0.0f) phi += kDomeTwoPi;
    const float uRaw = phi * kDomeInvPi * 0.5f - 0.5f;
    sinTheta = std::sqrt(l.x * l.x + l.y * l.y);
    return compute::float2{uRaw - std::floor(uRaw), std::acos(std::clamp(l.z, -1.0f, 1.0f)) * kDomeInvPi};
}
} // namespace detail

// `image` is the dome's importance image, or null when it has none. Without
// `withUv` a dome without an image leaves uv at (0, 0): its place on the dome
// (an arc tangent and an arc cosine) is only read by an emission that varies
// over the dome.
inline void SampleDomeLight(LightSample &sample, const Distribution2D *image, const LightShapeClosure &closure,
                            const compute::float3 & /*p*/, const compute::float2 &u, bool withUv = true) noexcept {
    sample.useMis = true;
    sample.radiance = compute::float3{1.0f, 1.0f, 1.0f};
    if (image != nullptr) {
        image->Sample(u, sample.uv, sample.pdf);
        const float theta = sample.uv.y * detail::kDomePi;
        const float phi = (sample.uv.x + 0.5f) * 2.0f * detail::kDomePi;
        const float sinTheta = std::sin(theta);
        sample.pdf = sinTheta == 0.0f ? 0.0f : sample.pdf / (detail::kDomeTwoPiSquared * sinTheta);
        const compute::float3 l{sinTheta * std::cos(phi), sinTheta * std::sin(phi), std::cos(theta)};
        sample.direction = detail::DomeFrame(closure).GetInverseTransform(-l);
    } else {
        // Uniform over the sphere with world z as the pole; uv is the
        // direction's place on the dome, as for the importance map.
        const float z = 1.0f - 2.0f * u.x;
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const float phi = detail::kDomeTwoPi * u.y;
        sample.direction = compute::float3{r * std::cos(phi), r * std::sin(phi), z};
        float sinTheta = 0.0f;
        sample.uv = withUv ? detail::DomeUv(closure, sample.direction, sinTheta) : compute::float2{0.0f, 0.0f};
        sample.pdf = detail::kDomeInvFourPi;
    }
    sample.distance = kInfiniteLightDistance;
}

// `withUv` as for SampleDomeLight.
inline void EvaluateDomeLight(LightEvaluation &eval, const Distribution2D *image, const LightShapeClosure &closure,
                              const compute::float3 & /*p*/, const compute::float3 &w, bool withUv = true) noexcept {
    eval.radiance = compute::float3{1.0f, 1.0f, 1.0f};
    eval.distance = kInfiniteLightDistance;
    if (image == nullptr && !withUv) {
        eval.uv = compute::float2{0.0f, 0.0f};
        eval.pdf = detail::kDomeInvFourPi;
        return;
    }
    float sinTheta = 0.0f;
    eval.uv = detail::DomeUv(closure, w, sinTheta);
    if (image == nullptr) {
        eval.pdf = detail::kDomeInvFourPi;
        return;
    }
    eval.pdf = sinTheta < 1e-5f ? 0.0f : image->Pdf(eval.uv) / (detail::kDomeTwoPiSquared * sinTheta);
}

// A dome's photons travel against the directions its own sampling draws
// toward it (importance image or uniform), with that direction's density
// and the image's uv.
inline LightEmitter EmitDomeLight(const Distribution2D *image, const LightShapeClosure &c,
                                  const compute::float2 &u) noexcept {
    LightSample toward{};
    SampleDomeLight(toward, image, c, compute::float3{0.0f}, u);
    LightEmitter e;
    e.kind = LightEmitterKind::sky;
    e.direction = -toward.direction;
    e.pdfScale = toward.pdf;
    e.power = compute::float3{1.0f};
    e.uv = toward.uv;
    return e;
}

// The light table's dome lights. A dome whose emission other nodes drive
// has an importance map from the scene-light build (the resource's
// lightDistributions under LightDistributionKey); without one (null
// domeImage) the dome is sampled uniformly, which is exact for a constant
// emission.
struct DomeLightShape : LightShapeDefaults {
    static constexpr LIGHT_TYPE type = LIGHT_DOME;
    static constexpr bool infinite = true;
    static constexpr LightReach reach = LightReach::escape;
    static constexpr LightFrame frame = LightFrame::axis;
    static constexpr PhotonStart photons = PhotonStart::fromSky;

    static bool Snapshot(LightTableEntry &e, const DeviceResource *resource);

    // A dome of one radiance (no emission per query) reads no (u, v).
    static bool NeedsUv(const LightTableEntry &e) noexcept { return e.EmissionPerQuery(); }

    template <typename SamplerT>
    static void Sample(const LightTableEntry &e, const LightShapeContext &, LightSample &sample,
                       const ShaderGlobals &globals, const compute::float2 &u, SamplerT &) noexcept {
        SampleDomeLight(sample, e.domeImage.get(), e.closure, globals.position, u, NeedsUv(e));
    }

    static void Evaluate(const LightTableEntry &e, const LightShapeContext &, LightEvaluation &eval,
                         const compute::float3 &o, const compute::float3 &w, float) noexcept {
        EvaluateDomeLight(eval, e.domeImage.get(), e.closure, o, w, NeedsUv(e));
    }

    static LightEmitter Emit(const LightTableEntry &e, const LightShapeContext &, const compute::float2 &u) noexcept {
        return EmitDomeLight(e.domeImage.get(), e.closure, u);
    }
};

} // namespace orvane
