/*
 * Checks the coat lobe by comparing its sampling and evaluation routines with each other, then by
 * integrating the evaluation over the hemisphere and probing its input limits. One table of
 * roughness, anisotropy, rotation and view angle drives the sampling and furnace tests, so a new
 * row reaches both. The energy factor and integer powers are tested directly against fixed
 * numbers.
 */
#include "Integrator/Internal/BSDF/Coat.h"

#include "Integrator/Internal/BSDF/BSDFTestSupport.h"

#include <gtest/gtest.h>

using namespace orvane::bsdf;
using namespace orvane::bsdf::testing;
using orvane::compute::float2;
using orvane::compute::float3;

namespace {

// roughness, anisotropy, rotation, view polar angle
struct Case {
    float r, a, t, thetaO;
};
// The end roughnesses, 0 and 1.2, lie beyond 0.01 and 0.99, the values that out-of-range roughness
// is compared with in the clamp test below.
const Case kCases[] = {{0.0f, 0.0f, 0.0f, 30.0f}, {0.1f, 0.0f, 0.5f, 10.0f}, {0.3f, 0.5f, 0.25f, 45.0f},
                       {0.5f, 0.0f, 0.0f, 70.0f}, {0.7f, 0.8f, 0.6f, 60.0f}, {1.2f, 0.2f, 0.0f, 85.0f}};
const float3 kTint{0.9f, 0.8f, 1.0f};

TEST(Coat, SampledValueAndPdfEqualTheEvaluation) {
    // One sequence runs through all cases, so adding or reordering rows changes the draws that
    // later rows get.
    UniformSource source{17u};
    for (const Case &c : kCases) {
        const float3 wo = LocalDirection(c.thetaO, 40.0f);
        int checked = 0;
        for (int i = 0; i < 200; ++i) {
            float3 sv;
            float sp;
            const float3 wi = SampleCoat(source.next2(), wo, c.r, 0.8f, 1.5f, kTint, c.a, c.t, sv, sp);
            float3 ev;
            float ep;
            EvaluateCoat(wi, wo, c.r, 0.8f, 1.5f, kTint, c.a, c.t, ev, ep);
            // A zero density marks a sample with no usable direction; it must carry no value, and
            // it is left out of the comparison.
            if (sp == 0.0f) {
                EXPECT_EQ(sv.x, 0.0f);
                continue;
            }
            ++checked;
            EXPECT_NEAR(ep, sp, 2e-3f * sp) << c.r << " " << c.a;
            // The absolute 1e-7 keeps the tolerance above zero when a channel is nearly black.
            for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(ev[k], sv[k], 2e-3f * sv[k] + 1e-7f) << c.r << " " << c.a;
        }
        // Without this, a sampler that returned zero density every time would pass with nothing
        // compared.
        EXPECT_GT(checked, 100);
    }
}

// White furnace by Monte Carlo over the hemisphere (2^17 uniform draws,
// fixed seed) with tint 1, weight 1 and eta 1.5: at most 1 + 4 standard
// errors + 1e-3.
TEST(Coat, WhiteFurnaceAtMostOne) {
    for (const Case &c : kCases) {
        if (c.r < 0.2f) continue; // too peaked for uniform sampling
        const float3 wo = LocalDirection(c.thetaO, 40.0f);
        const MeanEstimate e = EstimateMean(
            [&](const float2 &u) {
                const float3 wi = UniformSampleHemisphere(u);
                float3 v;
                float p;
                EvaluateCoat(wi, wo, c.r, 1.0f, 1.5f, float3{1.0f}, c.a, c.t, v, p);
                // Uniform directions have density 1 / (2 pi), so each draw is value times cosine
                // times 2 pi. One channel is enough because the tint is white.
                return v.x * wi.z * 6.283185307;
            },
            1 << 17, 9u);
        EXPECT_LE(e.mean, 1.0 + 4.0 * e.standardError + 1e-3) << c.r;
        EXPECT_GT(e.mean, 0.0);
    }
}

TEST(Coat, EnergyFactorReferenceValues) {
    EXPECT_NEAR(MicrofacetFresnelRescale(1.0f, 1.0f, 0.5f), 1.0868f, 1e-3f);
    EXPECT_NEAR(MicrofacetFresnelRescale(0.04f, 1.0f, 0.5f), 1.0031f, 1e-4f);
    // With no reflectance at normal incidence the factor is exactly 1, whatever the other
    // arguments.
    EXPECT_EQ(MicrofacetFresnelRescale(0.0f, 0.7f, 0.5f), 1.0f);
    const float3 f = MicrofacetFresnelRescale(float3{1.0f, 0.5f, 0.0f}, 0.8f, 0.01f);
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(f[k], 1.0f, 1e-5f);
    EXPECT_EQ(Pow<0>(3.0f), 1.0f);
    EXPECT_EQ(Pow<3>(2.0f), 8.0f);
    // An even power drops the sign: (-2)^6 = 64.
    EXPECT_EQ(Pow<6>(-2.0f), 64.0f);
}

TEST(Coat, ClampsAndDegenerateDirections) {
    const float3 wo = LocalDirection(35.0f, 10.0f), wi = LocalDirection(50.0f, 200.0f);
    float3 v0, v1, v2;
    float p0, p1, p2;
    // Exact equality works because both calls should reach the same clamped roughness and then run
    // identical arithmetic.
    EvaluateCoat(wi, wo, -1.0f, 1.0f, 1.5f, kTint, 0.0f, 0.0f, v0, p0);
    EvaluateCoat(wi, wo, 0.01f, 1.0f, 1.5f, kTint, 0.0f, 0.0f, v1, p1);
    EXPECT_EQ(v0.x, v1.x);
    EXPECT_EQ(p0, p1);
    EvaluateCoat(wi, wo, 3.0f, 1.0f, 1.5f, kTint, 0.0f, 0.0f, v0, p0);
    EvaluateCoat(wi, wo, 0.99f, 1.0f, 1.5f, kTint, 0.0f, 0.0f, v1, p1);
    EXPECT_EQ(v0.x, v1.x);
    EXPECT_EQ(p0, p1);
    // Below the surface: zero value and density.
    EvaluateCoat(float3{0, 0.6f, -0.8f}, wo, 0.4f, 1.0f, 1.5f, kTint, 0.0f, 0.0f, v2, p2);
    EXPECT_EQ(v2.x, 0.0f);
    EXPECT_EQ(p2, 0.0f);
    EvaluateCoat(wi, float3{0, 0.6f, -0.8f}, 0.4f, 1.0f, 1.5f, kTint, 0.0f, 0.0f, v2, p2);
    EXPECT_EQ(v2.x, 0.0f);
    EXPECT_EQ(p2, 0.0f);
    // Weight 0: zero value, the usual density.
    EvaluateCoat(wi, wo, 0.4f, 0.0f, 1.5f, kTint, 0.0f, 0.0f, v2, p2);
    // v1 and p1 become the baseline for both the weight check and the rotation check below, so
    // this call must stay ahead of them.
    EvaluateCoat(wi, wo, 0.4f, 1.0f, 1.5f, kTint, 0.0f, 0.0f, v1, p1);
    EXPECT_EQ(v2.x, 0.0f);
    EXPECT_EQ(p2, p1);
    // Without anisotropy the rotation changes nothing.
    EvaluateCoat(wi, wo, 0.4f, 1.0f, 1.5f, kTint, 0.0f, 0.4f, v2, p2);
    EXPECT_NEAR(v2.x, v1.x, 1e-5f * v1.x);
    EXPECT_NEAR(p2, p1, 1e-5f * p1);
}

} // namespace
