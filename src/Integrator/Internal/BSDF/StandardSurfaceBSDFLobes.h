#pragma once
// The pieces that the standard-surface and the V-Ray-style BSDF share once a
// closure has been transformed into lobe weights: the scalar lobe weights and
// selection probabilities with the interior rules, the lobe-choice tests, and
// the sampling and accumulation of the specular and coat lobes.
//
// Both BSDFs sample a one-sample mixture of six lobes (specular, diffuse,
// coat, transmission, sheen, subsurface): a lobe is picked with probability
// proportional to its scalar weight (the largest component of its color
// weight), and for the chosen direction the values and pdfs of the lobes that
// were not picked are added, so that the pdf of a sample is the mixture
// density that evaluation reports for the same direction.
//
// Lobe mask bits used while sampling: a branch that computes its own lobe's
// value and pdf clears the bit so the lobe is not added a second time.
//
// Every lobe that adds to the glossy value (specular, coat, sheen) tags it
// as a specular event, whichever lobe was drawn: the integrators carry a
// share whose event is none nowhere, so a coat or a sheen over a surface
// that reflects nothing else would otherwise be lost.

#include "Integrator/Internal/BSDF/ClosureTransform.h"
#include "Integrator/Internal/BSDF/Coat.h"
#include "Integrator/Internal/BSDF/MicrofacetTransmission.h"
#include "Integrator/Internal/BSDF/Diffuse.h"
#include "Integrator/Internal/BSDF/MicrofacetReflection.h"
#include "Integrator/Internal/BSDF/Sheen.h"
#include "Integrator/Internal/BSDF/SubsurfaceProfile.h"
#include "Internal/Records/SurfaceClosure.h"
#include "Integrator/Internal/BSDF/SurfaceSample.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/Warp.h"
#include "Internal/Utility/ShadingMath.h"

#include <orvane/compute/Math.h>

