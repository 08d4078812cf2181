#include "Integrator/Internal/BSDF/Diffuse.h"

#include "Integrator/Internal/BSDF/BSDFTestSupport.h"

#include <gtest/gtest.h>

using namespace orvane::bsdf;
using namespace orvane::bsdf::testing;
using orvane::compute::float3;

namespace {

const float kRoughness[] = {0.0f, 0.1f, 0.25f, 0.5f, 1.0f};

// (theta, phi) pairs in degrees, both above the surface.
const float kPairs[][4] = {{0, 0, 30, 40},   {10, 20, 10, 20}, {45, 0, 60, 180}, {80, 10, 5, 300},
                           {30, 90, 70, 100}, {60, 45, 60, 45}, {89, 0, 89, 30}, {20, 200, 75, 10}};

TEST(OrenNayar, CoefficientsMatchReferenceValues) {
    struct Case {
        float roughness, a, b;
    };
    const Case cases[] = {{0.0f, 1.0f, 0.0f},
                          {0.1f, 0.72765398f, 0.36645767f},
                          {0.25f, 0.55898333f, 0.43416363f},
                          {0.5f, 0.51617706f, 0.44593358f},
                          {1.0f, 0.50414491f, 0.44897646f}};
    const float3 color{0.8f, 0.5f, 0.2f};
    const float theta = 0.7f;
    const float3 d = SphericalDirection(theta, 0.3);
    for (const Case &c : cases) {
        // Along the normal maxCos is 0: color A / pi.
        const float3 n = OrenNayar(float3{0, 0, 1}, d, c.roughness, color);
        EXPECT_NEAR(n.x, 0.8f * 0.31830987f * c.a, 1e-6f) << c.roughness;
        // Opposite azimuths: maxCos 0 as well.
        const float3 o = OrenNayar(d, SphericalDirection(0.4, 0.3 + 3.14159265), c.roughness, color);
        EXPECT_NEAR(o.y, 0.5f * 0.31830987f * c.a, 1e-6f) << c.roughness;
        // d1 = d2: color / pi (A + B sin^2 / cos).
        const float s = std::sin(theta), co = std::cos(theta);
        const float3 same = OrenNayar(d, d, c.roughness, color);
        EXPECT_NEAR(same.z, 0.2f * 0.31830987f * (c.a + c.b * s * s / co), 2e-6f) << c.roughness;
    }
}

TEST(OrenNayar, RoughnessZeroIsLambertAndEveryRoughnessIsReciprocal) {
    const float3 color{0.9f, 0.4f, 0.1f};
    for (const auto &p : kPairs) {
        const float3 d1 = LocalDirection(p[0], p[1]), d2 = LocalDirection(p[2], p[3]);
        const float3 lambert = OrenNayar(d1, d2, 0.0f, color);
        EXPECT_EQ(lambert.x, color.x * 0.31830987f);
        EXPECT_EQ(lambert.y, color.y * 0.31830987f);
        EXPECT_EQ(lambert.z, color.z * 0.31830987f);
        for (float r : kRoughness) {
            const float3 a = OrenNayar(d1, d2, r, color), b = OrenNayar(d2, d1, r, color);
            EXPECT_EQ(a.x, b.x) << r;
            EXPECT_EQ(a.y, b.y) << r;
            EXPECT_EQ(a.z, b.z) << r;
            EXPECT_GE(a.x, 0.0f);
        }
    }
}

// White furnace: the albedo integral of f cos over the hemisphere, by Monte
// Carlo with uniform hemisphere directions (2^16 draws, fixed seed), stays at
// most 1 + 4 standard errors + 1e-3; at roughness 0 it is 1 within that bound.
TEST(OrenNayar, WhiteFurnaceAtMostOne) {
    const float3 white{1.0f};
    for (float r : kRoughness)
        for (float thetaO : {0.0f, 30.0f, 60.0f, 85.0f}) {
            const float3 wo = LocalDirection(thetaO, 20.0f);
            const MeanEstimate e = EstimateMean(
                [&](const orvane::compute::float2 &u) {
                    const float3 wi = UniformSampleHemisphere(u);
                    return OrenNayar(wi, wo, r, white).x * wi.z * 6.283185307;
                },
                1 << 16, 7u);
            EXPECT_LE(e.mean, 1.0 + 4.0 * e.standardError + 1e-3) << r << " " << thetaO;
            if (r == 0.0f) {
                EXPECT_NEAR(e.mean, 1.0, 4.0 * e.standardError + 1e-3);
            }
        }
}

TEST(OrenNayar, SqrSquares) {
    EXPECT_EQ(sqr(-3.0f), 9.0f);
    EXPECT_TRUE(std::isnan(sqr(std::nanf(""))));
}

} // namespace
