/*
 * Checks the standard surface BSDF by drawing samples from it and holding them against its own
 * evaluation, against furnace totals and against values worked out by hand. Node parameters are
 * packed into a closure, the closure is transformed at a shading point, and that same pair of
 * closure and shading point then goes to the sampling and evaluation calls. The transform has to
 * come first and fits one view direction, so tests that change the angle build both again.
 * Interior state travels in a profile that sampling may rewrite, which is why many loops start
 * each sample from a fresh one. Seeds are fixed, so a failure repeats with the same numbers.
 */
#include "Integrator/Internal/BSDF/StandardSurfaceBSDFTestCommon.h"

#include "Integrator/Internal/BSDF/BSDFFactory.h"
#include "Integrator/Internal/BSDF/StandardSurfaceBSDF.h"
#include "Integrator/Internal/BSDF/StandardSurfaceBSDFLobes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace orvane;
using namespace orvane::bsdf;
using namespace orvane::bsdf::testing;

namespace {

// Standard-surface node parameters, named as the node's inputs.
struct Params {
    // Printed in failure messages and otherwise without effect. The defaults below describe a
    // plain Lambert surface: specular, metalness, transmission, subsurface, sheen and coat all
    // have weight 0, so a test switches on just the lobes it names.
    std::string name;
    float base = 1.0f;
    float3 baseColor{0.8f};
    float diffuseRoughness = 0.0f;
    float specular = 0.0f;
    float3 specularColor{1.0f};
    float specularRoughness = 0.3f;
    float specularIOR = 1.5f;
    float anisotropy = 0.0f;
    float metalness = 0.0f;
    float transmission = 0.0f;
    float3 transmissionColor{1.0f};
    float transmissionDepth = 0.0f;
    float3 transmissionScatter{0.0f};
    float subsurface = 0.0f;
    float3 subsurfaceColor{1.0f};
    float3 subsurfaceRadius{1.0f};
    float sheen = 0.0f;
    float3 sheenColor{1.0f};
    float sheenRoughness = 0.3f;
    float coat = 0.0f;
    float coatRoughness = 0.1f;
    // Decides what subsurface means: on a thin wall it is diffuse transmission, on a solid it is
    // the entry to a walk inside the object.
    bool thinWalled = false;
    float3 normal{0.0f, 0.0f, 1.0f};
};

// Packs the scalar weights into the closure's vectors, where the order matters: specular, base,
// subsurface in one and metalness, transmission, sheen in the other. The face flag is left alone,
// so tests for hits from behind set it themselves.
SurfaceClosure Fill(const Params &p) {
    SurfaceClosure c;
    c.weight = 1.0f;
    // Tests write bumped normals unnormalized, such as (0.2, 0.1, 1), so the length is removed
    // here.
    c.normal = normalize(p.normal);
    c.diffuseRoughness = p.diffuseRoughness;
    c.baseColor = p.baseColor;
    c.specularBaseSubsurface = float3{p.specular, p.base, p.subsurface};
    c.metalnessTransmissionSheen = float3{p.metalness, p.transmission, p.sheen};
    c.specularRoughness = p.specularRoughness;
    c.specularColor = p.specularColor;
    c.transmissionScatter = p.transmissionScatter;
    c.specularIOR = p.specularIOR;
    c.specularAnisotropy = p.anisotropy;
    c.coat = p.coat;
    c.coatRoughness = p.coatRoughness;
    c.transmissionColor = p.transmissionColor;
    c.transmissionDepth = p.transmissionDepth;
    // The closure stores the opposite flag: thin-walled false gives solid true.
    c.solid = !p.thinWalled;
    c.subsurfaceColor = p.subsurfaceColor;
    c.subsurfaceRadius = p.subsurfaceRadius;
    c.sheenColor = p.sheenColor;
    c.sheenRoughness = p.sheenRoughness;
    return c;
}

// The closure is filled anew on each call, so one parameter set can be transformed at several
// shading points, or by BSDFs with different diffuse rules, without one transform being applied on
// top of another.
SurfaceClosure Transformed(const StandardSurfaceBSDF &bsdf, const Params &p, const ShaderGlobals &sg) {
    SurfaceClosure c = Fill(p);
    bsdf.TransformClosure(&sg, &c);
    return c;
}

// About 30 degrees off the z axis (0.85 / 0.986 = 0.862 is the cosine) and off both tangent axes,
// so that a swapped or mirrored x or y shows up in the results.
const float3 kWo = normalize(float3{0.4f, -0.3f, 0.85f});

// Transmission stays 0 and the wall is thin, so no sample refracts or enters a walk; with both
// roughnesses above 0 there is no mirror lobe either. That leaves samples that evaluation can be
// compared with.
Params AllLobes() {
    Params p;
    p.name = "all lobes";
    p.baseColor = float3{0.9f, 0.7f, 0.5f};
    p.diffuseRoughness = 0.4f;
    p.specular = 1.0f;
    p.specularRoughness = 0.35f;
    p.metalness = 0.3f;
    p.sheen = 0.5f;
    p.coat = 0.6f;
    p.coatRoughness = 0.25f;
    p.subsurface = 0.3f;
    p.thinWalled = true;
    return p;
}

} // namespace

