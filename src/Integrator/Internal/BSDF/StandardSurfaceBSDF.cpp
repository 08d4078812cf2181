#include "Integrator/Internal/BSDF/StandardSurfaceBSDF.h"

#include "Integrator/Internal/BSDF/BSDFFactory.h"
#include "Integrator/Internal/BSDF/ClosureTransform.h"
#include "Integrator/Internal/BSDF/Diffuse.h"
#include "Integrator/Internal/BSDF/MicrofacetTransmission.h"
#include "Integrator/Internal/BSDF/PathRegularization.h"
#include "Integrator/Internal/BSDF/Sheen.h"
#include "Integrator/Internal/BSDF/SingleLobe.h"
#include "Integrator/Internal/BSDF/StandardSurfaceBSDFLobes.h"
#include "Internal/Utility/Warp.h"

#include <bit>
#include <cstdint>

namespace orvane {

using namespace orvane::bsdf;
using compute::float2;
using compute::float3;

namespace {

const BSDFRegistration<StandardSurfaceBSDF> standardSurfaceBSDFRegistration{BSDF_STANDARD_SURFACE};

// One set of lobe weights for sampling and evaluation, so that the density a
// sample reports is the one evaluation gives its direction (multiple
// importance weights compare the two). A back-facing solid outside any
// tracked interior starts no walk: its subsurface lobe weighs nothing in
// either.
constexpr LobeWeightRules kRules{8.0f, true};

// The frames of a closure at a hit and wo in the closure frame: the same for
// evaluation and sampling. The closure frame and wo in it come first: a
// closure of one lobe needs no more.
struct ClosureFrame {
    Onb onb, onb_g;
    float3 wo_l;
};

void MakeLobeFrame(const SurfaceClosure &c, const ShaderGlobals &sg, const float3 &wo, ClosureFrame &f) noexcept {
    f.onb.Construct(c.normal, sg.tangent);
    f.wo_l = compute::normalize(f.onb.GetTransform(wo));
}

bool SameBits(const float3 &a, const float3 &b) noexcept {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

// The frame of the unperturbed normal, for the mixture. When the closure
// keeps the shading normal (no bump or normal map, the common case) it is
// constructed from the same numbers as the closure frame and is that frame.
void CompleteClosureFrame(const SurfaceClosure &c, const ShaderGlobals &sg, ClosureFrame &f) noexcept {
    if (SameBits(c.normal, sg.normal)) f.onb_g = f.onb;
    else f.onb_g.Construct(sg.normal, sg.tangent);
}

// The path is inside this instance's subsurface walk: a walk entry here is
// its exit. A path inside another interior (a subsurface object within a
// glass) starts a walk here.
bool InsideWalkOf(const SubsurfaceProfile &profile, const ShaderGlobals &sg) noexcept {
    return profile.active && profile.mode == 1u && profile.instance == sg.instanceIndex;
}

// Writes the sample into `s`, every member of it: the result is built in
// place rather than in a temporary that is then copied out (a record written
// member by member and copied in 16-byte pieces stalls on every piece).
void SampleInFrame(SamplerState &sampler, const float3 &wo, const ClosureFrame &frame, const LobeProbabilities &P,
                   const SurfaceClosure &c, const ShaderGlobals *sg, SubsurfaceProfile &profile, SurfaceSample &s) {
    const Onb &onb = frame.onb, &onb_g = frame.onb_g;
    const float3 &wo_l = frame.wo_l;

    // Both numbers are drawn whatever is sampled, so that the sampler's
    // dimensions stay aligned across paths.
    const float u = sampler.get1D();
    const float2 u2 = sampler.get2D();

    s = SurfaceSample{};
    if (P.K == 0.0f) return; // no lobe to choose: zero values, pdf 0

    LobeAccumulator acc;
    if (SampleLayeredLobe(u, u2, wo, wo_l, onb, onb_g, c, *sg, P, 2u, acc, s, profile)) {
        // One of the five reflecting or transmitting lobes is in acc and s.
    } else if (P.sss > 0.0f) {
        if (c.solid) {
            // Entry into (or exit from) the random walk, through the surface in
            // the frame of the unperturbed normal; complete by itself. The
            // entry's weight is the share the layers above pass in over
            // P_sss (the walk applies the color); the exit's is 1 / P_sss,
            // the layers of the surface it leaves through being those it
            // entered through (what they reflect back in is left to the
            // walk, which would scatter it again).
            s.diffuse_event = 4;
            s.glossy_event = 0;
            const float3 w_l = -CosineSampleHemisphere(u2);
            s.wi = compute::normalize(onb_g.GetInverseTransform(w_l));
            const float p = std::abs(w_l.z) * kInvPi * P.sss;
            const bool exit = InsideWalkOf(profile, *sg);
            float3 sigmaT, albedo;
            SubsurfaceAlbedoRemap(SubsurfaceWalkColor(c), c.subsurfaceRadius, c.subsurfaceAnisotropy, sigmaT, albedo);
            profile.sigma_t = sigmaT;
            profile.albedo = albedo;
            profile.active = !exit;
            profile.instance = sg->instanceIndex;
            profile.anisotropy = c.subsurfaceAnisotropy;
            profile.mode = 1;
            s.diffuse_value = (exit ? float3{1.0f} : c.subsurfaceTransmittance) * (kInvPi * std::abs(w_l.z));
            s.glossy_value = float3{0.0f};
            s.pdf = p;
            return;
        }
        // Thin-walled: diffuse transmission to the other side.
        acc.wi_l = CosineSampleHemisphere(u2);
        acc.p = std::abs(acc.wi_l.z) * kInvPi * P.sss;
        acc.wi_l.z = -acc.wi_l.z;
        acc.f_d = c.subsurfaceColor * kInvPi;
        acc.below = acc.wi_l.z < 0.0f;
        s.diffuse_event = 3;
        s.glossy_event = 0;
        acc.mask &= ~kLobeSubsurface;
    } else {
        // u fell past every cumulative sum (u can be 1, and the sums can
        // round below 1): no lobe was chosen and there is no direction.
        return;
    }

    // A reflection (rough specular, coat, sheen or diffuse) that leaves below
    // either normal reflects nothing: evaluation gives no reflecting lobe a
    // value or a density there, and a sample must carry what evaluation
    // reports for its direction. Such a draw is a failed sample, like a
    // draw past every lobe; below the surface only the thin-walled
    // transmission branch draws, with the density evaluation gives it.
    const float3 &wi_l = acc.wi_l;
    const float3 w = onb.GetInverseTransform(wi_l);
    if (!acc.alone && s.diffuse_event != 3u) {
        if (BelowEitherNormal(c, *sg, w)) {
            s = SurfaceSample{};
            return;
        }
    }
    // The lobes that were not sampled, for the chosen direction.
    AccumulateUnsampledLobes(wo, wo_l, onb, onb_g, c, *sg, P, acc, s);
    if (acc.mask != 0) {
        s.wi = compute::normalize(w);
        const float cosine = std::abs(wi_l.z);
        // The terminator term softens reflections under a bumped normal;
        // evaluation applies it to them alone, not to the thin-walled
        // transmission (event 3) that leaves through the other side.
        const float G = s.diffuse_event == 3 ? 1.0f : normal_g_term_vray(sg->normal, c.normal, s.wi);
        s.diffuse_value = acc.f_d * cosine * G;
        s.glossy_value = acc.f_g * cosine * G;
        s.pdf = acc.p;
    }
}

// Writes the evaluation into `e`, in place as SampleInFrame does.
void EvaluateInFrame(const float3 &wi, const float3 &wo, const ClosureFrame &frame, const LobeProbabilities &P,
                     const SurfaceClosure &c, const SubsurfaceProfile &profile, const ShaderGlobals *sg,
                     SurfaceEvaluation &e) {
    const Onb &onb = frame.onb, &onb_g = frame.onb_g;
    const float3 &wo_l = frame.wo_l;
    const float3 wi_l = compute::normalize(onb.GetTransform(wi));

    e = SurfaceEvaluation{};
    if (P.K == 0.0f) return;

    const float cos_c = compute::dot(c.normal, wi);
    const float cos_g = compute::dot(sg->normal, wi);
    const bool below = cos_c < 0.0f || cos_g < 0.0f;
    const float s = cos_c * normal_g_term_vray(sg->normal, c.normal, wi);
    if (!below) EvaluateReflectingLobes(wi, wo, wi_l, wo_l, onb_g, c, *sg, P, e);
    float3 t{0.0f};
    if (P.sss > 0.0f) {
        if (!c.solid && cos_c < 0.0f) {
            t = c.subsurfaceColor * kInvPi * std::abs(cos_c);
            e.pdf += std::abs(wi_l.z) * kInvPi * P.sss;
        } else if (c.solid && InsideWalkOf(profile, *sg) && cos_g < 0.0f) {
            const float a = std::abs(cos_g) * kInvPi;
            t = float3{a};
            e.pdf += a * P.sss;
            e.diffuse_event = 4;
        }
    }
    e.diffuse_value = e.diffuse_value * s + t;
    e.glossy_value = e.glossy_value * s;
}

// How a closure is served at one shading point: its frame and lobe weights,
// and the lobe it is if it is one (SingleLobe.h).
struct ClosureRoute {
    ClosureFrame frame;
    ClosureLobeWeights w;
    SingleLobe lobe;
};

ClosureRoute RouteClosure(const SurfaceClosure &c, const ShaderGlobals &sg, const SubsurfaceProfile &profile,
                          const float3 &wo, bool singleLobes) noexcept {
    ClosureRoute r;
    MakeLobeFrame(c, sg, wo, r.frame);
    r.w = LobeWeightsOf(c, kRules.sssFactor);
    r.lobe = singleLobes ? SingleLobeOf(r.w, c, sg, profile, r.frame.wo_l) : SingleLobe::None;
    return r;
}

// The mixture's probabilities for a closure of several lobes, its frame
// completed.
LobeProbabilities LayeredProbabilities(ClosureRoute &r, const SurfaceClosure &c, const ShaderGlobals &sg,
                                       const SubsurfaceProfile &profile, const float3 &wo) noexcept {
    CompleteClosureFrame(c, sg, r.frame);
    return LobeProbabilitiesOf(r.w, c, sg, profile, wo, r.frame.wo_l, kRules);
}

} // namespace

SurfaceSample StandardSurfaceBSDF::SampleClosure(SamplerState &sampler, SamplerState &, const float3 &wo,
                                                 const SurfaceClosure *closure, const ShaderGlobals *sg,
                                                 SubsurfaceProfile &profile, bool) const {
    const SurfaceClosure &c = *closure;
    ClosureRoute r = RouteClosure(c, *sg, profile, wo, _singleLobes);
    SurfaceSample s;
    if (r.lobe == SingleLobe::Diffuse) SampleLoneDiffuse(sampler, r.frame.wo_l, r.frame.onb, c, *sg, s);
    else if (r.lobe == SingleLobe::Specular) SampleLoneSpecular(sampler, r.frame.wo_l, r.frame.onb, c, *sg, s);
    else SampleInFrame(sampler, wo, r.frame, LayeredProbabilities(r, c, *sg, profile, wo), c, sg, profile, s);
    return s;
}

SurfaceEvaluation StandardSurfaceBSDF::EvaluateClosure(const SurfaceClosure *closure, const float3 &wi,
                                                       const float3 &wo, const SubsurfaceProfile &profile,
                                                       const ShaderGlobals *sg) const {
    const SurfaceClosure &c = *closure;
    ClosureRoute r = RouteClosure(c, *sg, profile, wo, _singleLobes);
    SurfaceEvaluation e;
    if (r.lobe == SingleLobe::Diffuse) EvaluateLoneDiffuse(wi, r.frame.wo_l, r.frame.onb, c, *sg, e);
    else if (r.lobe == SingleLobe::Specular) EvaluateLoneSpecular(wi, r.frame.wo_l, r.frame.onb, c, *sg, e);
    else EvaluateInFrame(wi, wo, r.frame, LayeredProbabilities(r, c, *sg, profile, wo), c, profile, sg, e);
    return e;
}

void StandardSurfaceBSDF::EvaluateAndSample(SamplerState &sampler, const float3 &wi, const float3 &wo,
                                            const SurfaceClosure *closure, const ShaderGlobals *sg,
                                            SubsurfaceProfile &profile, SurfaceEvaluation &evaluation,
                                            SurfaceSample &sample) const {
    const SurfaceClosure &c = *closure;
    ClosureRoute r = RouteClosure(c, *sg, profile, wo, _singleLobes);
    const float3 &wo_l = r.frame.wo_l;
    // The evaluation leaves the profile as it was, so the sampling weights
    // are the evaluation's.
    if (r.lobe == SingleLobe::Diffuse) {
        EvaluateLoneDiffuse(wi, wo_l, r.frame.onb, c, *sg, evaluation);
        SampleLoneDiffuse(sampler, wo_l, r.frame.onb, c, *sg, sample);
    } else if (r.lobe == SingleLobe::Specular) {
        EvaluateLoneSpecular(wi, wo_l, r.frame.onb, c, *sg, evaluation);
        SampleLoneSpecular(sampler, wo_l, r.frame.onb, c, *sg, sample);
    } else {
        const LobeProbabilities P = LayeredProbabilities(r, c, *sg, profile, wo);
        EvaluateInFrame(wi, wo, r.frame, P, c, profile, sg, evaluation);
        SampleInFrame(sampler, wo, r.frame, P, c, sg, profile, sample);
    }
}

void StandardSurfaceBSDF::PathRegularization(const float &factor, const compute::uint4 &depthRecord,
                                             SurfaceClosure *closure) const {
    RegularizeStandardSurfaceClosure(factor, depthRecord, *closure);
}

void StandardSurfaceBSDF::TransformClosure(const ShaderGlobals *sg, SurfaceClosure *closure) const {
    TransformStandardSurfaceClosure(*sg, *closure, _compensatedDiffuse);
}

bool StandardSurfaceBSDF::TransformClosureAhead(SurfaceClosure *closure) const {
    return TransformStandardSurfaceClosureAhead(*closure, _compensatedDiffuse);
}

} // namespace orvane
