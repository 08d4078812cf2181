#include "Integrator/Internal/BSDF/Hair.h"

#include "Integrator/Internal/BSDF/BSDFFactory.h"
#include "Integrator/Internal/Kernels/Path/DepthRecord.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/Warp.h"

#include <cmath>

namespace orvane {

using compute::float2;
using compute::float3;

namespace {

const bsdf::BSDFRegistration<bsdf::HairBSDF> hairRegistration{BSDF_HAIR};

constexpr float kInvPi = 0.31830987f;

// The 16-point Gauss-Legendre rule on [-1, 1]: nodes and weights (the
// weights sum to 2).
constexpr float kGaussNodes[16] = {
    -0.98940093499164994f, -0.9445750230732326f,  -0.86563120238783176f, -0.755404408355003f,
    -0.61787624440264377f, -0.45801677765722737f, -0.28160355077925892f, -0.095012509837637441f,
    0.095012509837637441f, 0.28160355077925892f,  0.45801677765722737f,  0.61787624440264377f,
    0.755404408355003f,    0.86563120238783176f,  0.9445750230732326f,   0.98940093499164994f};
constexpr float kGaussWeights[16] = {
    0.027152459411754058f, 0.062253523938647776f, 0.095158511682492897f, 0.12462897125553395f,
    0.14959598881657682f,  0.16915651939500256f,  0.18260341504492361f,  0.18945061045506847f,
    0.18945061045506847f,  0.18260341504492361f,  0.16915651939500256f,  0.14959598881657682f,
    0.12462897125553395f,  0.095158511682492897f, 0.062253523938647776f, 0.027152459411754058f};

// A local direction in the fibre's angles.
struct HairAngles {
    float sinTheta, cosTheta, phi;
};

HairAngles AnglesOf(const float3 &w) noexcept {
    const float s = w.x;
    return HairAngles{s, std::sqrt(1.0f - s * s), std::atan2(w.z, w.y)};
}

// What depends on wo and the offset h: the offset angles outside and inside
// the fibre and the untinted attenuations.
struct HairOffset {
    float h, gammaO, gammaT;
    HairAttenuation ap;
};

HairOffset AtOffset(const HairFibreParameters &f, const HairAngles &o, float h) noexcept {
    HairOffset r;
    r.h = h;
    // The index seen in the plane across the fibre (Bravais).
    const float etaP = std::sqrt(f.eta * f.eta - o.sinTheta * o.sinTheta) / o.cosTheta;
    r.gammaO = std::asin(h);
    const float sinThetaT = o.sinTheta / f.eta;
    const float cosThetaT = std::sqrt(1.0f - sinThetaT * sinThetaT);
    const float sinGammaT = h / etaP;
    const float cosGammaT = std::sqrt(1.0f - sinGammaT * sinGammaT);
    r.gammaT = std::asin(sinGammaT);
    const float3 T = compute::exp(-f.sigmaA * (2.0f * cosGammaT / cosThetaT));
    Ap(o.cosTheta, f.eta, h, T, r.ap);
    return r;
}

// The outgoing angle of lobe p tilted by the cuticle scales: R by -2 alpha,
// TT by alpha, TRT by 4 alpha; the residual is not tilted.
void Tilt(const HairFibreParameters &f, int p, float sinO, float cosO, float &sinOp, float &cosOp) noexcept {
    switch (p) {
    case 0:
        sinOp = sinO * f.cos2kAlpha[1] - cosO * f.sin2kAlpha[1];
        cosOp = cosO * f.cos2kAlpha[1] + sinO * f.sin2kAlpha[1];
        break;
    case 1:
        sinOp = sinO * f.cos2kAlpha[0] + cosO * f.sin2kAlpha[0];
        cosOp = cosO * f.cos2kAlpha[0] - sinO * f.sin2kAlpha[0];
        break;
    case 2:
        sinOp = sinO * f.cos2kAlpha[2] + cosO * f.sin2kAlpha[2];
        cosOp = cosO * f.cos2kAlpha[2] - sinO * f.sin2kAlpha[2];
        break;
    default:
        sinOp = sinO;
        cosOp = cosO;
        break;
    }
}

// Adds the four lobes for wi (value without the cosine factor).
void AccumulateLobes(const HairFibreParameters &f, const HairAngles &o, const HairOffset &off,
                     const HairLobePdf &apPdf, const float3 &wi, const HairAngles &i, float &pdf,
                     float3 &value) noexcept {
    const float phi = i.phi - o.phi;
    for (int p = 0; p < kHairPMax; ++p) {
        float sinOp, cosOp;
        Tilt(f, p, o.sinTheta, o.cosTheta, sinOp, cosOp);
        const float3 ap = off.ap[p] * f.tints[p];
        cosOp = std::abs(cosOp);
        const float mp = Mp(i.cosTheta, cosOp, i.sinTheta, sinOp, f.v[p]);
        const float np = Np(phi, p, f.s, off.gammaO, off.gammaT);
        value = value + (mp * ap) * np;
        pdf = pdf + (mp * apPdf[p]) * np;
    }
    // The residual: untilted, untinted, uniform in azimuth.
    const float mp = Mp(i.cosTheta, o.cosTheta, i.sinTheta, o.sinTheta, f.v[kHairPMax]);
    value = value + ((mp * off.ap[kHairPMax]) * 0.5f) * kInvPi;
    pdf = pdf + ((mp * apPdf[kHairPMax]) * 0.5f) * kInvPi;
    if (std::abs(wi.z) > 0.0f) value = value / std::abs(wi.z);
}

void EvaluateAt(float &pdf, float3 &value, const float3 &wi, const HairAngles &i, const HairAngles &o,
                const HairFibreParameters &f, float h) noexcept {
    const HairOffset off = AtOffset(f, o, h);
    HairLobePdf apPdf;
    ComputeApPdf(off.ap, apPdf);
    pdf = 0.0f;
    value = float3{0.0f};
    AccumulateLobes(f, o, off, apPdf, wi, i, pdf, value);
}

// Chooses a lobe by u0.x, its longitudinal angle by u1 and its azimuth by
// u0.y, and writes the lobe probabilities it chose by.
float3 HairImportanceSampling(const HairFibreParameters &f, const HairAngles &o, const HairOffset &off, float2 u0,
                              float2 u1, HairLobePdf &apPdf) noexcept {
    ComputeApPdf(off.ap, apPdf);
    int p = kHairPMax;
    for (int i = 0; i < kHairPMax; ++i) {
        if (u0.x < apPdf[i]) {
            p = i;
            break;
        }
        u0.x = u0.x - apPdf[i];
    }
    float sinOp, cosOp;
    Tilt(f, p, o.sinTheta, o.cosTheta, sinOp, cosOp);
    // The floor keeps the logarithm finite.
    u1.x = std::max(u1.x, 0.00001f);
    const float v = f.v[p];
    const float cosTheta = 1.0f + v * std::log(u1.x + (1.0f - u1.x) * std::exp(-2.0f / v));
    const float sinTheta = std::sqrt(1.0f - cosTheta * cosTheta);
    const float cosPhi = std::cos(kHairTwoPi * u1.y);
    const float sinThetaI = -cosTheta * sinOp + sinTheta * cosPhi * cosOp;
    const float cosThetaI = std::sqrt(1.0f - sinThetaI * sinThetaI);
    const float dphi = p < kHairPMax ? Phi(p, off.gammaO, off.gammaT) + SampleTrimmedLogistic(u0.y, f.s, -kHairPi, kHairPi)
                                     : kHairTwoPi * u0.y;
    const float phiI = o.phi + dphi;
    return compute::normalize(float3{sinThetaI, cosThetaI * std::cos(phiI), cosThetaI * std::sin(phiI)});
}

} // namespace

HairFibreParameters MakeHairFibre(float roughnessX, float roughnessY, float eta, float alpha, const float3 &sigmaA,
                                  const HairTints &tints) noexcept {
    HairFibreParameters f;
    const float bm = std::max(roughnessX, 0.01f);
    const float bn = std::max(roughnessY, 0.01f);
    // The fits of the longitudinal variance and the logistic scale to the
    // roughnesses.
    const float m = 0.726f * bm + 0.812f * bm * bm + 3.7f * Pow<20>(bm);
    f.v[0] = m * m;
    f.v[1] = 0.25f * f.v[0];
    f.v[2] = 4.0f * f.v[0];
    f.v[3] = f.v[2];
    f.s = (0.265f * bn + 1.194f * bn * bn + 5.372f * Pow<22>(bn)) * 0.62665707f; // sqrt(pi / 8)
    f.sin2kAlpha[0] = std::sin(alpha * 0.017453292f);
    f.cos2kAlpha[0] = std::sqrt(1.0f - f.sin2kAlpha[0] * f.sin2kAlpha[0]);
    for (int k = 1; k < 3; ++k) {
        f.sin2kAlpha[k] = 2.0f * f.cos2kAlpha[k - 1] * f.sin2kAlpha[k - 1];
        f.cos2kAlpha[k] = f.cos2kAlpha[k - 1] * f.cos2kAlpha[k - 1] - f.sin2kAlpha[k - 1] * f.sin2kAlpha[k - 1];
    }
    f.eta = eta;
    f.sigmaA = sigmaA;
    f.tints = tints;
    return f;
}

void EvaluateHair(float &pdf, float3 &value, const float3 &wi, const float3 &wo, const HairFibreParameters &fibre,
                  float2 uv) noexcept {
    EvaluateAt(pdf, value, wi, AnglesOf(wi), AnglesOf(wo), fibre, v2h(uv.x));
}

void EvaluateHairFarField(float &pdf, float3 &value, const float3 &wi, const float3 &wo,
                          const HairFibreParameters &fibre) noexcept {
    pdf = 0.0f;
    value = float3{0.0f};
    const HairAngles i = AnglesOf(wi), o = AnglesOf(wo);
    for (int k = 0; k < 16; ++k) {
        float pk = 0.0f;
        float3 vk{0.0f};
        EvaluateAt(pk, vk, wi, i, o, fibre, v2h(0.5f * kGaussNodes[k] + 0.5f));
        value = value + kGaussWeights[k] * vk;
        pdf = pdf + pk * kGaussWeights[k];
    }
    // The rule integrates over [-1, 1]: half of it is the mean over the width.
    value = 0.5f * value;
    pdf = pdf * 0.5f;
}

float3 SampleHair(float2 u0, float2 u1, float &pdf, float3 &value, const HairFibreParameters &fibre, float2 uv,
                  const float3 &wo) noexcept {
    value = float3{0.0f};
    const HairAngles o = AnglesOf(wo);
    const HairOffset off = AtOffset(fibre, o, v2h(uv.x));
    HairLobePdf apPdf;
    const float3 wi = HairImportanceSampling(fibre, o, off, u0, u1, apPdf);
    AccumulateLobes(fibre, o, off, apPdf, wi, AnglesOf(wi), pdf, value);
    return wi;
}

float3 SampleHairFarField(float2 u0, float2 u1, float uh, float &pdf, float3 &value,
                          const HairFibreParameters &fibre, const float3 &wo) noexcept {
    return SampleHair(u0, u1, pdf, value, fibre, float2{uh, 0.0f}, wo);
}

namespace bsdf {

namespace {

// The set-up that sampling and evaluation share.
struct HairShading {
    Onb frame;
    float3 wo;
    HairFibreParameters fibre;
    float w;
    float3 diffuseColor;
    bool far;
};

float3 ToLocal(const Onb &frame, const float3 &w) noexcept { return compute::normalize(frame.GetTransform(w)); }

HairShading SetUp(const SurfaceClosure &closure, const ShaderGlobals &sg, const float3 &wo) noexcept {
    const ConstHairClosureAccessor hair{closure};
    HairShading h;
    const float3 &N = closure.normal;
    const float3 &T = sg.tangent;
    h.frame = Onb{T, compute::cross(N, T), N};
    h.wo = ToLocal(h.frame, wo);
    // Melanin in [0, 1] mapped to a concentration.
    const float m = -std::log(std::max(1.0f - hair.Melanin(), 0.0001f));
    const float pheomelanin = hair.Pheomelanin();
    const float ce = m * (1.0f - pheomelanin), cp = m * pheomelanin;
    const float roughnessY = hair.RoughnessY();
    const float3 sigmaA =
        SigmaAFromConcentration(ce, cp) + SigmaAFromReflectance(hair.BaseColor(), std::max(roughnessY, 0.01f));
    h.fibre = MakeHairFibre(hair.RoughnessX(), roughnessY, hair.IOR(), hair.Shift(), sigmaA, hair.Tints());
    h.w = hair.DiffuseWeight();
    h.diffuseColor = hair.DiffuseColor();
    h.far = sg.far_field > 0.0f;
    return h;
}

void EvaluateFibre(const HairShading &h, const ShaderGlobals &sg, const float3 &wi, float &pdf,
                   float3 &value) noexcept {
    if (h.far) EvaluateHairFarField(pdf, value, wi, h.wo, h.fibre);
    else EvaluateHair(pdf, value, wi, h.wo, h.fibre, sg.barycentrics);
}

// The density of cosine sampling of the upper hemisphere.
float DiffusePdf(const float3 &wi) noexcept { return wi.z >= 0.0f ? std::abs(wi.z) * kInvPi : 0.0f; }

// The share of the samples that the diffuse term takes: its weight when the
// viewer is on its side of the fibre, none otherwise, where it reflects
// nothing (a sample drawn from it there would carry the fibre's value over
// a density that counts the diffuse term's).
float DiffuseShare(const HairShading &h) noexcept { return h.wo.z > 0.0f ? h.w : 0.0f; }

// The diffuse term's value towards wi (without the cosine).
float3 DiffuseValue(const HairShading &h, const float3 &wi) noexcept {
    return wi.z >= 0.0f && h.wo.z > 0.0f ? h.w * h.diffuseColor * kInvPi : float3{0.0f};
}

} // namespace

SurfaceEvaluation HairBSDF::EvaluateClosure(const SurfaceClosure *closure, const float3 &wi, const float3 &wo,
                                            const SubsurfaceProfile &, const ShaderGlobals *sg) const {
    const HairShading h = SetUp(*closure, *sg, wo);
    const float3 wi_l = ToLocal(h.frame, wi);
    SurfaceEvaluation e;
    EvaluateFibre(h, *sg, wi_l, e.pdf, e.glossy_value);
    e.glossy_value = e.glossy_value * (1.0f - h.w);
    e.pdf = compute::lerp(e.pdf, DiffusePdf(wi_l), DiffuseShare(h));
    e.diffuse_value = DiffuseValue(h, wi_l);
    e.diffuse_event = wi_l.z >= 0.0f && h.wo.z > 0.0f ? LIGHT_PATH_DIFFUSE : LIGHT_PATH_NONE;
    const float cosine = std::abs(wi_l.z);
    e.glossy_value = e.glossy_value * cosine;
    e.diffuse_value = e.diffuse_value * cosine;
    e.glossy_event = LIGHT_PATH_TRANSMISSION;
    return e;
}

SurfaceSample HairBSDF::SampleClosure(SamplerState &sampler, SamplerState &secondSampler, const float3 &wo,
                                      const SurfaceClosure *closure, const ShaderGlobals *sg,
                                      SubsurfaceProfile &profile, bool) const {
    const HairShading h = SetUp(*closure, *sg, wo);
    const float uSel = sampler.get1D();
    const float2 u0 = sampler.get2D();
    const float2 u1 = sampler.get2D();
    SurfaceSample s;
    float3 wi;
    const float share = DiffuseShare(h);
    if (uSel < share) {
        wi = CosineSampleHemisphere(u0);
        float fp = 0.0f;
        EvaluateFibre(h, *sg, wi, fp, s.glossy_value);
        s.glossy_value = s.glossy_value * (1.0f - h.w);
        s.diffuse_value = DiffuseValue(h, wi);
        s.pdf = compute::lerp(fp, DiffusePdf(wi), share);
    } else {
        s.pdf = 0.0f;
        if (h.far) {
            // The direction is drawn at a random offset, so its density is
            // the width average of the offsets' densities: report that, the
            // value and pdf that evaluation gives, not those of the drawn
            // offset.
            const float uh = secondSampler.get1D();
            const HairAngles o = AnglesOf(h.wo);
            HairLobePdf apPdf;
            wi = HairImportanceSampling(h.fibre, o, AtOffset(h.fibre, o, v2h(uh)), u0, u1, apPdf);
            EvaluateHairFarField(s.pdf, s.glossy_value, wi, h.wo, h.fibre);
        } else {
            wi = SampleHair(u0, u1, s.pdf, s.glossy_value, h.fibre, sg->barycentrics, h.wo);
        }
        s.glossy_value = s.glossy_value * (1.0f - h.w);
        s.diffuse_value = DiffuseValue(h, wi);
        s.pdf = compute::lerp(s.pdf, DiffusePdf(wi), share);
    }
    const float cosine = std::abs(wi.z);
    s.glossy_value = s.glossy_value * cosine;
    s.diffuse_value = s.diffuse_value * cosine;
    s.glossy_event = LIGHT_PATH_TRANSMISSION;
    s.diffuse_event = wi.z >= 0.0f && h.wo.z > 0.0f && h.w > 0.0f ? LIGHT_PATH_DIFFUSE : LIGHT_PATH_NONE;
    s.wi = h.frame.GetInverseTransform(wi);
    s.delta = false;
    profile.active = false;
    return s;
}

void HairBSDF::PathRegularization(const float &, const compute::uint4 &depthRecord, SurfaceClosure *closure) const {
    const uint32_t depth = DepthRecord{depthRecord}.total_depth();
    if (depth == 0u) return;
    const HairClosureAccessor hair{*closure};
    const float e = 1.0f / (static_cast<float>(depth) * 6.0f);
    hair.SetRoughnessY(std::pow(std::max(hair.RoughnessY(), 0.1f), e));
}

} // namespace bsdf
} // namespace orvane