TEST(StandardSurfaceBSDF, RegisteredAsTypeZero) {
    auto b = CreateBSDF(BSDF_STANDARD_SURFACE);
    ASSERT_NE(b, nullptr);
    // The cast gives null for an object of another class, so this checks the type created and not
    // just that something was.
    EXPECT_NE(dynamic_cast<StandardSurfaceBSDF *>(b.get()), nullptr);
}

// Bins many samples of each material and compares the counts with those the evaluated density
// predicts, in a chi-square test. Most cases isolate one lobe or a simple mix, so that a failure
// points to its lobe, and the last one joins them.
TEST(StandardSurfaceBSDF, SamplingMatchesEvaluation) {
    std::vector<Params> cases;
    {
        Params p; p.name = "rough diffuse"; p.diffuseRoughness = 0.6f; cases.push_back(p);
    }
    {
        Params p; p.name = "rough metal"; p.metalness = 1.0f; p.specularRoughness = 0.4f; p.baseColor = float3{0.9f, 0.6f, 0.3f};
        cases.push_back(p);
    }
    {
        Params p; p.name = "plastic"; p.specular = 1.0f; p.specularRoughness = 0.2f; cases.push_back(p);
    }
    {
        Params p; p.name = "anisotropic"; p.specular = 1.0f; p.metalness = 0.5f; p.anisotropy = 0.6f; cases.push_back(p);
    }
    {
        Params p; p.name = "coat"; p.coat = 1.0f; p.coatRoughness = 0.3f; cases.push_back(p);
    }
    {
        Params p; p.name = "sheen"; p.sheen = 1.0f; p.sheenRoughness = 0.5f; cases.push_back(p);
    }
    {
        // The thin wall matters: on a solid, the subsurface samples would be walk entries, which
        // evaluation covers only inside the walk, and the counts could not match.
        Params p; p.name = "thin-walled subsurface"; p.subsurface = 0.6f; p.thinWalled = true; cases.push_back(p);
    }
    cases.push_back(AllLobes());

    StandardSurfaceBSDF bsdf;
    const ShaderGlobals sg = MakeShadingPoint(kWo);
    uint32_t seed = 11;
    for (const Params &p : cases) {
        const SurfaceClosure c = Transformed(bsdf, p, sg);
        // Each case takes the next seed, so inserting a case in the middle changes the random
        // numbers of those after it.
        const ChiSquareResult r = SampleAgainstEvaluation(bsdf, c, sg, kWo, p.thinWalled, 200000, seed++);
        EXPECT_TRUE(r.passed) << p.name << ": " << r.describe();
        // The evaluated density may integrate to less than 1, since a rough lobe can lose draws
        // below the horizon, but more than 1 would mean that it is not normalized.
        EXPECT_LE(r.expectedMass, 1.0 + 1e-3) << p.name;
    }
}

TEST(StandardSurfaceBSDF, SampleValueAndPdfEqualEvaluation) {
    StandardSurfaceBSDF bsdf;
    Params bumped = AllLobes();
    bumped.name = "all lobes, perturbed normal";
    // Tilts the closure's normal by about 12.6 degrees (the tangent is the square root of 0.05)
    // while the shading point keeps its own, so the lobes and the horizon no longer share an axis.
    bumped.normal = float3{0.2f, 0.1f, 1.0f};
    uint32_t seed = 101;
    for (const Params &p : {AllLobes(), bumped}) {
        const ShaderGlobals sg = MakeShadingPoint(kWo);
        const SurfaceClosure c = Transformed(bsdf, p, sg);
        ExpectSamplesMatchEvaluation(bsdf, c, sg, kWo, 20000, seed++, p.name);
    }
}

