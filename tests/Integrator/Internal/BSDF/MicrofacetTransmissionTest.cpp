#include "Integrator/Internal/BSDF/MicrofacetTransmission.h"

#include "Integrator/Internal/BSDF/BSDFTestSupport.h"

#include <gtest/gtest.h>

using namespace orvane::bsdf;
using namespace orvane::bsdf::testing;
using orvane::compute::dot;
using orvane::compute::float2;
using orvane::compute::float3;

namespace {

// roughness, anisotropy, rotation, view polar angle, inside flag
struct Case {
    float r, a, t, thetaO;
    bool inside;
};
const Case kCases[] = {{0.3f, 0.0f, 0.0f, 20.0f, false}, {0.3f, 0.5f, 0.25f, 60.0f, false},
                       {0.6f, 0.0f, 0.0f, 45.0f, true},  {0.6f, 0.4f, 0.7f, 20.0f, true},
                       {0.8f, 0.0f, 0.0f, 75.0f, false}, {0.45f, 0.0f, 0.0f, 60.0f, true}};
const float kEta = 1.5f;
const float3 kTint{0.9f, 0.7f, 0.5f};

// Density of the sampler's directions, written independently from the
// microfacet geometry: refraction through the generalized half vector plus
// mirror reflection about the half vector where that facet reflects totally;
// both from the visible-normal density of wo.
struct BranchDensities {
    double refraction = 0.0, reflection = 0.0;
};
BranchDensities ReferenceBranches(const float3 &wiWorld, const float3 &woWorld, const Case &c) {
    const float angle = c.t * 3.1415927f;
    const float3 wi = RotateAroundNormal(wiWorld, angle), wo = RotateAroundNormal(woWorld, angle);
    const MicrofacetWidths al = MicrofacetAlpha(c.r, c.a);
    const double etaP = c.inside ? kEta : 1.0 / kEta;
    const double g1 = G1_Microfacet(al.x, al.y, wo);
    auto visible = [&](const float3 &m) {
        return m.z > 0.0f ? g1 * std::max(0.0f, dot(wo, m)) * D_Microfacet_GGX(m, al.x, al.y) / wo.z : 0.0;
    };
    BranchDensities p;
    float3 mt = normalize(-(static_cast<float>(etaP) * wo + wi));
    if (dot(mt, wo) < 0.0f) mt = -mt;
    if (dot(wi, mt) < 0.0f && mt.z > 0.0f) {
        const double im = dot(wi, mt), om = dot(wo, mt);
        p.refraction = visible(mt) * std::abs(im) / ((im + etaP * om) * (im + etaP * om));
    }
    const float3 mr = normalize(wo + wi);
    if (IsTIR(-wo, mr, static_cast<float>(etaP)) && dot(wo, mr) > 0.0f) p.reflection = visible(mr) / (4.0 * dot(wo, mr));
    return p;
}
// The true density: where both a refraction and a total reflection reach a
// direction, the two add.
double ReferenceDensity(const float3 &wi, const float3 &wo, const Case &c) {
    const BranchDensities b = ReferenceBranches(wi, wo, c);
    return b.refraction + b.reflection;
}

TEST(MicrofacetTransmission, ChiSquareOfSampledDirections) {
    for (const Case &c : kCases) {
        const float3 wo = LocalDirection(c.thetaO, 30.0f);
        const ChiSquareResult r = ChiSquareTest(
            [&](const float2 &u, float3 &wi) {
                float3 v;
                float p;
                wi = SampleMicrofacetTransmission(c.inside, u, wo, c.r, kTint, c.a, c.t, kEta, v, p);
                return p > 0.0f;
            },
            [&](const float3 &wi) { return ReferenceDensity(wi, wo, c); }, 50000, 13u, 20, 40, 4.75, 32);
        EXPECT_TRUE(r.passed) << c.r << " " << c.a << " " << c.t << " " << c.thetaO << " " << c.inside << ": "
                              << r.describe();
    }
}

// The reported density is the density of the sampled branch at the sampled
// direction; value x |cos| / pdf is the tint: a clear interface passes all
// the light it is given, the share that single scattering would lose to the
// microsurface's masking on the way out (1 - G / G1) included.
TEST(MicrofacetTransmission, SampledPdfIsTheDensityAndWeightIsTheTint) {
    UniformSource source{31u};
    for (const Case &c : kCases) {
        const float3 wo = LocalDirection(c.thetaO, 30.0f);
        double sum = 0.0;
        const int n = 4000;
        for (int i = 0; i < n; ++i) {
            float3 v;
            float p;
            const float3 wi = SampleMicrofacetTransmission(c.inside, source.next2(), wo, c.r, kTint, c.a, c.t, kEta, v, p);
            if (p == 0.0f) continue;
            // The sampler reports the density of the branch it took.
            const BranchDensities b = ReferenceBranches(wi, wo, c);
            const bool matches = std::abs(p - b.refraction) <= 2e-3 * b.refraction + 1e-6 ||
                                 std::abs(p - b.reflection) <= 2e-3 * b.reflection + 1e-6;
            EXPECT_TRUE(matches) << c.r << " " << c.inside << " " << p << " " << b.refraction << " " << b.reflection;
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(v[k] * std::abs(wi.z) / p, kTint[k], 1e-4 * kTint[k]) << c.r << " " << c.inside;
            sum += v.x * std::abs(wi.z) / p / kTint.x;
        }
        EXPECT_NEAR(sum / n, 1.0, 1e-4);
    }
}

TEST(MicrofacetTransmission, DeltaCases) {
    float3 v;
    float p;
    // Index-matched: straight through.
    const float3 wo = LocalDirection(40.0f, 10.0f);
    float3 wi = SampleMicrofacetTransmission(false, float2{0.2f, 0.3f}, wo, 0.5f, kTint, 0.0f, 0.0f, 1.0f, v, p);
    EXPECT_NEAR(wi.x, -wo.x, 1e-6f);
    EXPECT_NEAR(wi.z, -wo.z, 1e-6f);
    EXPECT_EQ(p, 1.0f);
    EXPECT_NEAR(v.x, kTint.x / wo.z, 1e-5f);
    EvaluateMicrofacetTransmission(false, wi, wo, 0.5f, kTint, 0.0f, 0.0f, 1.0f, v, p);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(p, 0.0f);
    // Smooth, normal incidence from outside.
    wi = SampleMicrofacetTransmission(false, float2{0.2f, 0.3f}, float3{0, 0, 1}, 0.0f, kTint, 0.0f, 0.0f, 1.5f, v, p);
    EXPECT_NEAR(wi.z, -1.0f, 1e-6f);
    EXPECT_EQ(p, 1.0f);
    EXPECT_NEAR(v.y, kTint.y, 1e-6f);
    // Smooth, grazing from inside: total internal reflection gives the mirror.
    const float3 grazing = LocalDirection(80.0f, 0.0f);
    wi = SampleMicrofacetTransmission(true, float2{0.2f, 0.3f}, grazing, 0.0f, kTint, 0.0f, 0.0f, 1.5f, v, p);
    EXPECT_NEAR(wi.x, -grazing.x, 1e-6f);
    EXPECT_NEAR(wi.z, grazing.z, 1e-6f);
    EXPECT_EQ(p, 1.0f);
    EXPECT_NEAR(v.x, kTint.x / grazing.z, 1e-4f);
}

TEST(MicrofacetTransmission, EvaluationsEdgeCases) {
    float3 v;
    float p;
    // Same side, outside (no total internal reflection): nothing.
    EvaluateMicrofacetTransmission(false, LocalDirection(30, 180), LocalDirection(40, 0), 0.5f, kTint, 0.0f, 0.0f,
                                   1.5f, v, p);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(p, 0.0f);
    // Through the surface: something.
    EvaluateMicrofacetTransmission(false, LocalDirection(150, 180), LocalDirection(40, 0), 0.5f, kTint, 0.0f, 0.0f,
                                   1.5f, v, p);
    EXPECT_GT(v.x, 0.0f);
    EXPECT_GT(p, 0.0f);
    const float3 t = EvaluateTransmissionProbability(false, float3{0, 0, 1}, float3{0, 0, 1}, 0.5f, kTint, 0.0f, 0.3f,
                                                     1.5f);
    EXPECT_EQ(t.x, kTint.x);
    EXPECT_EQ(t.z, kTint.z);
}

} // namespace
