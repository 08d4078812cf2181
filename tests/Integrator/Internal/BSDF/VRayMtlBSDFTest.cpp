/*
 * Exercises VRayMtlBSDF end to end with node-style parameters. A Params value is packed into a
 * SurfaceClosure by Transformed, which also runs TransformClosure on it; the tests then sample,
 * evaluate or query lobe probabilities on that transformed closure. Samples and evaluations are
 * held against each other or against closed-form values, while a SubsurfaceProfile carries state
 * from one hit to the next. The statistical tests use fixed seeds, advanced per case, so a failure
 * can be repeated.
 */
#include "Integrator/Internal/BSDF/StandardSurfaceBSDFTestCommon.h"

#include "Integrator/Internal/BSDF/BSDFFactory.h"
#include "Integrator/Internal/BSDF/ClosureTransform.h"
#include "Integrator/Internal/BSDF/StandardSurfaceBSDFLobes.h"
#include "Integrator/Internal/BSDF/VRayMtlBSDF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace orvane;
using namespace orvane::bsdf;
using namespace orvane::bsdf::testing;

namespace {

// vray_mat node parameters, named as the node's inputs.
struct Params {
    // Appears in failure messages only; Transformed does not copy it into the closure.
    std::string name;
    float3 diffuseColor{0.8f};
    // The one lobe weight whose default is not zero. A default Params is therefore a plain diffuse
    // surface, and setting this to 0 leaves no lobe at all; ZeroWeightsAndDiffuseOnly depends on
    // both.
    float diffuse = 1.0f;
    float diffuseRoughness = 0.0f;
    float reflection = 0.0f;
    float3 reflectionColor{1.0f};
    float roughness = 0.3f;
    bool fresnel = true;
    float fresnelIOR = 1.5f;
    float metalness = 0.0f;
    float transmission = 0.0f;
    float3 transmissionColor{1.0f};
    float transmissionRoughness = 0.2f;
    float transmissionDepth = 0.0f;
    float subsurface = 0.0f;
    float3 subsurfaceColor{1.0f};
    float3 subsurfaceRadius{1.0f};
    float sheen = 0.0f;
    float3 sheenColor{1.0f};
    float coat = 0.0f;
    float coatRoughness = 0.1f;
    float3 normal{0.0f, 0.0f, 1.0f};
};

// Returns the closure after TransformClosure has rewritten it in place, so its fields no longer
// hold the raw parameters. Pass the result straight to sampling or evaluation rather than
// transforming it again.
SurfaceClosure Transformed(const VRayMtlBSDF &bsdf, const Params &p, const ShaderGlobals &sg) {
    SurfaceClosure c;
    c.weight = 1.0f;
    c.normal = normalize(p.normal);
    c.diffuseRoughness = p.diffuseRoughness;
    c.baseColor = p.diffuseColor;
    // Three scalars share each packed vector, so the order matters: reflection, diffuse,
    // subsurface here, then metalness, transmission, sheen.
    c.specularBaseSubsurface = float3{p.reflection, p.diffuse, p.subsurface};
    c.metalnessTransmissionSheen = float3{p.metalness, p.transmission, p.sheen};
    c.specularRoughness = p.roughness;
    c.specularColor = p.reflectionColor;
    // The fresnel switch travels as 1 or 0 in the x component; the tint itself goes into
    // specularColor above.
    c.reflectionColor = float3{p.fresnel ? 1.0f : 0.0f, 0.0f, 0.0f};
    c.specularIOR = p.fresnelIOR;
    c.coat = p.coat;
    c.coatRoughness = p.coatRoughness;
    c.extraRoughness = p.transmissionRoughness;
    c.transmissionColor = p.transmissionColor;
    // Reflection and refraction use the same index of refraction, as the parameters have just one.
    c.transmissionIOR = p.fresnelIOR;
    c.transmissionDepth = p.transmissionDepth;
    c.solid = true;
    c.subsurfaceColor = p.subsurfaceColor;
    c.subsurfaceRadius = p.subsurfaceRadius;
    c.sheenColor = p.sheenColor;
    c.sheenRoughness = 0.4f;
    bsdf.TransformClosure(&sg, &c);
    return c;
}

const float3 kWo = normalize(float3{-0.3f, 0.4f, 0.8f});

// Transmission and subsurface stay at their default of 0 here, despite the name.
// LobeWeightsFollowParameters adds them itself.
Params AllLobes() {
    Params p;
    p.name = "all lobes";
    p.diffuseColor = float3{0.7f, 0.6f, 0.5f};
    p.diffuseRoughness = 0.3f;
    p.reflection = 1.0f;
    p.reflectionColor = float3{0.9f};
    p.roughness = 0.35f;
    p.metalness = 0.3f;
    p.sheen = 0.4f;
    p.coat = 0.5f;
    p.coatRoughness = 0.3f;
    return p;
}

// Expects a closure that is already transformed. The outgoing direction is handed over twice, once
// as given and once through the basis built around the closure's normal, so a perturbed normal
// affects the result.
LobeProbabilities Probabilities(const SurfaceClosure &c, const ShaderGlobals &sg, const SubsurfaceProfile &profile,
                                const float3 &wo) {
    Onb onb;
    onb.Construct(c.normal, sg.tangent);
    return ComputeLobeProbabilities(c, sg, profile, wo, normalize(onb.GetTransform(wo)), LobeWeightRules{5.0f, false});
}

} // namespace