// Every sample that evaluation covers carries the value and the density that
// evaluation reports for its direction, also where the direction leaves
// below the surface: rough lobes reach under the horizon at grazing views and
// under the unperturbed normal with a bumped one, and there evaluation
// reflects nothing. A sample that disagreed would weigh light differently by
// the strategy that found it (guiding mixes the two).
TEST(StandardSurfaceBSDF, EverySampleAgreesWithEvaluationAboveAndBelowTheSurface) {
    std::vector<Params> materials;
    {
        Params p; p.name = "diffuse"; materials.push_back(p);
    }
    {
        Params p; p.name = "plastic"; p.specular = 1.0f; p.specularRoughness = 0.2f; materials.push_back(p);
    }
    {
        Params p; p.name = "rough plastic"; p.specular = 1.0f; p.specularRoughness = 0.7f; materials.push_back(p);
    }
    {
        Params p; p.name = "rough coat"; p.coat = 1.0f; p.coatRoughness = 0.5f; materials.push_back(p);
    }
    {
        Params p; p.name = "bumped diffuse"; p.normal = float3{0.3f, 0.0f, 1.0f}; materials.push_back(p);
    }
    materials.push_back(AllLobes());
    {
        Params p = AllLobes(); p.name = "all lobes, bumped"; p.normal = float3{0.2f, 0.1f, 1.0f}; materials.push_back(p);
    }
    StandardSurfaceBSDF bsdf;
    uint32_t seed = 301;
    for (const Params &p : materials)
        for (const float theta : {0.0f, 45.0f, 75.0f, 88.0f}) {
            const float3 wo = LocalDirection(theta, 30.0f);
            const ShaderGlobals sg = MakeShadingPoint(wo);
            const SurfaceClosure c = Transformed(bsdf, p, sg);
            SamplerState sampler = MakeSampler(seed++);
            int compared = 0, below = 0;
            for (int i = 0; i < 20000; ++i) {
                SubsurfaceProfile profile;
                const SurfaceSample s = bsdf.SampleClosure(sampler, sampler, wo, &c, &sg, profile, false);
                // Delta and refracted samples have no evaluation; walk entries
                // are evaluated only inside the walk.
                if (!(s.pdf > 0.0f) || s.delta || s.unevaluated || s.diffuse_event == 4) continue;
                // Sampling may already have changed its profile, for instance by entering an
                // interior. Evaluation has to see the state in which the sample was drawn, here an
                // empty profile.
                SubsurfaceProfile fresh;
                const SurfaceEvaluation e = bsdf.EvaluateClosure(&c, s.wi, wo, fresh, &sg);
                ++compared;
                // With a bumped normal the two horizons differ, and a direction under either one
                // counts as below.
                if (dot(s.wi, c.normal) < 0.0f || dot(s.wi, sg.normal) < 0.0f) ++below;
                // Beyond rounding: a sharp lobe's peak differs by well under 2 %.
                ASSERT_NEAR(e.pdf, s.pdf, 2e-2f * s.pdf + 1e-6f)
                    << p.name << " at " << theta << " degrees, sample " << i << " (" << s.wi.x << ", " << s.wi.y
                    << ", " << s.wi.z << ")";
                // Diffuse and glossy are added before comparing, so it is the total light along
                // the direction that has to agree. The small absolute term keeps the test
                // meaningful where the value is 0.
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(e.diffuse_value[k] + e.glossy_value[k], s.diffuse_value[k] + s.glossy_value[k],
                                2e-2f * (s.diffuse_value[k] + s.glossy_value[k]) + 1e-6f)
                        << p.name << " at " << theta << " degrees, sample " << i;
            }
            // At least a quarter of the 20000 draws must have been compared; otherwise the loop
            // could pass by skipping nearly everything.
            EXPECT_GT(compared, 5000) << p.name << " at " << theta;
            // Only the thin-walled transmission reaches below the surface.
            if (p.subsurface == 0.0f) {
                EXPECT_EQ(below, 0) << p.name << " at " << theta;
            }
        }
}

