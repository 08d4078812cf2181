// The smooth glass: its two interface samplers, each branch's direction,
// weight and pdf, the dispersion bands, and the BSDF built on the first.

#include "Integrator/Internal/BSDF/StandardSurfaceBSDFTestCommon.h"

#include "Integrator/Internal/BSDF/Glass.h"
#include "Internal/Utility/ShadingMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace orvane;
using namespace orvane::bsdf;
using namespace orvane::bsdf::testing;

namespace {

// sin(theta_t) / sin(theta_i) of a refraction between local directions.
float SineRatio(const float3 &wo, const float3 &wi) {
    return std::sqrt(1.0f - wi.z * wi.z) / std::sqrt(1.0f - wo.z * wo.z);
}

} // namespace

// One sample per row, u chosen to land in the branch the row names.
TEST(GlassBSDF, InterfaceSamplersBranchByBranch) {
    const float3 refl{0.9f, 0.8f, 0.7f}, trans{0.3f, 0.6f, 0.9f};
    const float3 normal{0, 0, 1}, oblique = LocalDirection(30.0f, 0.0f), steep = LocalDirection(60.0f, 0.0f);
    const float F30 = FrDielectric(oblique.z, 1.5f);
    struct Case {
        const char *what;
        bool reciprocal;
        float3 wo;
        float2 u;
        bool backface;
        float s;           // SampleGlass: reflectance scale
        bool bend;         // SampleGlassReciprocal
        float dispersion;  // SampleGlassReciprocal
        float3 weight;
        float pdf;
        float sineRatio;   // of a refraction; 0: the mirror direction; -1: straight through
    } cases[] = {
        {"no reflectance", false, oblique, {0.0f, 0.5f}, false, 0.0f, true, 0.0f, trans, 1.0f, 1.0f / 1.5f},
        {"normal incidence, reflection", false, normal, {0.03f, 0.5f}, false, 1.0f, true, 0.0f, refl * 0.04f, 0.04f, 0},
        {"normal incidence, refraction", false, normal, {0.5f, 0.5f}, false, 1.0f, true, 0.0f, trans * 0.96f, 0.96f,
         -1},
        {"inside, refraction out", false, oblique, {0.9f, 0.5f}, true, 1.0f, true, 0.0f, trans * (1.0f - F30),
         1.0f - F30, 1.5f},
        {"reciprocal reflection", true, oblique, {0.2f, 0.5f}, false, 1.0f, true, 0.0f, float3{0.0f}, 0.5f, 0},
        {"reciprocal, unbent", true, oblique, {0.7f, 0.5f}, false, 1.0f, false, 0.0f, float3{0.0f}, 0.5f, -1},
        {"reciprocal, total internal reflection", true, steep, {0.7f, 0.5f}, true, 1.0f, true, 0.0f, float3{1.0f},
         1.0f, 0},
    };
    for (const Case &c : cases) {
        float3 weight;
        float pdf;
        const float3 wi =
            c.reciprocal ? SampleGlassReciprocal(c.u, c.backface, 1.5f, c.wo, trans, weight, pdf, c.dispersion, c.bend)
                         : SampleGlass(c.u, c.backface, 1.5f, c.wo, c.s, refl, trans, weight, pdf);
        EXPECT_NEAR(pdf, c.pdf, 1e-6f) << c.what;
        if (c.sineRatio == 0.0f) {
            EXPECT_NEAR(wi.x, -c.wo.x, 1e-6f) << c.what;
            EXPECT_NEAR(wi.z, c.wo.z, 1e-6f) << c.what;
        } else if (c.sineRatio < 0.0f) {
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(wi[k], -c.wo[k], 1e-6f) << c.what;
        } else {
            EXPECT_LT(wi.z, 0.0f) << c.what;
            EXPECT_NEAR(SineRatio(c.wo, wi), c.sineRatio, 1e-5f) << c.what;
        }
        if (c.reciprocal && c.what == std::string("reciprocal reflection")) {
            // The reflectance is taken at the mirror direction's cosine.
            EXPECT_NEAR(weight.x, FrDielectric(c.wo.z, 1.5f), 1e-6f) << c.what;
        } else if (c.reciprocal && !c.bend) {
            // The reflectance at the transmitted cosine, no 1 / eta^2.
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(weight[k], trans[k] * (1.0f - F30), 1e-6f) << c.what;
        } else {
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(weight[k], c.weight[k], 1e-6f) << c.what;
        }
    }
}