namespace orvane::bsdf {

inline constexpr uint32_t kLobeDiffuse = 1u;
inline constexpr uint32_t kLobeSpecular = 2u;
inline constexpr uint32_t kLobeTransmission = 4u;
inline constexpr uint32_t kLobeCoat = 8u;
inline constexpr uint32_t kLobeSubsurface = 16u;
inline constexpr uint32_t kLobeSheen = 32u;

inline constexpr float kPi = compute::pi;
inline constexpr float kInvPi = compute::inv_pi;
// The coat is a dielectric of this fixed index in both BSDFs.
inline constexpr float kCoatIOR = 1.5f;

// The factor of a normal-mapped specular lobe's value that would compensate
// the energy lost to the perturbed normal, one hook per layered BSDF; both
// keep the uncompensated lobe, so each is 1 and reads none of its arguments.
inline float normal_mapped_microfacet_compensation(const compute::float3 &, const compute::float3 &, float,
                                                   const compute::float3 &) noexcept {
    return 1.0f;
}
inline float normal_mapped_microfacet_compensation_vray(const compute::float3 &, const compute::float3 &, float,
                                                        const compute::float3 &) noexcept {
    return 1.0f;
}

// Selection probabilities of the six lobes (each weight / K) and their sum K
// of scalar weights. With K = 0 no lobe can be chosen.
struct LobeProbabilities {
    float sss = 0.0f, trans = 0.0f, spec = 0.0f, diff = 0.0f, coat = 0.0f, sheen = 0.0f;
    float K = 0.0f;
};

// How the two BSDFs differ in the weights: the subsurface factor, and whether
// a back-facing solid outside any tracked interior starts no walk (standard
// surface sampling only).
struct LobeWeightRules {
    float sssFactor = 8.0f;
    bool noWalkFromBackFace = false;
};

// Scalar weights of a transformed closure's lobes (the largest component of
// each lobe's color weight) before the view and interior rules; the coat's
// depends on the view and is left to LobeProbabilitiesOf.
struct ClosureLobeWeights {
    float sss = 0.0f, trans = 0.0f, spec = 0.0f, diff = 0.0f, sheen = 0.0f;
};

inline ClosureLobeWeights LobeWeightsOf(const SurfaceClosure &c, float sssFactor) noexcept {
    using compute::reduce_max;
    ClosureLobeWeights w;
    w.sss = reduce_max(c.subsurfaceColor) * sssFactor;
    w.trans = reduce_max(c.transmissionColor);
    w.spec = reduce_max(SpecularLobeWeight(c));
    w.diff = reduce_max(c.baseColor);
    w.sheen = reduce_max(c.sheenColor);
    return w;
}

// The lobes' weights `w` (LobeWeightsOf) with the coat's and the interior
// rules of the profile, normalized. wo is the world view direction, wo_l the
// same in the closure frame (for the coat's Fresnel weight). Inside the same
// instance's interior: a transmission interior of a solid has no subsurface
// lobe, a subsurface walk has no transmission or specular lobe, and neither
// has diffuse, coat or sheen.
//
// A reflecting lobe seen from below its own frame (a bumped normal turned
// away from the viewer: the specular and sheen lobes in the closure frame,
// the coat in the frame of the unperturbed normal) reflects nothing, so it
// weighs nothing: were it chosen, its sampler would draw directions to which
// its evaluation gives no density, and the sample would carry the other
// lobes' value over their density alone, which over-weighs them.
inline LobeProbabilities LobeProbabilitiesOf(const ClosureLobeWeights &w, const SurfaceClosure &c,
                                              const ShaderGlobals &sg, const SubsurfaceProfile &profile,
                                              const compute::float3 &wo, const compute::float3 &wo_l,
                                              const LobeWeightRules &rules) noexcept {
    float w_sss = w.sss;
    if (rules.noWalkFromBackFace && !profile.active && c.solid && c.backFacing) w_sss = 0.0f;
    float w_trans = w.trans;
    float w_spec = w.spec;
    // Beside a refraction into a solid the specular lobe weighs the share of
    // the light it reflects at this view (what the transform took off the
    // refraction's weight), not its colour alone: a path meets that
    // interface again at every hit inside, and weighed by its colour a clear
    // glass chose its reflection as often as its refraction, every
    // refraction carried the path's weight on 1.9-fold, and the few paths
    // that stayed inside for a handful of hits carried hundreds. (A thin
    // wall, passed once, keeps the colour's weight.)
    if (w_trans > 0.0f && w_spec > 0.0f && c.solid) {
        const float albedo = SpecularLobeAlbedo(LayerCosine(sg.rayDirection, sg.normal), SpecularFresnel(c),
                                                c.specularRoughness);
        w_spec = compute::reduce_max(SpecularLobeWeight(c, albedo));
    }
    float w_diff = w.diff;
    float w_sheen = w.sheen;
    // The Fresnel weight of the coat is a finite positive number for any wo_l
    // that is not NaN, so a coat of +-0 weighs exactly c.coat without it.
    float w_coat = c.coat == 0.0f && !std::isnan(wo_l.z) ? c.coat : FrDielectric(std::abs(wo_l.z), kCoatIOR) * c.coat;
    // The specular lobe's evaluation needs a view cosine above 1e-5.
    if (!(wo_l.z > 1e-5f)) w_spec = w_sheen = 0.0f;
    if (!(compute::dot(sg.normal, wo) > 0.0f)) w_coat = 0.0f;

    const bool inside = profile.active && profile.instance == sg.instanceIndex;
    if (inside && profile.mode == 0 && c.solid) w_sss = 0.0f;
    if (inside && profile.mode == 1) w_trans = w_spec = 0.0f;
    if (inside) w_diff = w_coat = w_sheen = 0.0f;

    LobeProbabilities p;
    p.K = w_sss + w_trans + w_spec + w_diff + w_coat + w_sheen;
    if (!(p.K > 0.0f)) {
        p.K = 0.0f;
        return p;
    }
    p.sss = w_sss / p.K;
    p.trans = w_trans / p.K;
    p.spec = w_spec / p.K;
    p.diff = w_diff / p.K;
    p.coat = w_coat / p.K;
    p.sheen = w_sheen / p.K;
    return p;
}

// A direction below the closure's normal or the shading normal: no
// reflecting lobe gives it a value or a density, and a reflection sampled
// there is a failed sample.
inline bool BelowEitherNormal(const SurfaceClosure &c, const ShaderGlobals &sg, const compute::float3 &w) noexcept {
    return compute::dot(c.normal, w) < 0.0f || compute::dot(sg.normal, w) < 0.0f;
}

// LobeProbabilitiesOf the closure's own weights.
inline LobeProbabilities ComputeLobeProbabilities(const SurfaceClosure &c, const ShaderGlobals &sg,
                                                  const SubsurfaceProfile &profile, const compute::float3 &wo,
                                                  const compute::float3 &wo_l,
                                                  const LobeWeightRules &rules) noexcept {
    return LobeProbabilitiesOf(LobeWeightsOf(c, rules.sssFactor), c, sg, profile, wo, wo_l, rules);
}

// The fourth and fifth lobe-choice tests (cumulative order specular,
// diffuse, coat, transmission, sheen).
inline bool LobeSelected4(float u, float a, float b, float c, float d) noexcept { return u < a + b + c + d; }
inline bool LobeSelected5(float u, float a, float b, float c, float d, float e) noexcept {
    return u < a + b + c + d + e;
}

// The running state of one sampling call in the closure frame. `alone`
// marks a sample that is complete by itself, so no other lobe is added to it:
// a delta direction (the other lobes have no probability mass there, and a
// density added to the delta lobe's discrete probability would weigh the
// mirror with the diffuse value), and every sample of the transmission lobe
// (evaluation never covers that lobe, so the directions the other lobes
// sample never carry its density, and its own samples must not carry theirs).
struct LobeAccumulator {
    compute::float3 wi_l{0.0f};
    compute::float3 f_d{0.0f};
    compute::float3 f_g{0.0f};
    float p = 0.0f;
    uint32_t mask = ~0u;
    bool below = false;
    bool alone = false;
};

// Samples the specular lobe: a delta sample sets its own value and pdf, a
// rough one leaves them to the accumulation step (its mask bit stays set).
inline void SampleSpecularLobe(const compute::float2 &u2, const compute::float3 &wo_l, const SurfaceClosure &c,
                               float P_spec, LobeAccumulator &acc, uint32_t &glossyEvent, bool &delta) noexcept {
    acc.wi_l = SampleMicrofacet(u2, wo_l, c.specularRoughness, c.metalnessTransmissionSheen, c.specularBaseSubsurface,
                                SpecularFresnel(c), c.specularColor, c.reflectionColor, c.transmissionScatter,
                                c.specularAnisotropy, c.specularRotation, acc.f_g, acc.p);
    acc.p *= P_spec;
    glossyEvent = 2;
    delta = IsSmoothRoughness(c.specularRoughness);
    acc.alone = delta;
}

// Samples the coat in the frame of the unperturbed shading normal and takes
// the direction into the closure frame. Never a delta sample.
inline void SampleCoatLobe(const compute::float2 &u2, const compute::float3 &wo, const Onb &onb, const Onb &onb_g,
                           const SurfaceClosure &c, float P_coat, LobeAccumulator &acc, uint32_t &glossyEvent,
                           bool &delta) noexcept {
    const compute::float3 wo_c = compute::normalize(onb_g.GetTransform(wo));
    delta = false;
    glossyEvent = LIGHT_PATH_SPECULAR;
    const compute::float3 wi_c = SampleCoat(u2, wo_c, c.coatRoughness, c.coat, kCoatIOR, compute::float3{1.0f}, 0.0f,
                                            0.0f, acc.f_g, acc.p);
    acc.wi_l = onb.GetTransform(onb_g.GetInverseTransform(wi_c));
    acc.p *= P_coat;
    acc.mask &= ~kLobeCoat;
}

// Adds the specular lobe's value and pdf for the sampled direction.
inline void AccumulateSpecularSample(const compute::float3 &wo_l, const SurfaceClosure &c, const ShaderGlobals &sg,
                                     float P_spec, LobeAccumulator &acc, uint32_t &glossyEvent) noexcept {
    compute::float3 v;
    float q;
    EvaluateMicrofacet(acc.wi_l, wo_l, c.specularRoughness, c.metalnessTransmissionSheen, c.specularBaseSubsurface,
                       SpecularFresnel(c), ClosureConductor(c), c.reflectionColor, c.specularAnisotropy, c.specularRotation,
                       v, q);
    v *= normal_mapped_microfacet_compensation_vray(sg.normal, c.normal, std::abs(acc.wi_l.z), SpecularLobeWeight(c));
    if (glossyEvent == 0) glossyEvent = 2;
    acc.f_g += v;
    acc.p += q * P_spec;
}

// Adds the coat's value and pdf for the sampled direction, evaluated in the
// coat frame; only when both directions lie above the unperturbed normal.
inline void AccumulateCoatSample(const compute::float3 &wo, const Onb &onb, const Onb &onb_g, const SurfaceClosure &c,
                                 float P_coat, LobeAccumulator &acc, uint32_t &glossyEvent) noexcept {
    const compute::float3 wo_c = compute::normalize(onb_g.GetTransform(wo));
    const compute::float3 w = compute::normalize(onb.GetInverseTransform(acc.wi_l));
    const compute::float3 wi_c = compute::normalize(onb_g.GetTransform(w));
    if (wo_c.z > 0.0f && wi_c.z > 0.0f) {
        compute::float3 v;
        float q;
        EvaluateCoat(wi_c, wo_c, c.coatRoughness, c.coat, kCoatIOR, compute::float3{1.0f}, 0.0f, 0.0f, v, q);
        acc.f_g += v;
        acc.p += q * P_coat;
        if (glossyEvent == LIGHT_PATH_NONE) glossyEvent = LIGHT_PATH_SPECULAR;
    }
}

// After one lobe was sampled: adds the value and pdf of the other reflecting
// lobes (diffuse, sheen, specular, coat) for the chosen direction, unless it
// lies below the surface or the sample stands alone.
inline void AccumulateUnsampledLobes(const compute::float3 &wo, const compute::float3 &wo_l, const Onb &onb,
                                     const Onb &onb_g, const SurfaceClosure &c, const ShaderGlobals &sg,
                                     const LobeProbabilities &P, LobeAccumulator &acc, SurfaceSample &s) noexcept {
    if (acc.below || acc.alone) return;
    const compute::float3 &wi_l = acc.wi_l;
    if (P.diff > 0.0f && (acc.mask & kLobeDiffuse)) {
        acc.f_d += OrenNayar(wi_l, wo_l, c.diffuseRoughness, c.baseColor);
        acc.p += std::abs(wi_l.z) * kInvPi * P.diff;
        if (s.diffuse_event == 0) s.diffuse_event = 1;
    }
    if (P.sheen > 0.0f && (acc.mask & kLobeSheen)) {
        compute::float3 v;
        float q;
        EvaluateSheen(wi_l, wo_l, c.sheenRoughness, c.sheenColor, v, q);
        acc.f_g += v;
        acc.p += q * P.sheen;
        if (s.glossy_event == LIGHT_PATH_NONE) s.glossy_event = LIGHT_PATH_SPECULAR;
    }
    if (P.spec > 0.0f && (acc.mask & kLobeSpecular)) AccumulateSpecularSample(wo_l, c, sg, P.spec, acc, s.glossy_event);
    if (P.coat > 0.0f && (acc.mask & kLobeCoat)) AccumulateCoatSample(wo, onb, onb_g, c, P.coat, acc, s.glossy_event);
}

// Evaluation counterparts: add to the glossy value and pdf.
inline void AccumulateSpecularEvaluation(const compute::float3 &wi_l, const compute::float3 &wo_l,
                                         const SurfaceClosure &c, const ShaderGlobals &sg, float P_spec,
                                         compute::float3 &glossy, float &pdf, uint32_t &glossyEvent) noexcept {
    compute::float3 v;
    float q;
    EvaluateMicrofacet(wi_l, wo_l, c.specularRoughness, c.metalnessTransmissionSheen, c.specularBaseSubsurface,
                       SpecularFresnel(c), ClosureConductor(c), c.reflectionColor, c.specularAnisotropy, c.specularRotation,
                       v, q);
    v *= normal_mapped_microfacet_compensation_vray(sg.normal, c.normal, std::abs(wi_l.z), SpecularLobeWeight(c));
    glossy += v;
    pdf += q * P_spec;
    glossyEvent = 2;
}

inline void AccumulateCoatEvaluation(const compute::float3 &wi, const compute::float3 &wo, const Onb &onb_g,
                                     const SurfaceClosure &c, float P_coat, compute::float3 &glossy, float &pdf,
                                     uint32_t &glossyEvent) noexcept {
    const compute::float3 wo_c = compute::normalize(onb_g.GetTransform(wo));
    const compute::float3 wi_c = compute::normalize(onb_g.GetTransform(wi));
    if (wi_c.z > 0.0f && wo_c.z > 0.0f) {
        compute::float3 v;
        float q;
        EvaluateCoat(wi_c, wo_c, c.coatRoughness, c.coat, kCoatIOR, compute::float3{1.0f}, 0.0f, 0.0f, v, q);
        glossy += v;
        pdf += q * P_coat;
        glossyEvent = LIGHT_PATH_SPECULAR;
    }
}

// Evaluation of the reflecting lobes (diffuse, sheen, specular, coat) for a
// direction above both normals, added to e.
inline void EvaluateReflectingLobes(const compute::float3 &wi, const compute::float3 &wo, const compute::float3 &wi_l,
                                    const compute::float3 &wo_l, const Onb &onb_g, const SurfaceClosure &c,
                                    const ShaderGlobals &sg, const LobeProbabilities &P,
                                    SurfaceEvaluation &e) noexcept {
    if (P.diff > 0.0f) {
        e.diffuse_value += OrenNayar(wi_l, wo_l, c.diffuseRoughness, c.baseColor);
        e.pdf += std::abs(wi_l.z) * kInvPi * P.diff;
        e.diffuse_event = 1;
    }
    if (P.sheen > 0.0f) {
        compute::float3 v;
        float q;
        EvaluateSheen(wi_l, wo_l, c.sheenRoughness, c.sheenColor, v, q);
        e.glossy_value += v;
        e.pdf += q * P.sheen;
        e.glossy_event = LIGHT_PATH_SPECULAR;
    }
    if (P.spec > 0.0f) AccumulateSpecularEvaluation(wi_l, wo_l, c, sg, P.spec, e.glossy_value, e.pdf, e.glossy_event);
    if (P.coat > 0.0f)
        AccumulateCoatEvaluation(wi, wo, onb_g, c, P.coat, e.glossy_value, e.pdf, e.glossy_event);
}

// The interior behind a deep transmissive surface, entered by a refraction:
// extinction from the transmission color reached at the given depth,
// scattering from the interior scatter color, absorption shifted up so that
// no channel is negative.
inline void SetupTransmissionInterior(const SurfaceClosure &c, const ShaderGlobals &sg,
                                      SubsurfaceProfile &profile) noexcept {
    using namespace compute;
    const float d = c.transmissionDepth;
    const float3 sigmaT = max(-log(max(c.transmissionColor, 1e-7f)) / d, 1e-7f);
    const float3 sigmaS = c.mediumScatter / d;
    float3 sigmaA = sigmaT - sigmaS;
    const float m = reduce_min(sigmaA);
    if (m < 0.0f) sigmaA -= float3{m};
    profile.sigma_t = sigmaA + sigmaS;
    profile.albedo = sigmaS / profile.sigma_t;
    profile.active = !sg.backFacing;
    profile.instance = sg.instanceIndex;
    profile.anisotropy = c.subsurfaceAnisotropy;
    profile.mode = 0;
}

// Samples the lobe that u selects among specular, diffuse, coat, transmission
// and sheen (in that order of the cumulative probabilities) into acc and s.
// False when u lies beyond all five: the subsurface lobe, or none.
// `aboveTransmissionEvent` is the glossy event of a transmission sample whose
// direction stays above the surface (the two layered BSDFs differ there).
inline bool SampleLayeredLobe(float u, const compute::float2 &u2, const compute::float3 &wo,
                              const compute::float3 &wo_l, const Onb &onb, const Onb &onb_g, const SurfaceClosure &c,
                              const ShaderGlobals &sg, const LobeProbabilities &P,
                              compute::uint aboveTransmissionEvent, LobeAccumulator &acc, SurfaceSample &s,
                              SubsurfaceProfile &profile) noexcept {
    if (u < P.spec) {
        SampleSpecularLobe(u2, wo_l, c, P.spec, acc, s.glossy_event, s.delta);
    } else if (u < P.spec + P.diff) {
        acc.wi_l = CosineSampleHemisphere(u2);
        s.diffuse_event = 1;
    } else if (u < P.spec + P.diff + P.coat) {
        SampleCoatLobe(u2, wo, onb, onb_g, c, P.coat, acc, s.glossy_event, s.delta);
    } else if (LobeSelected4(u, P.spec, P.diff, P.coat, P.trans)) {
        // A thin-walled surface is a sheet with no interior: its light passes
        // straight through, tinted, whatever the depth.
        const bool deep = c.transmissionDepth > 0.0f && c.solid;
        const compute::float3 tint = deep ? compute::float3{1.0f} : c.transmissionColor;
        acc.wi_l = c.solid ? SampleMicrofacetTransmission(c.backFacing, u2, wo_l, c.extraRoughness, tint,
                                                          c.specularAnisotropy, c.specularRotation, c.transmissionIOR,
                                                          acc.f_g, acc.p)
                           : SampleThinWalledTransmission(u2, wo_l, c.extraRoughness, tint, c.specularAnisotropy,
                                                          c.specularRotation, acc.f_g, acc.p);
        acc.below = acc.wi_l.z < 0.0f;
        acc.p *= P.trans;
        s.glossy_event = acc.below ? 3u : aboveTransmissionEvent;
        acc.mask &= ~kLobeTransmission;
        acc.alone = true;
        s.unevaluated = true;
        s.delta = !deep && IsSmoothRoughness(c.extraRoughness);
        if (deep && acc.below) SetupTransmissionInterior(c, sg, profile);
    } else if (LobeSelected5(u, P.spec, P.diff, P.coat, P.trans, P.sheen)) {
        acc.wi_l = SampleSheen(u2, wo_l, c.sheenRoughness, c.sheenColor, acc.f_g, acc.p);
        acc.p *= P.sheen;
        acc.mask &= ~kLobeSheen;
        s.glossy_event = LIGHT_PATH_SPECULAR;
    } else {
        return false;
    }
    return true;
}

} // namespace orvane::bsdf