// Over random closures, shading frames, view directions, faces and interiors:
// every sample that evaluation covers reports the density that evaluation
// gives its direction (a sample whose direction evaluates to density 0 would
// get no weight from multiple importance sampling against the light), and,
// for rough closures, the evaluation's integral over the sphere equals the
// mean weight of those samples, so that the sampler reaches every direction
// the evaluation lights and the two describe the same scattering. Walk
// entries are evaluated inside their own walk only; delta and refracted
// samples have no evaluation.
TEST(StandardSurfaceBSDF, RandomClosuresSampleTheDensityTheyEvaluate) {
    const StandardSurfaceBSDF bsdf;
    ClosureDraw draw{2024u};
    constexpr uint32_t kInstance = 3u;
    constexpr int kClosures = 240, kSamples = 4000, kIntegrated = 40;
    int compared = 0, integrated = 0;
    for (int i = 0; i < kClosures; ++i) {
        const std::string what = "closure " + std::to_string(i);
        // The first 40 closures are also integrated. Each integral takes 256 * 512 = 131072
        // evaluations, against 4000 samples for the density check.
        const bool rough = i < kIntegrated;
        float3 wo;
        const ShaderGlobals sg = draw.ShadingPoint(kInstance, wo);
        SurfaceClosure c = draw.Parameters(sg.normal);
        // The drawn parameters do not carry the face, so it is copied from the shading point, and
        // before the transform, so that both describe the same side.
        c.backFacing = sg.backFacing;
        if (rough) {
            // A midpoint grid integrates lobes of roughness 0.25 or more to
            // well under 1 %.
            c.specularRoughness = std::max(c.specularRoughness, 0.25f);
            c.coatRoughness = std::max(c.coatRoughness, 0.25f);
            c.sheenRoughness = std::max(c.sheenRoughness, 0.25f);
        }
        bsdf.TransformClosure(&sg, &c);
        const SubsurfaceProfile arrived = draw.Profile(kInstance);
        // Mode 1 is a subsurface walk, mode 0 the interior of deep transmission. In a walk of this
        // same instance, diffuse event 4 is the walk's exit, which evaluation covers; elsewhere it
        // is an entry, which is skipped below.
        const bool inOwnWalk = arrived.active && arrived.mode == 1u && arrived.instance == kInstance;

        SamplerState sampler = MakeSampler(5000u + static_cast<uint32_t>(i));
        double sum = 0.0, sum2 = 0.0;
        for (int j = 0; j < kSamples; ++j) {
            // Copied for every draw, because a sample that leaves or enters an interior rewrites
            // the profile, and the next draw must start from the same arrival.
            SubsurfaceProfile profile = arrived;
            const SurfaceSample s = bsdf.SampleClosure(sampler, sampler, wo, &c, &sg, profile, false);
            if (!(s.pdf > 0.0f) || s.delta || s.unevaluated || (s.diffuse_event == 4 && !inOwnWalk)) continue;
            SubsurfaceProfile fresh = arrived;
            const SurfaceEvaluation e = bsdf.EvaluateClosure(&c, s.wi, wo, fresh, &sg);
            ++compared;
            ASSERT_NEAR(e.pdf, s.pdf, 2e-2f * s.pdf + 1e-6f)
                << what << ", sample " << j << " (" << s.wi.x << ", " << s.wi.y << ", " << s.wi.z << ")";
            // One channel is enough to compare the sampler with the integral; value over density
            // is the sample's estimate of the light scattered.
            const double w = (s.diffuse_value.x + s.glossy_value.x) / s.pdf;
            sum += w;
            sum2 += w * w;
        }
        if (!rough) continue;
        const double integral = IntegrateSphere(
            [&](const float3 &wi) {
                SubsurfaceProfile fresh = arrived;
                const SurfaceEvaluation e = bsdf.EvaluateClosure(&c, wi, wo, fresh, &sg);
                return static_cast<double>(e.diffuse_value.x + e.glossy_value.x);
            },
            256, 512);
        // Divided by all draws and not by those compared: a skipped draw stands for 0 in the
        // covered part of the scattering. If 3000 of 4000 draws had weight 0.8, the mean would be
        // 0.6, which is what the integral gives; dividing by 3000 would give 0.8.
        const double mean = sum / kSamples;
        // Rounding can push the variance of nearly constant weights slightly below 0, and the
        // square root would then be NaN, hence the clamp.
        const double error = std::sqrt(std::max(0.0, sum2 / kSamples - mean * mean) / kSamples);
        // Four standard errors for the samples, 0.3 per cent for the grid, and an absolute term
        // for closures that scatter almost nothing.
        EXPECT_NEAR(mean, integral, 4.0 * error + 3e-3 * integral + 1e-4) << what;
        ++integrated;
    }
    // 240 * 4000 / 4 = 240000 comparisons at least, so the skips cannot empty the test.
    EXPECT_GT(compared, kClosures * kSamples / 4);
    EXPECT_EQ(integrated, kIntegrated);
}

// The layers pass down what the layer albedo fit says they do not reflect, so
// a white closure scatters at most all the light: within the noise head-on
// and at 45 degrees, and within the fit's error (a few per cent) at 70
// degrees.
TEST(StandardSurfaceBSDF, WhiteFurnaceAtMostOne) {
    StandardSurfaceBSDF bsdf;
    Params white;
    white.name = "white diffuse, specular and coat";
    white.baseColor = float3{1.0f};
    white.specular = 1.0f;
    white.specularRoughness = 0.3f;
    white.coat = 1.0f;
    white.coatRoughness = 0.2f;
    Params glass;
    glass.name = "white glass";
    glass.base = 0.0f;
    glass.specular = 1.0f;
    glass.transmission = 1.0f;
    glass.specularRoughness = 0.2f;
    Params metal;
    metal.name = "white metal";
    metal.baseColor = float3{1.0f};
    metal.metalness = 1.0f;
    // Copies the white layers as they stand, so it must come after they are filled in.
    Params mixed = white;
    mixed.name = "half metal, rough diffuse";
    mixed.metalness = 0.5f;
    mixed.diffuseRoughness = 0.5f;
    uint32_t seed = 201;
    for (const Params &p : {white, glass, metal, mixed}) {
        for (float theta : {0.0f, 45.0f, 70.0f}) {
            const float3 wo = LocalDirection(theta, 30.0f);
            const ShaderGlobals sg = MakeShadingPoint(wo);
            const SurfaceClosure c = Transformed(bsdf, p, sg);
            const Furnace f = WhiteFurnace(bsdf, c, sg, wo, 100000, seed++);
            // Head-on and at 45 degrees the mean may reach 1.005 plus noise, at 70 degrees 1.05
            // plus noise.
            const float allowance = theta < 60.0f ? 0.005f : 0.05f;
            for (int k = 0; k < 3; ++k) {
                EXPECT_LE(f.mean[k], 1.0f + allowance + 4.0f * f.standardError[k]) << p.name << " at " << theta;
                // The upper bound alone would accept a closure that scatters nothing, so a loose
                // lower bound goes with it.
                EXPECT_GT(f.mean[k], 0.6f) << p.name << " at " << theta;
            }
        }
    }
}