// With dispersion each refraction takes one band, each about a third of the
// time, weighted by 3 so that the bands average to the colour, and refracts
// with that band's index (red 1.5 - 0.001 D, green 1.5, blue 1.5 + 0.001 D);
// unbent light goes straight on in every band.
TEST(GlassBSDF, DispersionBands) {
    const float3 colour{0.3f, 0.6f, 0.9f};
    const float3 wo = LocalDirection(50.0f, 0.0f);
    const float D = 50.0f;
    const float bandIOR[3] = {1.5f - 0.001f * D, 1.5f, 1.5f + 0.001f * D};
    UniformSource u{3};
    constexpr int kSamples = 30000;
    int picks[3] = {0, 0, 0};
    double sum[3] = {0, 0, 0};
    for (int i = 0; i < kSamples; ++i) {
        const float2 uu{0.5f + 0.5f * u.next(), u.next()}; // refraction only
        float3 weight;
        float pdf;
        const float3 wi = SampleGlassReciprocal(uu, false, 1.5f, wo, colour, weight, pdf, D, false);
        int band = -1;
        for (int k = 0; k < 3; ++k)
            if (weight[k] > 0.0f) band = k;
        ASSERT_GE(band, 0);
        ++picks[band];
        for (int k = 0; k < 3; ++k) sum[k] += weight[k] / pdf;
        // Unbent: straight through whatever the band.
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(wi[k], -wo[k], 1e-6f) << band;
        // Bent: Snell's law with the band's index.
        const float3 bent = SampleGlassReciprocal(uu, false, 1.5f, wo, colour, weight, pdf, D, true);
        ASSERT_NEAR(SineRatio(wo, bent), 1.0f / bandIOR[band], 1e-5f) << band;
    }
    const float F = FrDielectric(std::abs(wo.z), 1.5f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(picks[k] / static_cast<double>(kSamples), 1.0 / 3.0, 0.012) << k;
        // pdf 0.5 of the refraction branch: the mean weight is twice the
        // transmitted share.
        EXPECT_NEAR(sum[k] / kSamples, 2.0 * colour[k] * (1.0f - F), 0.07 * colour[k]) << k;
    }
}

// The glass BSDF samples SampleGlass with white reflections: white glass
// passes on all it receives from either side, as delta samples whose event
// tells the side; evaluation is zero.
TEST(GlassBSDF, WhiteGlassReturnsAllLight) {
    const GlassBSDF glass;
    SurfaceClosure c;
    c.weight = 1.0f;
    c.transmissionColor = float3{1.0f};
    c.transmissionIOR = 1.5f;
    uint32_t seed = 8;
    for (bool inside : {false, true})
        for (float theta : {0.0f, 35.0f, 60.0f}) {
            const float3 wo = LocalDirection(theta, 15.0f);
            ShaderGlobals sg = MakeShadingPoint(wo);
            c.backFacing = inside;
            SamplerState sampler = MakeSampler(seed), second = MakeSampler(seed + 1);
            seed += 2;
            double sum = 0.0;
            constexpr int kSamples = 5000;
            for (int i = 0; i < kSamples; ++i) {
                SubsurfaceProfile profile;
                const SurfaceSample s = glass.SampleClosure(sampler, second, wo, &c, &sg, profile, false);
                ASSERT_TRUE(s.delta);
                ASSERT_EQ(s.glossy_event, s.wi.z > 0.0f ? 2u : 3u);
                sum += s.glossy_value.y / s.pdf;
                ASSERT_EQ(glass.EvaluateClosure(&c, s.wi, wo, profile, &sg).pdf, 0.0f);
            }
            EXPECT_NEAR(sum / kSamples, 1.0, 1e-5) << (inside ? "inside" : "outside") << " at " << theta;
        }
}