TEST(VRayMtlBSDF, RegisteredAsTypeFour) {
    auto b = CreateBSDF(BSDF_VRAY_MATERIAL);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(dynamic_cast<VRayMtlBSDF *>(b.get()), nullptr);
}

// Each case draws 200000 directions and compares their distribution with the evaluated pdf. No
// case enables transmission, because refraction evaluates to zero and would have no density to
// compare with.
TEST(VRayMtlBSDF, SamplingMatchesEvaluation) {
    std::vector<Params> cases;
    {
        Params p; p.name = "rough diffuse"; p.diffuseRoughness = 0.7f; cases.push_back(p);
    }
    {
        Params p; p.name = "fresnel reflection"; p.reflection = 1.0f; p.roughness = 0.25f; cases.push_back(p);
    }
    {
        Params p; p.name = "conductor (fresnel off)"; p.reflection = 0.8f; p.fresnel = false; p.metalness = 0.5f;
        cases.push_back(p);
    }
    {
        Params p; p.name = "coat"; p.coat = 1.0f; p.coatRoughness = 0.4f; cases.push_back(p);
    }
    cases.push_back(AllLobes());
    VRayMtlBSDF bsdf;
    const ShaderGlobals sg = MakeShadingPoint(kWo);
    uint32_t seed = 301;
    for (const Params &p : cases) {
        const SurfaceClosure c = Transformed(bsdf, p, sg);
        const ChiSquareResult r = SampleAgainstEvaluation(bsdf, c, sg, kWo, false, 200000, seed++);
        EXPECT_TRUE(r.passed) << p.name << ": " << r.describe();
    }
}

TEST(VRayMtlBSDF, SampleValueAndPdfEqualEvaluation) {
    VRayMtlBSDF bsdf;
    Params bumped = AllLobes();
    bumped.name = "all lobes, perturbed normal";
    // Tilts the closure normal away from the shading point's own, so that code mixing up the two
    // frames shows up as a mismatch between sample and evaluation.
    bumped.normal = float3{-0.15f, 0.2f, 1.0f};
    Params off = AllLobes();
    off.name = "fresnel off";
    off.fresnel = false;
    uint32_t seed = 401;
    for (const Params &p : {AllLobes(), bumped, off}) {
        const ShaderGlobals sg = MakeShadingPoint(kWo);
        const SurfaceClosure c = Transformed(bsdf, p, sg);
        ExpectSamplesMatchEvaluation(bsdf, c, sg, kWo, 20000, seed++, p.name);
    }
}