// With the compensated diffuse weight ("QVM_COMP") a thin-walled diffuse
// reflection plus its diffuse transmission never exceed the light received,
// whatever the subsurface color; without it a colored subsurface leaves the
// diffuse weight dimmed in every channel.
TEST(StandardSurfaceBSDF, CompensatedDiffuseFurnace) {
    StandardSurfaceBSDF compensated{true}, plain;
    EXPECT_TRUE(compensated.CompensatedDiffuse());
    EXPECT_FALSE(plain.CompensatedDiffuse());
    Params p;
    p.baseColor = float3{1.0f};
    p.subsurface = 0.2f;
    p.subsurfaceColor = float3{1.0f, 0.0f, 0.0f};
    p.thinWalled = true;
    const ShaderGlobals sg = MakeShadingPoint(kWo);
    // The diffuse rule acts in the transform, so each closure is transformed by the object that
    // later samples it; crossing the two would test neither rule.
    const SurfaceClosure cc = Transformed(compensated, p, sg);
    const SurfaceClosure cp = Transformed(plain, p, sg);
    const Furnace fc = WhiteFurnace(compensated, cc, sg, kWo, 100000, 77);
    const Furnace fp = WhiteFurnace(plain, cp, sg, kWo, 100000, 78);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(fc.mean[k], 1.0f, 4.0f * fc.standardError[k] + 1e-3f) << k;
    }
    // In red the subsurface transmits all of its share: 0.8 + 0.2 * 1 = 1, so nothing is missing
    // even without compensation.
    EXPECT_NEAR(fp.mean.x, 1.0f, 4.0f * fp.standardError.x + 1e-3f);
    // In green the subsurface color is 0: 0.8 + 0.2 * 0 = 0.8. The compensated closure reaches 1
    // in this channel because its reflection is not dimmed for light that the subsurface does not
    // transmit.
    EXPECT_NEAR(fp.mean.y, 0.8f, 4.0f * fp.standardError.y + 1e-3f);
}

