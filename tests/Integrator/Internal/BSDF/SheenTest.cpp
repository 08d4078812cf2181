/*
 * Checks the sheen lobe's sampler, evaluation and tabulated albedo against one another.
 * SampleSheen draws a direction uniformly over the hemisphere, and its value and density must
 * equal what EvaluateSheen gives for that direction. The furnace test then averages those samples
 * to bound the reflected energy, while the albedo test integrates EvaluateSheen directly and
 * compares the result with SheenAlbedo. The last test pins down the clamps and the inputs that
 * give zero.
 */
#include "Integrator/Internal/BSDF/Sheen.h"
#include "Integrator/Internal/BSDF/SheenAlbedo.h"

#include "Integrator/Internal/BSDF/BSDFTestSupport.h"

#include <gtest/gtest.h>

using namespace orvane::bsdf;
using namespace orvane::bsdf::testing;
using orvane::compute::float2;
using orvane::compute::float3;

namespace {

// 1.5 lies past the end of the roughness range, so the loops also run the upper clamp; 0 runs the
// lower one.
const float kRoughness[] = {0.0f, 0.2f, 0.5f, 0.8f, 1.0f, 1.5f};
const float kViewTheta[] = {5.0f, 30.0f, 60.0f, 85.0f};
const float3 kColor{1.0f, 0.6f, 0.3f};

TEST(Sheen, SampledValueAndPdfEqualTheEvaluation) {
    UniformSource source{23u};
    for (float r : kRoughness)
        for (float t : kViewTheta) {
            const float3 wo = LocalDirection(t, 70.0f);
            for (int i = 0; i < 100; ++i) {
                const float2 u = source.next2();
                float3 sv, ev;
                float sp, ep;
                const float3 wi = SampleSheen(u, wo, r, kColor, sv, sp);
                const float3 expected = UniformSampleHemisphere(u);
                // Exact equality ties the sampler to this mapping of u: the direction depends on
                // neither wo nor the roughness.
                EXPECT_EQ(wi.x, expected.x);
                EXPECT_EQ(wi.z, expected.z);
                EvaluateSheen(wi, wo, r, kColor, ev, ep);
                EXPECT_EQ(sp, ep);
                EXPECT_EQ(sv.x, ev.x);
                EXPECT_EQ(sv.z, ev.z);
                // The density is 1 / (2 pi), uniform over the hemisphere, or 0 where the
                // evaluation rejects the pair.
                EXPECT_TRUE(sp == 0.0f || sp == 0.15915494f);
            }
        }
}

// White furnace by sampling (2^17 draws, fixed seed): the mean of
// value x cos / pdf is at most 1 + 4 standard errors.
TEST(Sheen, WhiteFurnaceAtMostOne) {
    for (float r : kRoughness)
        for (float t : kViewTheta) {
            const float3 wo = LocalDirection(t, 70.0f);
            const MeanEstimate e = EstimateMean(
                [&](const float2 &u) {
                    float3 v;
                    float p;
                    const float3 wi = SampleSheen(u, wo, r, float3{1.0f}, v, p);
                    // A rejected sample has p = 0; it counts as 0 in the mean and must not be
                    // divided by.
                    return p > 0.0f ? v.x * wi.z / p : 0.0;
                },
                1 << 17, 29u);
            EXPECT_LE(e.mean, 1.0 + 4.0 * e.standardError) << r << " " << t;
        }
}

// The tabulated albedo that dims the layers beneath a sheen is the lobe's
// own: the integral of value x cos over the light directions, at table nodes
// and between them, from head-on to grazing views.
TEST(Sheen, TabulatedAlbedoIsTheLobesAlbedo) {
    for (float r : {0.0f, 0.05f, 0.3f, 0.47f, 0.8f, 1.0f})
        for (float t : {0.0f, 41.0f, 60.0f, 75.5f, 84.0f}) {
            const float3 wo = LocalDirection(t, 0.0f);
            const double albedo = IntegrateSphere(
                [&](const float3 &wi) {
                    float3 v;
                    float p;
                    EvaluateSheen(wi, wo, r, float3{1.0f}, v, p);
                    return static_cast<double>(v.x) * wi.z;
                },
                512, 512, true);
            EXPECT_NEAR(SheenAlbedo(wo.z, r), albedo, 0.005) << r << " " << t;
        }
    EXPECT_EQ(SheenAlbedo(0.7f, 1.5f), SheenAlbedo(0.7f, 1.0f));
    // A NaN roughness has to land on the lower end of the clamp, not spread into the albedo.
    EXPECT_EQ(SheenAlbedo(0.7f, std::nanf("")), SheenAlbedo(0.7f, 0.0f));
    EXPECT_EQ(SheenAlbedo(0.5f, 0.0f), 0.0f);
}

TEST(Sheen, EdgeCases) {
    float3 v;
    float p;
    EvaluateSheen(float3{0, 0, 1}, float3{0, 0, 1}, 0.5f, kColor, v, p);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(p, 0.0f);
    EvaluateSheen(float3{0, 0.6f, -0.8f}, LocalDirection(30, 0), 0.5f, kColor, v, p);
    EXPECT_EQ(p, 0.0f);
    EvaluateSheen(LocalDirection(30, 0), float3{0, 0.6f, -0.8f}, 0.5f, kColor, v, p);
    EXPECT_EQ(p, 0.0f);
    const float3 wi = LocalDirection(60, 0), wo = LocalDirection(40, 150);
    // A black colour zeroes the value only; the density ignores colour, unlike the rejected pairs
    // above, which lose both.
    EvaluateSheen(wi, wo, 0.0f, float3{0.0f}, v, p);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(p, 0.15915494f);
    float3 a, b;
    float pa, pb;
    EvaluateSheen(wi, wo, -2.0f, kColor, a, pa);
    EvaluateSheen(wi, wo, 0.00001f, kColor, b, pb);
    EXPECT_EQ(a.x, b.x);
    EvaluateSheen(wi, wo, 4.0f, kColor, a, pa);
    EvaluateSheen(wi, wo, 1.0f, kColor, b, pb);
    EXPECT_EQ(a.x, b.x);
    // Not reciprocal: the value is divided by wi.z alone.
    EvaluateSheen(wo, wi, 1.0f, kColor, a, pa);
    // Multiplying each value by its own light cosine leaves the same symmetric term. With cosines
    // 0.5 and 0.766, a.x is about 0.65 b.x.
    EXPECT_NEAR(a.x * wo.z, b.x * wi.z, 1e-6f * b.x);
    // A zero second argument is floored at 0.00001, giving about 25000 instead of infinity.
    EXPECT_EQ(Cotangent2(0.5f, 0.0f), 0.25f / 0.00001f);
}

} // namespace
