#pragma once
// The standard surface's closures that are one lobe, sampled and evaluated
// by that lobe alone: a diffuse reflector (a lambert, or Oren-Nayar) and a
// lone specular reflection (a plain conductor: a metal with no coat). The
// layered mixture (StandardSurfaceBSDF.cpp) would choose that lobe with
// probability exactly 1 and add no other lobe's value or density, so the
// lobe's own sampling and evaluation give its values, densities, draws and
// directions, float for float, without the mixture's selection
// probabilities, its per-lobe tests and its second frame.
//
// The one difference: a Lambert lobe (roughness 0) reads color / pi where
// the Oren-Nayar form of roughness 0 reads NaN (LambertReflectance).
//
// Both functions of a lobe take its closure frame (`onb`, built from the
// closure normal and the tangent hint as the mixture builds it) and the view
// in it (`wo_l`), and write their result in place, as the mixture does.

#include "Integrator/Internal/BSDF/ClosureTransform.h"
#include "Integrator/Internal/BSDF/Diffuse.h"
#include "Integrator/Internal/BSDF/StandardSurfaceBSDFLobes.h"
#include "Integrator/Internal/Sampler/SamplerState.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace orvane::bsdf {

enum class SingleLobe : uint8_t {
    None,     // several lobes, an interior, or a view the rules treat apart: the mixture
    Diffuse,  // the diffuse lobe alone
    Specular, // the specular lobe alone
};

// Which lobe a transformed closure is, if it is one: every other weight of
// `w` (LobeWeightsOf) exactly zero, no coat, and the lobe's own weight a
// finite positive number (its selection probability is then exactly 1). A
// path inside this instance's interior, and a view that is NaN in the
// closure frame (which the mixture's coat weight turns into no lobe at all),
// keep the mixture's rules.
inline SingleLobe SingleLobeOf(const ClosureLobeWeights &w, const SurfaceClosure &c, const ShaderGlobals &sg,
                               const SubsurfaceProfile &profile, const compute::float3 &wo_l) noexcept {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const bool inside = profile.active && profile.instance == sg.instanceIndex;
    if (inside || !(c.coat == 0.0f) || std::isnan(wo_l.z)) return SingleLobe::None;
    if (!(w.sss == 0.0f && w.trans == 0.0f && w.sheen == 0.0f)) return SingleLobe::None;
    if (w.spec == 0.0f && w.diff > 0.0f && w.diff < kInf) return SingleLobe::Diffuse;
    if (w.diff == 0.0f && w.spec > 0.0f && w.spec < kInf) return SingleLobe::Specular;
    return SingleLobe::None;
}

// The diffuse lobe's value (no cosine) for the pair in the closure frame.
inline compute::float3 DiffuseLobeValue(const compute::float3 &wi_l, const compute::float3 &wo_l,
                                        const SurfaceClosure &c) noexcept {
    if (c.diffuseRoughness == 0.0f) return LambertReflectance(c.baseColor);
    return OrenNayar(wi_l, wo_l, c.diffuseRoughness, c.baseColor);
}

// What both lobes' evaluations share: wi in the closure frame, whether it
// lies below either normal (the lobe reflects nothing there), and the cosine
// times the terminator term that scales the values.
struct LoneEvaluation {
    compute::float3 wi_l;
    bool below;
    float scale;
};

inline LoneEvaluation BeginLoneEvaluation(const compute::float3 &wi, const Onb &onb, const SurfaceClosure &c,
                                          const ShaderGlobals &sg) noexcept {
    const float cos_c = compute::dot(c.normal, wi);
    const float cos_g = compute::dot(sg.normal, wi);
    return {compute::normalize(onb.GetTransform(wi)), cos_c < 0.0f || cos_g < 0.0f,
            cos_c * normal_g_term_vray(sg.normal, c.normal, wi)};
}

// The mixture's last sums, signed zeros included.
inline void EndLoneEvaluation(const LoneEvaluation &l, SurfaceEvaluation &e) noexcept {
    e.diffuse_value = e.diffuse_value * l.scale + compute::float3{0.0f};
    e.glossy_value = e.glossy_value * l.scale;
}

// The light arriving from wi: reflected above both normals, nothing below.
inline void EvaluateLoneDiffuse(const compute::float3 &wi, const compute::float3 &wo_l, const Onb &onb,
                                const SurfaceClosure &c, const ShaderGlobals &sg, SurfaceEvaluation &e) noexcept {
    const LoneEvaluation l = BeginLoneEvaluation(wi, onb, c, sg);
    e = SurfaceEvaluation{};
    if (!l.below) {
        e.diffuse_value += DiffuseLobeValue(l.wi_l, wo_l, c);
        e.pdf += std::abs(l.wi_l.z) * kInvPi;
        e.diffuse_event = LIGHT_PATH_DIFFUSE;
    }
    EndLoneEvaluation(l, e);
}

