#include "Integrator/Internal/BSDF/VRayMtlBSDF.h"

#include "Integrator/Internal/BSDF/BSDFFactory.h"
#include "Integrator/Internal/BSDF/ClosureTransform.h"
#include "Integrator/Internal/BSDF/Diffuse.h"
#include "Integrator/Internal/BSDF/MicrofacetTransmission.h"
#include "Integrator/Internal/BSDF/PathRegularization.h"
#include "Integrator/Internal/BSDF/Sheen.h"
#include "Integrator/Internal/BSDF/StandardSurfaceBSDFLobes.h"
#include "Internal/Utility/Warp.h"

namespace orvane::bsdf {

using compute::float2;
using compute::float3;

namespace {

const BSDFRegistration<VRayMtlBSDF> vRayMtlBSDFRegistration{BSDF_VRAY_MATERIAL};

// A smaller subsurface selection weight than the standard surface, and no
// special rule for back faces.
constexpr LobeWeightRules kRules{5.0f, false};

// The walk starts at this hit: random-walk parameters of the subsurface
// lobe; the path is inside unless it leaves through a back face.
void SetupSubsurfaceWalkProfile(const SurfaceClosure &c, const ShaderGlobals &sg, SubsurfaceProfile &profile) {
    float3 sigmaT, albedo;
    SubsurfaceAlbedoRemap(SubsurfaceWalkColor(c), c.subsurfaceRadius, c.subsurfaceAnisotropy, sigmaT, albedo);
    profile.sigma_t = sigmaT;
    profile.albedo = albedo;
    profile.active = !sg.backFacing;
    profile.instance = sg.instanceIndex;
    profile.anisotropy = c.subsurfaceAnisotropy;
    profile.mode = 1;
}

} // namespace

SurfaceSample VRayMtlBSDF::SampleClosure(SamplerState &sampler, SamplerState &, const float3 &wo,
                                         const SurfaceClosure *closure, const ShaderGlobals *sg,
                                         SubsurfaceProfile &profile, bool) const {
    const SurfaceClosure &c = *closure;
    Onb onb, onb_g;
    onb.Construct(c.normal, sg->tangent);
    onb_g.Construct(sg->normal, sg->tangent);
    const float3 wo_l = compute::normalize(onb.GetTransform(wo));
    const float u = sampler.get1D();
    const float2 u2 = sampler.get2D();
    const LobeProbabilities P = ComputeLobeProbabilities(c, *sg, profile, wo, wo_l, kRules);

    SurfaceSample s;
    // The profile has been read for the interior rules and is consumed.
    profile.active = false;
    if (P.K == 0.0f) return s; // no lobe to choose: zero values, pdf 0

    LobeAccumulator acc;
    if (SampleLayeredLobe(u, u2, wo, wo_l, onb, onb_g, c, *sg, P, 3u, acc, s, profile)) {
        // One of the five reflecting or transmitting lobes is in acc and s.
    } else if (P.sss > 0.0f) {
        // Walk entry through the surface, in the closure frame; the color is
        // applied by the walk, so the value is uncolored: the share the
        // layers above pass in when entering, 1 when leaving through a back
        // face.
        s.diffuse_event = 4;
        s.glossy_event = 0;
        acc.f_g = float3{0.0f};
        acc.f_d = (sg->backFacing ? float3{1.0f} : c.subsurfaceTransmittance) * kInvPi;
        acc.wi_l = -CosineSampleHemisphere(u2);
        acc.p = std::abs(acc.wi_l.z) * kInvPi * P.sss;
        acc.below = acc.wi_l.z < 0.0f;
        if (acc.below) SetupSubsurfaceWalkProfile(c, *sg, profile);
        acc.mask = 0;
    } else {
        // u fell past every cumulative sum (u can be 1, and the sums can
        // round below 1): no lobe was chosen and there is no direction.
        return s;
    }

    // A reflection (rough specular, coat, sheen or diffuse) that leaves below
    // either normal reflects nothing: evaluation gives no reflecting lobe a
    // value or a density there, and a sample must carry what evaluation
    // reports for its direction, so such a draw is a failed sample (as in
    // the standard surface). Adding the diffuse value for it instead made a
    // white base under a rough reflection return up to 5 per cent more than
    // it received at grazing views.
    const float3 &wi_l = acc.wi_l;
    const float3 w = onb.GetInverseTransform(wi_l);
    if (!acc.alone && s.diffuse_event != 4u && BelowEitherNormal(c, *sg, w)) return SurfaceSample{};
    AccumulateUnsampledLobes(wo, wo_l, onb, onb_g, c, *sg, P, acc, s);

    // Every sample is finished, the subsurface entry included.
    s.wi = compute::normalize(w);
    const float cosine = std::abs(wi_l.z);
    const float G = normal_g_term_vray(sg->normal, c.normal, s.wi);
    s.diffuse_value = acc.f_d * cosine * G;
    s.glossy_value = acc.f_g * cosine * G;
    s.pdf = acc.p;
    return s;
}

SurfaceEvaluation VRayMtlBSDF::EvaluateClosure(const SurfaceClosure *closure, const float3 &wi, const float3 &wo,
                                               const SubsurfaceProfile &profile, const ShaderGlobals *sg) const {
    const SurfaceClosure &c = *closure;
    Onb onb, onb_g;
    onb.Construct(c.normal, sg->tangent);
    onb_g.Construct(sg->normal, sg->tangent);
    const float3 wo_l = compute::normalize(onb.GetTransform(wo));
    const float3 wi_l = compute::normalize(onb.GetTransform(wi));

    SurfaceEvaluation e;
    const LobeProbabilities P = ComputeLobeProbabilities(c, *sg, profile, wo, wo_l, kRules);
    if (P.K == 0.0f) return e;

    const float cos_c = compute::dot(c.normal, wi);
    const float cos_g = compute::dot(sg->normal, wi);
    const bool below = cos_c < 0.0f || cos_g < 0.0f;
    const float s = cos_c * normal_g_term_vray(sg->normal, c.normal, wi);
    if (!below) EvaluateReflectingLobes(wi, wo, wi_l, wo_l, onb_g, c, *sg, P, e);
    e.diffuse_value *= s;
    e.glossy_value *= s;
    // The exit of a walk, seen from inside: uncolored (the walk applies the
    // color) and not scaled by the shading terms.
    if (P.sss > 0.0f && sg->backFacing && below) {
        const float a = std::abs(cos_g) * kInvPi;
        e.diffuse_value += float3{a};
        e.pdf += a * P.sss;
        e.diffuse_event = 4;
    }
    return e;
}

void VRayMtlBSDF::PathRegularization(const float &factor, const compute::uint4 &depthRecord,
                                     SurfaceClosure *closure) const {
    RegularizeVRayClosure(factor, depthRecord, *closure);
}

void VRayMtlBSDF::TransformClosure(const ShaderGlobals *sg, SurfaceClosure *closure) const {
    TransformVRayClosure(*sg, *closure);
}

} // namespace orvane::bsdf