TEST(StandardSurfaceBSDF, LobeWeightsFollowParameters) {
    StandardSurfaceBSDF bsdf;
    const ShaderGlobals sg = MakeShadingPoint(kWo);
    const SubsurfaceProfile none;
    // Goes through the same transform as a render would and expresses the view in the frame of the
    // closure's normal, as the probabilities take it in both world and local form.
    auto probabilities = [&](const Params &p) {
        const SurfaceClosure c = Transformed(bsdf, p, sg);
        Onb onb;
        onb.Construct(c.normal, sg.tangent);
        return ComputeLobeProbabilities(c, sg, none, kWo, normalize(onb.GetTransform(kWo)), LobeWeightRules{8.0f, true});
    };
    Params base = AllLobes();
    // Lowered from 1 so that raising it to 1 below is a real change; the other weights are set to
    // the same 0.3, which subsurface already has.
    base.specular = 0.3f;
    base.coat = 0.3f;
    base.sheen = 0.3f;
    base.transmission = 0.3f;
    base.metalness = 0.3f;
    const LobeProbabilities p0 = probabilities(base);
    // Pairs a parameter with the lobe that should gain from it, through member pointers. Metalness
    // is paired with the specular lobe, since the metal reflects through it.
    struct Case {
        const char *name;
        float Params::*member;
        float LobeProbabilities::*lobe;
    };
    const Case cases[] = {
        {"specular", &Params::specular, &LobeProbabilities::spec},
        {"coat", &Params::coat, &LobeProbabilities::coat},
        {"sheen", &Params::sheen, &LobeProbabilities::sheen},
        {"transmission", &Params::transmission, &LobeProbabilities::trans},
        {"subsurface", &Params::subsurface, &LobeProbabilities::sss},
        {"metalness", &Params::metalness, &LobeProbabilities::spec},
    };
    for (const Case &k : cases) {
        // Starts from the base each time, so one weight is raised while the rest stay at 0.3. The
        // probabilities share a total, so the lobe has to grow relative to the others to pass.
        Params raised = base;
        raised.*k.member = 1.0f;
        EXPECT_GT(probabilities(raised).*k.lobe, p0.*k.lobe) << k.name;
    }
    // Metalness 1 removes every lobe below the metal.
    Params metal = base;
    metal.metalness = 1.0f;
    const LobeProbabilities pm = probabilities(metal);
    // Exactly 0 and not merely small, so that these lobes cannot be picked. The coat is left out
    // of these checks, because it lies above the metal.
    EXPECT_EQ(pm.diff, 0.0f);
    EXPECT_EQ(pm.sss, 0.0f);
    EXPECT_EQ(pm.sheen, 0.0f);
    EXPECT_EQ(pm.trans, 0.0f);
    EXPECT_GT(pm.spec, 0.0f);

    // The sampled share follows: with a mirror specular lobe (its samples
    // are the delta ones), more specular means more specular samples.
    auto specularShare = [&](Params p) {
        p.specularRoughness = 0.0f;
        const SurfaceClosure c = Transformed(bsdf, p, sg);
        // Both calls replay the same random numbers, so the difference in counts comes from the
        // weights.
        SamplerState sampler = MakeSampler(5);
        int n = 0;
        for (int i = 0; i < 4000; ++i) {
            SubsurfaceProfile profile;
            n += bsdf.SampleClosure(sampler, sampler, kWo, &c, &sg, profile, false).delta;
        }
        return n;
    };
    Params shiny = base;
    shiny.specular = 1.0f;
    // A margin of 100 in 4000 draws, or 2.5 per cent of them, so a trivial difference does not
    // pass.
    EXPECT_GT(specularShare(shiny), specularShare(base) + 100);
}

TEST(StandardSurfaceBSDF, ZeroWeightsGiveZeroSampleAndDrawTwice) {
    StandardSurfaceBSDF bsdf;
    const ShaderGlobals sg = MakeShadingPoint(kWo);
    Params p;
    // With the base gone too, no lobe has any weight. Normalizing by their sum would divide 0 by
    // 0, which is why the direction is checked for NaN below.
    p.base = 0.0f;
    const SurfaceClosure c = Transformed(bsdf, p, sg);
    // Two samplers of one seed: b replays by hand what a should have drawn. Passing a for both
    // sampler arguments makes a draw from either of them count.
    SamplerState a = MakeSampler(9), b = MakeSampler(9);
    SubsurfaceProfile profile;
    const SurfaceSample s = bsdf.SampleClosure(a, a, kWo, &c, &sg, profile, false);
    EXPECT_EQ(s.pdf, 0.0f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(s.diffuse_value[k], 0.0f);
        EXPECT_EQ(s.glossy_value[k], 0.0f);
        EXPECT_FALSE(std::isnan(s.wi[k]));
    }
    b.get1D();
    b.get2D();
    EXPECT_EQ(a.get1D(), b.get1D()); // exactly one get1D and one get2D were drawn
    const SurfaceEvaluation e = bsdf.EvaluateClosure(&c, normalize(float3{0.1f, 0.2f, 0.9f}), kWo, profile, &sg);
    EXPECT_EQ(e.pdf, 0.0f);
}

TEST(StandardSurfaceBSDF, DiffuseOnlyIsCosineSampled) {
    StandardSurfaceBSDF bsdf;
    const ShaderGlobals sg = MakeShadingPoint(kWo);
    const SurfaceClosure c = Transformed(bsdf, Params{}, sg);
    SamplerState sampler = MakeSampler(21);
    for (int i = 0; i < 200; ++i) {
        SubsurfaceProfile profile;
        const SurfaceSample s = bsdf.SampleClosure(sampler, sampler, kWo, &c, &sg, profile, false);
        // With wi.z = 0.5 the density is 0.5 / pi = 0.159 and the value below 0.8 * 0.159 = 0.127,
        // so each sample weighs 0.8, the base color.
        EXPECT_NEAR(s.pdf, std::abs(s.wi.z) / kPi, 1e-5f);
        EXPECT_EQ(s.diffuse_event, 1u);
        EXPECT_EQ(s.glossy_event, 0u);
        EXPECT_FALSE(s.delta);
        // Lambert (roughness 0): value = 0.8 / pi * cos.
        EXPECT_NEAR(s.diffuse_value.x, 0.8f * kInvPi * s.wi.z, 1e-5f);
    }
}

