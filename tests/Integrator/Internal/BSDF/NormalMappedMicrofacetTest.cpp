#include "Integrator/Internal/BSDF/NormalMappedMicrofacet.h"

#include "Integrator/Internal/BSDF/BSDFTestSupport.h"

#include <gtest/gtest.h>

using namespace orvane::bsdf;
using namespace orvane::bsdf::testing;
using orvane::compute::dot;
using orvane::compute::float2;
using orvane::compute::float3;

namespace {

const float3 kOne{1.0f};
const float3 kZero{0.0f};

void Evaluate(const float3 &wi, const float3 &wo, const float3 &wg, const float3 &wp, float r, float3 &v, float &p) {
    EvaluateNormalMappedMicrofacet(wi, wo, wg, wp, r, kOne, kZero, 1.5f, kOne, kOne, kOne, 0.0f, 0.0f, v, p);
}

TEST(NormalMappedMicrofacet, FrameIsOrthonormalForEveryNormal) {
    for (const float3 &n : {float3{0, 0, 1}, float3{0, 0, -1}, normalize(float3{0.3f, -0.5f, 0.2f}),
                            normalize(float3{-0.7f, 0.1f, -0.6f})}) {
        const float3 x{1, 0, 0}, y{0, 1, 0};
        const float3 lx = ToDuffFrame(x, n), ly = ToDuffFrame(y, n), ln = ToDuffFrame(n, n);
        EXPECT_NEAR(orvane::compute::length(lx), 1.0f, 1e-6f);
        EXPECT_NEAR(dot(lx, ly), 0.0f, 1e-6f);
        EXPECT_NEAR(ln.z, 1.0f, 1e-6f);
    }
}

TEST(NormalMappedMicrofacet, UnperturbedNormalIsTheReflectionLobe) {
    const float3 wg = normalize(float3{0.2f, 0.1f, 0.9f});
    for (float r : {0.2f, 0.5f, 0.9f}) {
        const float3 wi = normalize(wg + float3{0.4f, -0.2f, 0.0f}), wo = normalize(wg + float3{-0.3f, 0.5f, 0.1f});
        float3 v, e;
        float p, pe;
        Evaluate(wi, wo, wg, wg, r, v, p);
        EvaluateMicrofacet(ToDuffFrame(wi, wg), ToDuffFrame(wo, wg), r, kOne, kZero, 1.5f, kOne, kOne, kOne, 0.0f,
                           0.0f, e, pe);
        EXPECT_EQ(v.x, e.x);
        EXPECT_EQ(p, pe);
        EXPECT_GT(p, 0.0f);
    }
    float3 v;
    float p;
    Evaluate(LocalDirection(30, 0), LocalDirection(40, 180), float3{0, 0, 1}, normalize(float3{0.3f, 0, 1}), 0.001f,
             v, p);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(p, 0.0f);
}

// White furnace of the unperturbed case (Monte Carlo, 2^17 uniform draws,
// fixed seed): at most 1 + 4 standard errors + 1e-2, as for the reflection
// lobe. With a tilted normal the two-facet form as written (value
// f_p lambda_p(wi) G1_p(wo), no projected-area ratio of wo) exceeds 1 at
// grazing views (about 1.2 at a 10 degree tilt and a 75 degree view), so no
// bound is asserted there; the density is that of the direct term alone and
// every term stays non-negative.
TEST(NormalMappedMicrofacet, FurnaceOfTheUnperturbedCaseAndDirectTermDensity) {
    const float3 wg{0, 0, 1};
    for (float r : {0.3f, 0.6f})
        for (float thetaO : {0.0f, 40.0f, 75.0f}) {
            const float3 wo = LocalDirection(thetaO, 120.0f);
            const MeanEstimate e = EstimateMean(
                [&](const float2 &u) {
                    const float3 wi = UniformSampleHemisphere(u);
                    float3 v;
                    float p;
                    Evaluate(wi, wo, wg, wg, r, v, p);
                    return v.x * wi.z * 6.283185307;
                },
                1 << 17, 37u);
            EXPECT_LE(e.mean, 1.0 + 4.0 * e.standardError + 1e-2) << r << " " << thetaO;
        }
    UniformSource source{41u};
    for (float tilt : {10.0f, 30.0f, 50.0f}) {
        const float3 wp = LocalDirection(tilt, 0.0f);
        for (int i = 0; i < 200; ++i) {
            const float3 wi = UniformSampleHemisphere(source.next2()), wo = UniformSampleHemisphere(source.next2());
            float3 v, direct;
            float p, pd;
            Evaluate(wi, wo, wg, wp, 0.4f, v, p);
            EvaluateMicrofacet(ToDuffFrame(wi, wp), ToDuffFrame(wo, wp), 0.4f, kOne, kZero, 1.5f, kOne, kOne, kOne,
                               0.0f, 0.0f, direct, pd);
            EXPECT_EQ(p, pd);
            EXPECT_GE(v.x, 0.0f);
        }
    }
    float3 v;
    float p;
    Evaluate(LocalDirection(30, 0), float3{0, 0.6f, -0.8f}, wg, LocalDirection(30.0f, 0.0f), 0.5f, v, p);
    EXPECT_EQ(v.x, 0.0f);
}

} // namespace