TEST(VRayMtlBSDF, WhiteFurnaceAtMostOne) {
    VRayMtlBSDF bsdf;
    Params white;
    white.name = "white diffuse, reflection and coat";
    white.diffuseColor = float3{1.0f};
    white.reflection = 1.0f;
    white.coat = 1.0f;
    white.coatRoughness = 0.2f;
    // Copied from the white case, so the coat has to be switched off again to leave the metal
    // bare.
    Params metal = white;
    metal.name = "white metal";
    metal.metalness = 1.0f;
    metal.coat = 0.0f;
    Params glass;
    glass.name = "white glass";
    glass.diffuse = 0.0f;
    glass.reflection = 1.0f;
    glass.roughness = 0.2f;
    glass.transmission = 1.0f;
    uint32_t seed = 501;
    for (const Params &p : {white, metal, glass}) {
        for (float theta : {0.0f, 45.0f, 70.0f}) {
            const float3 wo = LocalDirection(theta, 120.0f);
            const ShaderGlobals sg = MakeShadingPoint(wo);
            const SurfaceClosure c = Transformed(bsdf, p, sg);
            const Furnace f = WhiteFurnace(bsdf, c, sg, wo, 100000, seed++);
            // Grazing views get more slack: the upper bound is 1.005 plus four standard errors at
            // 0 and 45 degrees, and 1.05 plus the same noise term at 70.
            const float allowance = theta < 60.0f ? 0.005f : 0.05f;
            for (int k = 0; k < 3; ++k) {
                EXPECT_LE(f.mean[k], 1.0f + allowance + 4.0f * f.standardError[k]) << p.name << " at " << theta;
                // The lower bound keeps a material that loses most of its energy, or returns
                // black, from passing the upper bound trivially.
                EXPECT_GT(f.mean[k], 0.6f) << p.name << " at " << theta;
            }
        }
    }
}

TEST(VRayMtlBSDF, LobeWeightsFollowParameters) {
    VRayMtlBSDF bsdf;
    const ShaderGlobals sg = MakeShadingPoint(kWo);
    const SubsurfaceProfile none;
    Params base = AllLobes();
    base.reflection = 0.3f;
    base.coat = 0.3f;
    base.sheen = 0.3f;
    base.transmission = 0.3f;
    base.subsurface = 0.3f;
    const LobeProbabilities p0 = Probabilities(Transformed(bsdf, base, sg), sg, none, kWo);
    struct Case {
        const char *name;
        float Params::*member;
        float LobeProbabilities::*lobe;
    };
    // Pairs each parameter with the lobe it must strengthen. Metalness maps to spec, the same lobe
    // as reflection.
    const Case cases[] = {
        {"reflection", &Params::reflection, &LobeProbabilities::spec},
        {"coat", &Params::coat, &LobeProbabilities::coat},
        {"sheen", &Params::sheen, &LobeProbabilities::sheen},
        {"transmission", &Params::transmission, &LobeProbabilities::trans},
        {"subsurface", &Params::subsurface, &LobeProbabilities::sss},
        {"metalness", &Params::metalness, &LobeProbabilities::spec},
    };
    // One parameter at a time goes from 0.3 to 1 while the others keep their base values, so a
    // rise in the lobe can only come from that parameter.
    for (const Case &k : cases) {
        Params raised = base;
        raised.*k.member = 1.0f;
        EXPECT_GT(Probabilities(Transformed(bsdf, raised, sg), sg, none, kWo).*k.lobe, p0.*k.lobe) << k.name;
    }
    Params metal = base;
    metal.metalness = 1.0f;
    const LobeProbabilities pm = Probabilities(Transformed(bsdf, metal, sg), sg, none, kWo);
    // Probabilities are not negative, so an exact zero sum means that each of the four lobes is
    // off, even though their parameters are still set.
    EXPECT_EQ(pm.diff + pm.sss + pm.sheen + pm.trans, 0.0f);

    // Head-on, a full coat has the scalar weight FrDielectric(1, 1.5) = 0.04.
    Params coatOnly;
    coatOnly.diffuse = 0.0f;
    coatOnly.reflection = 1.0f;
    coatOnly.reflectionColor = float3{0.04f};
    coatOnly.fresnel = false; // conductor lobe of weight a and color 0.04
    coatOnly.coat = 1.0f;
    // Looking along the normal makes the Fresnel cosine 1, which gives ((1.5 - 1) / (1.5 + 1))^2 =
    // 0.04 for the coat.
    const float3 up{0, 0, 1};
    const ShaderGlobals sgUp = MakeShadingPoint(up);
    const SurfaceClosure cc = Transformed(bsdf, coatOnly, sgUp);
    const LobeProbabilities pc = Probabilities(cc, sgUp, none, up);
    // This slot went in as metalness 0; after the transform it holds the weight of the conductor
    // lobe.
    const float a = cc.metalnessTransmissionSheen.x;
    // Comparing a ratio cancels any common normalisation of the probabilities. The expected value
    // reduces to 1 / a: a weight of 0.5 would give 2.
    EXPECT_NEAR(pc.coat / pc.spec, 0.04f / (a * 0.04f), 1e-3f);
}

