/*
 * Checks the GGX microfacet distribution, its masking terms and its samplers against identities
 * and closed-form values. Numerical integrals first tie the density to its projected area and to
 * the masking term, then exact values pin the poles, the tangent plane and the ends of the random
 * inputs. The final chi-square test compares drawn half vectors with the visible-normal density
 * built from those same functions, so an error in the density or the masking term can fail it as
 * well as one in the sampler.
 */
#include "Integrator/Internal/BSDF/MicrofacetDistribution.h"

#include "Integrator/Internal/BSDF/BSDFTestSupport.h"

#include <gtest/gtest.h>

using namespace orvane::bsdf;
using namespace orvane::bsdf::testing;
using orvane::compute::float2;
using orvane::compute::float3;

namespace {

struct Alphas {
    float x, y;
};
// Equal pairs are isotropic; the unequal ones stretch the lobe along x in some cases and along y
// in others, so swapped axes show up.
const Alphas kAlphas[] = {{0.1f, 0.1f}, {0.3f, 0.3f}, {0.5f, 0.2f}, {0.15f, 0.6f}, {0.8f, 0.8f}, {1.0f, 0.4f}};
const float kViewTheta[] = {0.0f, 30.0f, 60.0f, 80.0f};

TEST(TrowbridgeReitz, ProjectedAreaIntegratesToOne) {
    for (const Alphas &a : kAlphas) {
        const double area = IntegrateSphere(
            [&](const float3 &m) { return D_Microfacet_GGX(m, a.x, a.y) * m.z; }, 1024, 512, true);
        EXPECT_NEAR(area, 1.0, 2e-3) << a.x << " " << a.y;
    }
}

// The visible normals of every view direction project to its cosine:
// integral of G1(wo) max(0, wo.m) D(m) dm = wo.z. This ties Lambda to D.
TEST(TrowbridgeReitz, VisibleNormalsProjectToTheViewCosine) {
    for (const Alphas &a : kAlphas)
        for (float theta : kViewTheta) {
            const float3 wo = LocalDirection(theta, 35.0f);
            const double g1 = G1_Microfacet(a.x, a.y, wo);
            const double projected = IntegrateSphere(
                [&](const float3 &m) {
                    return g1 * std::max(0.0f, orvane::compute::dot(wo, m)) * D_Microfacet_GGX(m, a.x, a.y);
                },
                1024, 512, true);
            EXPECT_NEAR(projected, wo.z, 3e-3) << a.x << " " << a.y << " " << theta;
        }
}

TEST(TrowbridgeReitz, DistributionAndMaskingReferenceValues) {
    for (float alpha : {0.05f, 0.3f, 1.0f}) {
        // At the pole the density reduces to 1 / (pi ax ay), about 127.3 for alpha 0.05.
        EXPECT_FLOAT_EQ(D_Microfacet_GGX(float3{0, 0, 1}, alpha, alpha), 1.0f / (3.1415927f * alpha * alpha));
    }
    const float3 m = normalize(float3{0.3f, -0.2f, 0.8f});
    EXPECT_EQ(D_Microfacet_GGX(m, 0.4f, 0.2f), D_Microfacet_GGX(-m, 0.4f, 0.2f));
    // The closed form would give about 0.08 here, so the exact zero requires a cutoff close to the
    // tangent plane.
    EXPECT_EQ(D_Microfacet_GGX(float3{1.0f, 0.0f, 1e-5f}, 0.5f, 0.5f), 0.0f);
    EXPECT_EQ(TrowbridgeReitzLambda(0.5f, 0.3f, float3{0, 0, 1}), 0.0f);
    EXPECT_EQ(TrowbridgeReitzLambda(0.5f, 0.3f, float3{0, 0, -1}), 0.0f);
    EXPECT_EQ(G_Microfacet(0.5f, 0.3f, float3{0, 0, 1}, float3{0, 0, 1}), 1.0f);
    // The tangent plane is held at cos 1e-5: tiny but finite masking.
    const float g1 = G1_Microfacet(0.5f, 0.5f, float3{1, 0, 0});
    // Lambda is about 25000 at this cosine, which puts G1 near 4e-5.
    EXPECT_GT(g1, 0.0f);
    EXPECT_LT(g1, 1e-3f);
    for (const Alphas &a : kAlphas)
        for (float ta : kViewTheta)
            for (float tb : kViewTheta) {
                const float3 wa = LocalDirection(ta, 10.0f), wb = LocalDirection(tb, 200.0f);
                // The joint term 1 / (1 + La + Lb) is at least the product of the single ones,
                // whose denominator has the extra La Lb. The two are equal when either view is at
                // the pole, so the factor absorbs rounding.
                EXPECT_GE(G_Microfacet(a.x, a.y, wa, wb),
                          G1_Microfacet(a.x, a.y, wa) * G1_Microfacet(a.x, a.y, wb) * (1.0f - 1e-6f));
            }
}

TEST(TrowbridgeReitz, SamplerEdgeValues) {
    const float3 i = normalize(float3{0.4f, 0.1f, 0.7f});
    const float3 m0 = SampleVNDFTrowbridgeReitz(i, float2{0.3f, 0.0f}, 0.4f, 0.2f);
    // With the second random number 0, the expected normal is the stretched view plus the pole,
    // stretched back by the alphas and normalized; the first number has no influence.
    const float3 is = normalize(float3{i.x * 0.4f, i.y * 0.2f, i.z});
    const float3 ms = is + float3{0, 0, 1};
    const float3 expected = normalize(float3{ms.x * 0.4f, ms.y * 0.2f, ms.z});
    EXPECT_NEAR(m0.x, expected.x, 1e-6f);
    EXPECT_NEAR(m0.y, expected.y, 1e-6f);
    EXPECT_NEAR(m0.z, expected.z, 1e-6f);

    // Starting from 1 shows that the zeros below are written by the call.
    float sx = 1.0f, sy = 1.0f;
    TrowbridgeReitzSample11(1.0f, float2{0.0f, 0.7f}, sx, sy);
    EXPECT_EQ(sx, 0.0f);
    EXPECT_EQ(sy, 0.0f);
    const float3 up = SampleHalfVectorGGX(float2{0.0f, 0.3f}, float3{0, 0, 1}, 0.3f, 0.3f);
    EXPECT_EQ(up.x, 0.0f);
    EXPECT_EQ(up.y, 0.0f);
    EXPECT_EQ(up.z, 1.0f);
    TrowbridgeReitzSample11(0.5f, float2{0.3f, 0.5f}, sx, sy);
    EXPECT_EQ(sy, 0.0f); // U2 = 0.5 maps to 0

    const float3 r = RotateAroundNormal(float3{1, 0, 0.5f}, 1.5707964f);
    EXPECT_NEAR(r.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r.y, 1.0f, 1e-6f);
    EXPECT_EQ(r.z, 0.5f);
}

// The slope-space sampler draws microfacet normals with the visible-normal
// density G1(wo) max(0, wo.m) D(m) / wo.z. Its inverse CDF along y is a
// rational fit, whose error shows at a few 10^5 samples; 5 x 10^4 keep it
// below detection while a wrong density still fails by far.
TEST(TrowbridgeReitz, HalfVectorSamplerMatchesVisibleNormalDensity) {
    for (const Alphas &a : kAlphas)
        for (float theta : {0.0f, 45.0f, 75.0f}) {
            const float3 wo = LocalDirection(theta, 60.0f);
            const double g1 = G1_Microfacet(a.x, a.y, wo);
            const ChiSquareResult r = ChiSquareTest(
                [&](const float2 &u, float3 &m) {
                    m = SampleHalfVectorGGX(u, wo, a.x, a.y);
                    return true;
                },
                [&](const float3 &m) {
                    // The density is even in m, so without this test normals below the surface
                    // that face a tilted view would get a positive density.
                    if (m.z <= 0.0f) return 0.0;
                    // Dividing by wo.z makes the density integrate to one; the views stop at 75
                    // degrees, which keeps the divisor near 0.26 or above.
                    return g1 * std::max(0.0f, orvane::compute::dot(wo, m)) * D_Microfacet_GGX(m, a.x, a.y) / wo.z;
                },
                50000, 11u);
            EXPECT_TRUE(r.passed) << a.x << " " << a.y << " " << theta << ": " << r.describe();
        }
}

} // namespace