TEST(StandardSurfaceBSDF, SubsurfaceWalkEntryAndInteriorRules) {
    StandardSurfaceBSDF bsdf;
    const ShaderGlobals sg = MakeShadingPoint(kWo, 4);
    Params p;
    p.subsurface = 1.0f;
    p.subsurfaceColor = float3{0.8f, 0.5f, 0.3f};
    p.subsurfaceRadius = float3{1.0f, 0.5f, 0.25f};
    const SurfaceClosure c = Transformed(bsdf, p, sg);
    SamplerState sampler = MakeSampler(31);
    int walks = 0;
    // Stops at 20 walks, or after 500 draws if the entries do not come; the count after the loop
    // tells the two apart.
    for (int i = 0; i < 500 && walks < 20; ++i) {
        SubsurfaceProfile profile;
        const SurfaceSample s = bsdf.SampleClosure(sampler, sampler, kWo, &c, &sg, profile, false);
        if (s.diffuse_event != 4) continue;
        ++walks;
        EXPECT_LT(s.wi.z, 0.0f);
        EXPECT_EQ(s.glossy_value.x, 0.0f);
        EXPECT_TRUE(profile.active);
        EXPECT_EQ(profile.mode, 1u);
        EXPECT_EQ(profile.instance, 4u);
        EXPECT_GT(profile.sigma_t.z, profile.sigma_t.x); // smaller radius, denser
        // The weight is 1 / P_sss; here the only other lobe is diffuse (0).
        EXPECT_NEAR(s.diffuse_value.x / s.pdf, 1.0f, 1e-4f);

        // At the next hit of the same instance only the walk's exit remains.
        ShaderGlobals exitSg = MakeShadingPoint(kWo, 4);
        // The hit is now seen from inside. The flag is set on the shading point and on the
        // closure, which must agree.
        exitSg.backFacing = true;
        SurfaceClosure exitC = c;
        exitC.backFacing = true;
        // Halved to show that the base color has no part in the exit: the weight below stays 1 and
        // not 0.5.
        exitC.baseColor = float3{0.5f};
        // A copy, because sampling the exit ends the walk in it, while the evaluations below still
        // need the active profile.
        SubsurfaceProfile inside = profile;
        const SurfaceSample exit = bsdf.SampleClosure(sampler, sampler, kWo, &exitC, &exitSg, inside, false);
        EXPECT_EQ(exit.diffuse_event, 4u);
        EXPECT_NEAR(exit.diffuse_value.x / exit.pdf, 1.0f, 1e-4f);
        EXPECT_FALSE(inside.active); // leaving ends the walk
        const float3 down = normalize(float3{0.2f, 0.1f, -0.9f});
        const SurfaceEvaluation e = bsdf.EvaluateClosure(&exitC, down, kWo, profile, &exitSg);
        // The vector (0.2, 0.1, -0.9) has squared length 0.86, so the cosine is 0.9 / 0.927 =
        // 0.970 and the density 0.309: the exit is cosine-distributed on the far side from wo. The
        // opposite direction gets 0.
        EXPECT_NEAR(e.pdf, 0.9f / std::sqrt(0.86f) * kInvPi, 1e-5f);
        EXPECT_NEAR(e.diffuse_value.y, e.pdf, 1e-5f);
        EXPECT_EQ(bsdf.EvaluateClosure(&exitC, -down, kWo, profile, &exitSg).pdf, 0.0f);
    }
    EXPECT_GE(walks, 10);
}