TEST(VRayMtlBSDF, ZeroWeightsAndDiffuseOnly) {
    VRayMtlBSDF bsdf;
    const ShaderGlobals sg = MakeShadingPoint(kWo);
    Params none;
    none.diffuse = 0.0f;
    const SurfaceClosure c0 = Transformed(bsdf, none, sg);
    SamplerState sampler = MakeSampler(3);
    SubsurfaceProfile profile;
    // Set beforehand so that the check below can see the call clear it.
    profile.active = true;
    const SurfaceSample s0 = bsdf.SampleClosure(sampler, sampler, kWo, &c0, &sg, profile, false);
    EXPECT_EQ(s0.pdf, 0.0f);
    EXPECT_EQ(s0.diffuse_value.x + s0.glossy_value.x, 0.0f);
    EXPECT_FALSE(profile.active); // consumed even when nothing is sampled

    const SurfaceClosure c = Transformed(bsdf, Params{}, sg);
    for (int i = 0; i < 200; ++i) {
        SubsurfaceProfile p;
        const SurfaceSample s = bsdf.SampleClosure(sampler, sampler, kWo, &c, &sg, p, false);
        // With zero diffuse roughness the lobe is Lambertian and the pdf is cosine over pi: wi.z =
        // 0.5 gives about 0.159.
        EXPECT_NEAR(s.pdf, s.wi.z / kPi, 1e-5f);
        EXPECT_EQ(s.diffuse_event, 1u);
        EXPECT_EQ(s.glossy_event, 0u);
        const SurfaceEvaluation e = bsdf.EvaluateClosure(&c, s.wi, kWo, p, &sg);
        EXPECT_NEAR(e.pdf, s.pdf, 1e-5f);
        EXPECT_NEAR(e.diffuse_value.x, s.diffuse_value.x, 1e-5f);
    }
}

TEST(VRayMtlBSDF, SubsurfaceEntryInClosureFrame) {
    VRayMtlBSDF bsdf;
    Params p;
    p.subsurface = 1.0f;
    p.subsurfaceColor = float3{0.9f, 0.6f, 0.3f};
    p.normal = float3{0.2f, 0.0f, 1.0f};
    for (bool back : {false, true}) {
        ShaderGlobals sg = MakeShadingPoint(kWo, 8);
        sg.backFacing = back;
        const SurfaceClosure c = Transformed(bsdf, p, sg);
        SamplerState sampler = MakeSampler(back ? 71 : 72);
        SubsurfaceProfile profile;
        const SurfaceSample s = bsdf.SampleClosure(sampler, sampler, kWo, &c, &sg, profile, false);
        ASSERT_EQ(s.diffuse_event, 4u);
        // The entry direction points below the surface, hence the minus sign, and its cosine is
        // measured against the tilted closure normal.
        const float cosine = -dot(s.wi, c.normal);
        EXPECT_GT(cosine, 0.0f);
        EXPECT_EQ(s.glossy_value.x, 0.0f);
        const float G = normal_g_term_vray(sg.normal, c.normal, s.wi);
        // The green subsurface colour is 0.6, yet no such factor is expected: the entry sample is
        // not tinted.
        EXPECT_NEAR(s.diffuse_value.y, kInvPi * cosine * G, 1e-5f);
        EXPECT_NEAR(s.pdf, cosine * kInvPi, 1e-5f); // P_sss = 1
        EXPECT_EQ(profile.mode, 1u);
        // Entering from the front starts the walk; on a back-facing hit the mode and instance are
        // still filled in, but the profile stays inactive.
        EXPECT_EQ(profile.active, !back);
        EXPECT_EQ(profile.instance, 8u);

        // The walk's exit is evaluated only on a back-facing hit.
        const float3 down = normalize(float3{0.1f, -0.2f, -0.9f});
        const SurfaceEvaluation e = bsdf.EvaluateClosure(&c, down, kWo, profile, &sg);
        if (back) {
            EXPECT_EQ(e.diffuse_event, 4u);
            // The exit cosine is taken along z and not along the tilted normal. Here that gives
            // 0.970 / pi = 0.309, where the tilted normal would give about 0.296, well outside the
            // tolerance.
            EXPECT_NEAR(e.pdf, -down.z * kInvPi, 1e-5f);
            EXPECT_NEAR(e.diffuse_value.x, -down.z * kInvPi, 1e-5f);
        } else {
            EXPECT_EQ(e.pdf, 0.0f);
        }
    }
}