// The draws of a sample, both made whatever is sampled (one get1D, the
// mixture's lobe choice, and one get2D), and the sample cleared. False when
// the choice fails: u = 1, which the mixture's choice fails too. The choice
// is read only against 1, so a sampler whose numbers stay below 1 skips it.
inline bool DrawLoneSample(SamplerState &sampler, compute::float2 &u2, SurfaceSample &s) noexcept {
    const bool chosen = sampler.get1DBelowOne();
    u2 = sampler.get2D();
    s = SurfaceSample{};
    return chosen;
}

// The sampled direction w (wi_l in the closure frame) with the lobe's values
// f_d and f_g (no cosine) and its density: the values take the cosine and
// the terminator term, as the mixture's sample does.
inline void FinishLoneSample(const compute::float3 &w, const compute::float3 &wi_l, const compute::float3 &f_d,
                             const compute::float3 &f_g, float pdf, const SurfaceClosure &c, const ShaderGlobals &sg,
                             SurfaceSample &s) noexcept {
    s.wi = compute::normalize(w);
    const float cosine = std::abs(wi_l.z);
    const float G = normal_g_term_vray(sg.normal, c.normal, s.wi);
    s.diffuse_value = f_d * cosine * G;
    s.glossy_value = f_g * cosine * G;
    s.pdf = pdf;
}

// A cosine-weighted direction.
inline void SampleLoneDiffuse(SamplerState &sampler, const compute::float3 &wo_l, const Onb &onb,
                              const SurfaceClosure &c, const ShaderGlobals &sg, SurfaceSample &s) noexcept {
    compute::float2 u2;
    if (!DrawLoneSample(sampler, u2, s)) return;
    const compute::float3 wi_l = CosineSampleHemisphere(u2);
    const compute::float3 w = onb.GetInverseTransform(wi_l);
    // Below either normal the lobe reflects nothing: a failed sample.
    if (BelowEitherNormal(c, sg, w)) return;
    s.diffuse_event = LIGHT_PATH_DIFFUSE;
    FinishLoneSample(w, wi_l, compute::float3{0.0f} + DiffuseLobeValue(wi_l, wo_l, c), compute::float3{0.0f},
                     std::abs(wi_l.z) * kInvPi, c, sg, s);
}

// The specular lobe needs a view above 1e-5 in the closure frame; below it
// the mixture has no lobe left (zero values, pdf 0).
inline bool LoneSpecularSeen(const compute::float3 &wo_l) noexcept { return wo_l.z > 1e-5f; }

inline void EvaluateLoneSpecular(const compute::float3 &wi, const compute::float3 &wo_l, const Onb &onb,
                                 const SurfaceClosure &c, const ShaderGlobals &sg, SurfaceEvaluation &e) noexcept {
    e = SurfaceEvaluation{};
    if (!LoneSpecularSeen(wo_l)) return;
    const LoneEvaluation l = BeginLoneEvaluation(wi, onb, c, sg);
    if (!l.below) AccumulateSpecularEvaluation(l.wi_l, wo_l, c, sg, 1.0f, e.glossy_value, e.pdf, e.glossy_event);
    EndLoneEvaluation(l, e);
}

// A visible-normal sample (or the mirror direction of a smooth lobe).
inline void SampleLoneSpecular(SamplerState &sampler, const compute::float3 &wo_l, const Onb &onb,
                               const SurfaceClosure &c, const ShaderGlobals &sg, SurfaceSample &s) noexcept {
    compute::float2 u2;
    const bool chosen = DrawLoneSample(sampler, u2, s);
    if (!LoneSpecularSeen(wo_l) || !chosen) return;
    LobeAccumulator acc;
    SampleSpecularLobe(u2, wo_l, c, 1.0f, acc, s.glossy_event, s.delta);
    const compute::float3 w = onb.GetInverseTransform(acc.wi_l);
    if (!acc.alone) {
        // A rough reflection below either normal is a failed sample; its
        // value and density are the lobe's evaluation of the direction.
        if (BelowEitherNormal(c, sg, w)) {
            s = SurfaceSample{};
            return;
        }
        AccumulateSpecularSample(wo_l, c, sg, 1.0f, acc, s.glossy_event);
    }
    FinishLoneSample(w, acc.wi_l, acc.f_d, acc.f_g, acc.p, c, sg, s);
}

} // namespace orvane::bsdf