TEST(StandardSurfaceBSDF, DeepTransmissionEntersInterior) {
    StandardSurfaceBSDF bsdf;
    const ShaderGlobals sg = MakeShadingPoint(kWo, 6);
    Params p;
    p.transmission = 1.0f;
    p.transmissionColor = float3{0.0f, 0.5f, 1.0f};
    p.transmissionDepth = 2.0f;
    p.specularRoughness = 0.0f; // smooth, but a deep interface is not a delta lobe
    const SurfaceClosure c = Transformed(bsdf, p, sg);
    SamplerState sampler = MakeSampler(41);
    int refractions = 0;
    for (int i = 0; i < 200; ++i) {
        SubsurfaceProfile profile;
        const SurfaceSample s = bsdf.SampleClosure(sampler, sampler, kWo, &c, &sg, profile, false);
        if (s.glossy_event != 3) continue;
        ++refractions;
        EXPECT_LT(s.wi.z, 0.0f);
        EXPECT_FALSE(s.delta);
        EXPECT_TRUE(profile.active);
        EXPECT_EQ(profile.mode, 0u);
        EXPECT_EQ(profile.instance, 6u);
        // Extinction is -log(color) / depth. A color of 0 would make it infinite, so it is floored
        // at 1e-7: 16.118 / 2 = 8.059. For 0.5 it is 0.693 / 2 = 0.347, and for 1 the result is
        // held at 1e-7 instead of 0.
        EXPECT_NEAR(profile.sigma_t.x, -std::log(1e-7f) / 2.0f, 1e-3f);
        EXPECT_NEAR(profile.sigma_t.y, -std::log(0.5f) / 2.0f, 1e-5f);
        EXPECT_NEAR(profile.sigma_t.z, 1e-7f, 1e-9f);
        // Inside the same instance: no diffuse, coat, sheen or subsurface.
        Params all = AllLobes();
        // Solid and partly transmissive, so that the closure has an interior and a transmission
        // lobe to keep; the profile and the shading point both carry instance 6.
        all.thinWalled = false;
        all.transmission = 0.5f;
        const SurfaceClosure inner = Transformed(bsdf, all, sg);
        Onb onb;
        onb.Construct(inner.normal, sg.tangent);
        const LobeProbabilities P = ComputeLobeProbabilities(inner, sg, profile, kWo, onb.GetTransform(kWo),
                                                             LobeWeightRules{8.0f, true});
        // Probabilities are not negative, so a sum of 0 means that each of the four is 0, and the
        // two lobes left share the whole.
        EXPECT_EQ(P.diff + P.coat + P.sheen + P.sss, 0.0f);
        EXPECT_NEAR(P.spec + P.trans, 1.0f, 1e-6f);
    }
    EXPECT_GT(refractions, 50);
    // Refraction is normalized but never evaluated.
    Params glassOnly;
    glassOnly.base = 0.0f;
    glassOnly.transmission = 1.0f;
    const SurfaceClosure g = Transformed(bsdf, glassOnly, sg);
    SubsurfaceProfile profile;
    // One direction above the surface and one below: with specular 0 there is no reflection lobe
    // to evaluate, and the refracted side reports 0 as well.
    for (const float3 &w : {float3{0, 0, 1}, normalize(float3{0.3f, 0, -1})})
        EXPECT_EQ(bsdf.EvaluateClosure(&g, w, kWo, profile, &sg).pdf, 0.0f);
}

TEST(StandardSurfaceBSDF, ThinWalledTransmitsDiffusely) {
    StandardSurfaceBSDF bsdf;
    const ShaderGlobals sg = MakeShadingPoint(kWo);
    Params p;
    p.base = 0.0f;
    p.subsurface = 1.0f;
    p.subsurfaceColor = float3{0.6f};
    p.thinWalled = true;
    const SurfaceClosure c = Transformed(bsdf, p, sg);
    SamplerState sampler = MakeSampler(51);
    for (int i = 0; i < 100; ++i) {
        SubsurfaceProfile profile;
        const SurfaceSample s = bsdf.SampleClosure(sampler, sampler, kWo, &c, &sg, profile, false);
        // Event 3 is diffuse transmission. With base 0 it is the one lobe left, so every draw must
        // take it, and no interior is entered.
        EXPECT_EQ(s.diffuse_event, 3u);
        EXPECT_LT(s.wi.z, 0.0f);
        EXPECT_FALSE(profile.active);
        // Value over density is the subsurface color itself, 0.6, with no factor lost to the
        // choice of lobe.
        EXPECT_NEAR(s.diffuse_value.x / s.pdf, 0.6f, 1e-4f);
    }
}

TEST(StandardSurfaceBSDF, SmoothSpecularIsDelta) {
    StandardSurfaceBSDF bsdf;
    const ShaderGlobals sg = MakeShadingPoint(kWo);
    Params p;
    p.base = 0.0f;
    p.metalness = 1.0f;
    p.specularRoughness = 0.0f;
    p.baseColor = float3{0.9f};
    const SurfaceClosure c = Transformed(bsdf, p, sg);
    SamplerState sampler = MakeSampler(61);
    SubsurfaceProfile profile;
    const SurfaceSample s = bsdf.SampleClosure(sampler, sampler, kWo, &c, &sg, profile, false);
    EXPECT_TRUE(s.delta);
    EXPECT_EQ(s.glossy_event, 2u);
    // Mirroring about the z axis flips x and keeps z.
    EXPECT_NEAR(s.wi.x, -kWo.x, 1e-5f);
    EXPECT_NEAR(s.wi.z, kWo.z, 1e-5f);
    // A single lobe is chosen with probability 1, and a delta sample's pdf carries just that
    // choice.
    EXPECT_NEAR(s.pdf, 1.0f, 1e-6f);

    Params coat;
    coat.coat = 1.0f;
    coat.coatRoughness = 0.0f;
    coat.base = 0.0f;
    const SurfaceClosure cc = Transformed(bsdf, coat, sg);
    // Unlike the specular lobe, a coat of roughness 0 still yields samples that are not delta, so
    // code that handles mirrors by that flag does not see them.
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(bsdf.SampleClosure(sampler, sampler, kWo, &cc, &sg, profile, false).delta);
}