TEST(VRayMtlBSDF, RefractionAndInteriorRules) {
    VRayMtlBSDF bsdf;
    const ShaderGlobals sg = MakeShadingPoint(kWo, 2);
    Params p;
    p.diffuse = 0.0f;
    p.transmission = 1.0f;
    p.transmissionDepth = 1.0f;
    p.transmissionColor = float3{0.5f};
    p.transmissionRoughness = 0.5f;
    const SurfaceClosure c = Transformed(bsdf, p, sg);
    SamplerState sampler = MakeSampler(81);
    int through = 0, above = 0;
    for (int i = 0; i < 2000; ++i) {
        SubsurfaceProfile profile;
        const SurfaceSample s = bsdf.SampleClosure(sampler, sampler, kWo, &c, &sg, profile, false);
        EXPECT_EQ(s.glossy_event, 3u); // every refraction sample, above or below
        EXPECT_FALSE(s.delta);
        if (s.wi.z < 0.0f) {
            ++through;
            EXPECT_TRUE(profile.active);
            EXPECT_EQ(profile.mode, 0u);
            // Next hit of the same instance: only refraction and reflection.
            const SurfaceClosure all = Transformed(bsdf, AllLobes(), sg);
            const LobeProbabilities P = Probabilities(all, sg, profile, kWo);
            EXPECT_EQ(P.diff + P.coat + P.sheen + P.sss, 0.0f);
            // Another instance ignores the profile.
            ShaderGlobals other = sg;
            // The profile was recorded on instance 2, so a hit on instance 9 must get its diffuse
            // lobe back.
            other.instanceIndex = 9;
            EXPECT_GT(Probabilities(all, other, profile, kWo).diff, 0.0f);
        }
    }
    // Ensures that the checks inside the branch really ran, for more than a quarter of the
    // samples.
    EXPECT_GT(through, 500);
    // Seen from inside at a steep angle most microfacets reflect totally: the
    // direction stays above, the event is still 3 and nothing is added.
    SurfaceClosure inside = c;
    // Flipped on a copy of the transformed closure, without running the transform again.
    inside.backFacing = true;
    // For an index of 1.5 the critical angle is asin(1 / 1.5), about 42 degrees, so 65 lies well
    // beyond it. Roughness still tilts some microfacets enough to refract, which is why only more
    // than 50 of the 200 samples must stay above.
    const float3 steep = LocalDirection(65.0f, 10.0f);
    const ShaderGlobals sgSteep = MakeShadingPoint(steep, 2);
    for (int i = 0; i < 200; ++i) {
        SubsurfaceProfile profile;
        const SurfaceSample s = bsdf.SampleClosure(sampler, sampler, steep, &inside, &sgSteep, profile, false);
        EXPECT_EQ(s.glossy_event, 3u);
        if (s.wi.z > 0.0f) ++above;
    }
    EXPECT_GT(above, 50);
    // Refraction only: evaluation is zero everywhere.
    SubsurfaceProfile profile;
    // One direction on each side of the surface, so neither reflection nor transmission may report
    // a density.
    for (const float3 &w : {float3{0, 0, 1}, normalize(float3{0.3f, 0, -1})})
        EXPECT_EQ(bsdf.EvaluateClosure(&c, w, kWo, profile, &sg).pdf, 0.0f);
}
