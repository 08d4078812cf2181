/*
 * Checks the shading helpers in three ways: against values worked out by hand, against identities
 * such as unit length or a mirrored direction, and against statistics of seeded random draws. The
 * random tests share random_direction, which spreads directions evenly over the sphere. The
 * Henyey-Greenstein test relies on that known density to integrate hg_pdf, while the normal-bias
 * test only needs varied views and normals. Each random test builds its own Uniform, so no
 * generator state passes from one test to another.
 */
#include "Internal/Utility/ShadingMath.h"
#include "Internal/Utility/SamplingStats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane::compute;
using orvane::test::Uniform;

namespace {

void expect_near(float3 a, float3 b, float eps, const std::string &what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

// A height uniform in [-1, 1) and a uniform azimuth give equal areas equal probability, so the
// density is 1 / (4 pi). The max keeps rounding from handing sqrt a negative number.
float3 random_direction(Uniform &rng) {
    const float z = 2.0f * rng.next() - 1.0f, phi = 2.0f * pi * rng.next();
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return float3{r * std::cos(phi), r * std::sin(phi), z};
}

} // namespace

TEST(ShadingMath, OffsetRayMovesByUlpsOrByAFixedStepNearZero) {
    struct Case { float3 p, n, expected; };
    // Adding 1 to the bits of a positive float moves it one ulp away from zero; subtracting 1 from
    // those of a negative float moves it one ulp toward zero. A normal component of 0.5 gives 8 *
    // 0.5 = 4 such steps. Ulps at the origin are far too small to separate a ray from its surface,
    // so a fixed 2^-16 is expected there.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 0, 0x1p-16f}},
        // 8 * 0.1 truncates to 0: x stays; z moves up 8 ulps.
        {{1, 2, 3}, {0.1f, 0, 1}, {1, 2, as<float>(as<uint32_t>(3.0f) + 8u)}},
        // A negative component moves toward zero, along +n, by 4 ulps.
        {{-1, 2, 3}, {0.5f, 0, 1}, {as<float>(as<uint32_t>(-1.0f) - 4u), 2, as<float>(as<uint32_t>(3.0f) + 8u)}},
    };
    for (const Case &c : cases) {
        const float3 r = offset_ray(c.p, c.n);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.z, c.expected.z);
    }
    // The same steps in decimal: 4 ulps of 2^-24 just below 1 make 2.4e-7, and 8 ulps of 2^-22 at
    // 3 make 1.9e-6.
    EXPECT_FLOAT_EQ(offset_ray({-1, 2, 3}, {0.5f, 0, 1}).x, -0.99999976f);
    EXPECT_FLOAT_EQ(offset_ray({1, 2, 3}, {0.1f, 0, 1}).z, 3.0000019f);
}

TEST(ShadingMath, FresnelOfADielectric) {
    struct Case { float c, eta, f; };
    // At normal incidence the value is ((1.5 - 1) / (1.5 + 1))^2 = 0.04 from either side. A
    // negative cosine means leaving the dense side: at -0.5 the sine 0.866 * 1.5 exceeds 1, so the
    // reflection is total. A cosine of 2 is treated as 1, and equal indices reflect nothing.
    const Case cases[] = {{1, 1.5f, 0.04f}, {-1, 1.5f, 0.04f}, {0, 1.5f, 1}, {0.5f, 1.5f, 0.0892f}, {-0.5f, 1.5f, 1},
                          {2, 1.5f, 0.04f}, {0.7f, 1.0f, 0.0f}};
    for (const Case &c : cases) EXPECT_NEAR(FrDielectric(c.c, c.eta), c.f, 1e-4f) << c.c << ", " << c.eta;
}

TEST(ShadingMath, RefractionAndTotalInternalReflection) {
    float3 wt;
    EXPECT_TRUE(refract(wt, float3{0, 0, -1}, float3{0, 0, 1}, 1.5f));
    expect_near(wt, {0, 0, -1}, 1e-6f, "normal incidence");

    // Snell: eta sin(theta_i) = sin(theta_t), the direction normalized.
    const float3 wi = normalize(float3{0.6f, 0, -0.8f});
    // With the ratio 1 / 1.5 the sine drops from 0.6 to 0.4. The incident direction points at the
    // surface, so the transmitted one keeps a negative z.
    EXPECT_TRUE(refract(wt, wi, float3{0, 0, 1}, 1.0f / 1.5f));
    EXPECT_NEAR(length(wt), 1.0f, 1e-6f);
    EXPECT_NEAR(wt.x, 0.6f / 1.5f, 1e-6f);
    EXPECT_LT(wt.z, 0.0f);

    const float3 grazing = normalize(float3{1, 0, -0.1f});
    // 1.5 * 0.995 is about 1.49, which no sine can reach. The call returns false but still writes
    // wt, so the output is usable in both cases.
    EXPECT_FALSE(refract(wt, grazing, float3{0, 0, 1}, 1.5f));
    expect_near(wt, {grazing.x, grazing.y, -grazing.z}, 1e-6f, "mirror on total internal reflection");

    float2 wt2;
    EXPECT_FALSE(refract(wt2, float2{0.995f, -0.0998f}, float2{0, 1}, 1.5f));
    EXPECT_GT(wt2.y, 0.0f);
    const float2 r = reflect(float2{1, -1}, float2{0, 1});
    EXPECT_EQ(r.x, 1.0f);
    EXPECT_EQ(r.y, 1.0f);
}

TEST(ShadingMath, HenyeyGreensteinDensityValues) {
    const float3 wo{0, 0, 1};
    EXPECT_NEAR(hg_pdf(wo, normalize(float3{1, 2, 3}), 0.0f), 1.0f / (4.0f * pi), 1e-7f);
    // Straight ahead at g = 0.5 the lobe is (1 - 0.25) / (1 + 0.25 - 1)^1.5 = 0.75 / 0.125 = 6
    // times the uniform density. A positive g therefore favours wi near wo.
    EXPECT_NEAR(hg_pdf(wo, wo, 0.5f), 6.0f / (4.0f * pi), 1e-5f);
    float3 wi;
    sample_hg(wo, wi, float2{0.5f, 0.2f}, 0.5f);
    // Inverting the distribution at 0.5: (1 - g^2) / (1 - g + 2 g * 0.5) = 0.75, and (1 + g^2 -
    // 0.75^2) / (2 g) = 0.6875. That form divides by g, so g = 0 is checked separately below.
    EXPECT_NEAR(dot(wo, wi), 0.6875f, 1e-6f);
    const float pdf = sample_hg(wo, wi, float2{0.3f, 0.6f}, 0.0f);
    EXPECT_NEAR(dot(wo, wi), 1.0f - 2.0f * 0.3f, 1e-6f);
    EXPECT_NEAR(pdf, 1.0f / (4.0f * pi), 1e-7f);
}

TEST(ShadingMath, HenyeyGreensteinSamplingMatchesItsDensity) {
    Uniform rng{99};
    for (float g : {-0.7f, 0.0f, 0.3f, 0.9f}) {
        const float3 wo = normalize(float3{0.3f, -0.5f, 0.8f});
        // The mean cosine of the lobe is g; the returned density is hg_pdf.
        double meanCos = 0.0;
        const int n = 200000;
        for (int i = 0; i < n; ++i) {
            float3 wi;
            const float pdf = sample_hg(wo, wi, float2{rng.next(), rng.next()}, g);
            ASSERT_NEAR(length(wi), 1.0f, 1e-4f);
            ASSERT_NEAR(pdf, hg_pdf(wo, wi, g), 1e-3f * pdf + 1e-6f);
            meanCos += dot(wo, wi);
        }
        EXPECT_NEAR(meanCos / n, g, 0.01) << "g = " << g;
        // The density integrates to 1 over the sphere.
        double integral = 0.0;
        // Averaging the density over directions of density 1 / (4 pi) and multiplying by 4 pi
        // estimates its integral. At g = 0.9 the peak is 190 times the uniform density and few
        // directions hit it, hence a wider tolerance than for the mean cosine.
        for (int i = 0; i < n; ++i) integral += hg_pdf(wo, random_direction(rng), g) * 4.0 * pi;
        EXPECT_NEAR(integral / n, 1.0, 0.03) << "g = " << g;
    }
}

TEST(ShadingMath, CorrectNormalBiasKeepsTheReflectionAboveTheSurface) {
    const float3 ng{0, 0, 1};
    const float3 wo = normalize(float3{0.3f, 0.1f, 0.9f});
    const float3 same = CorrectNormalBias(ng, wo, ng);
    EXPECT_EQ(same.x, ng.x);
    EXPECT_EQ(same.y, ng.y);
    EXPECT_EQ(same.z, ng.z);

    // For random shading normals the repair raises the mirrored view
    // direction whenever it changes the normal, and nearly always lifts it to
    // the surface (the method solves for the threshold in the plane of n and
    // ng, then clamps and normalizes, so it may stop just short of it).
    Uniform rng{5};
    int corrected = 0, above = 0;
    for (int i = 0; i < 20000; ++i) {
        float3 v = random_direction(rng), n = random_direction(rng);
        // The view and the shading normal are folded into the upper hemisphere around ng. The fold
        // and the added 0.05 change the length, so both vectors are normalized again.
        if (v.z < 0.05f) v.z = -v.z + 0.05f;
        if (n.z < 0.0f) n.z = -n.z;
        v = normalize(v);
        n = normalize(n);
        const float3 m = CorrectNormalBias(ng, v, n);
        ASSERT_NEAR(length(m), 1.0f, 1e-4f);
        // An exact match means the normal came back untouched; only changed normals count below.
        if (m.x == n.x && m.y == n.y && m.z == n.z) continue;
        ++corrected;
        // Height of the mirrored view over the surface. For n = (0.8, 0, 0.6) and v = (0, 0, 1) it
        // is 2 * 0.6 * 0.6 - 1 = -0.28, a reflection below the surface.
        const float before = dot(ng, 2.0f * dot(n, v) * n - v);
        const float after = dot(ng, 2.0f * dot(m, v) * m - v);
        EXPECT_GT(after, before) << i;
        above += after > -1e-3f;
    }
    EXPECT_GT(corrected, 1000);
    EXPECT_GT(above, corrected * 99 / 100);
}

TEST(ShadingMath, NormalIntensityScalesTheTilt) {
    struct Case { float3 n; float k; float3 expected; };
    // The intensity scales x and y, leaves z alone and normalizes the result, so 0 flattens the
    // normal and 1 returns it.
    const Case cases[] = {{{0, 0, 1}, 3.0f, {0, 0, 1}},
                          {{0.6f, 0, 0.8f}, 0.0f, {0, 0, 1}},
                          {{0.6f, 0, 0.8f}, 2.0f, normalize(float3{1.2f, 0, 0.8f})},
                          {{0.6f, 0, 0.8f}, 1.0f, {0.6f, 0, 0.8f}}};
    for (const Case &c : cases) {
        float3 n = c.n;
        ApplyNormalIntensity(n, c.k);
        expect_near(n, c.expected, 1e-6f, "k = " + std::to_string(c.k));
    }
}

TEST(ShadingMath, LocalFrameTrigonometry) {
    // At the pole the azimuth is undefined and x / sin(theta) would be 0 / 0; the helpers settle
    // on azimuth 0.
    EXPECT_EQ(CosPhi({0, 0, 1}), 1.0f);
    EXPECT_EQ(SinPhi({0, 0, 1}), 0.0f);
    const float3 w = normalize(float3{1, 1, 1});
    EXPECT_NEAR(Sin2Theta(w), 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(SinTheta(w), std::sqrt(2.0f / 3.0f), 1e-6f);
    EXPECT_NEAR(CosPhi(w), std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(SinPhi(float3{0, -0.6f, 0.8f}), -1.0f, 1e-6f);
}

// Integer powers by squaring against the definition, with the cases that
// matter: 0 and 1 as exponent (Pow<0> is 1 even for infinity and NaN),
// negative bases, and the large exponents of the hair roughness mapping;
// luminance weights and grey.
TEST(ShadingMath, IntegerPowersAndLuminance) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (float x : {0.0f, 1.0f, inf, nan, -3.0f}) EXPECT_EQ(Pow<0>(x), 1.0f) << x;
    struct Case {
        // The exponent is a template argument, so a loop can only vary it through pointers to the
        // instantiations.
        float (*pow)(float);
        int n;
    } cases[] = {{Pow<1>, 1}, {Pow<2>, 2}, {Pow<3>, 3}, {Pow<4>, 4},   {Pow<5>, 5},
                 {Pow<6>, 6}, {Pow<10>, 10}, {Pow<11>, 11}, {Pow<20>, 20}, {Pow<22>, 22}};
    for (const Case &c : cases)
        for (float x : {0.0f, 1.0f, -2.0f, 0.5f, 0.93f, -1.1f}) {
            const double expected = std::pow(static_cast<double>(x), c.n);
            // The allowance is relative and grows with the exponent, as rounding errors add up
            // over the multiplications. For x = 0 it is 0, so the result must be exact.
            EXPECT_NEAR(c.pow(x), expected, 4e-7 * std::abs(expected) * c.n) << x << "^" << c.n;
        }
    EXPECT_EQ(Pow<2>(-3.0f), 9.0f);
    EXPECT_EQ(Pow<3>(-2.0f), -8.0f);
    EXPECT_EQ(Pow<20>(0.5f), 0x1p-20f);

    struct Lum {
        float3 rgb;
        float y;
    } lums[] = {{{1, 0, 0}, 0.21f}, {{0, 1, 0}, 0.71f}, {{0, 0, 1}, 0.08f}, {{0.25f, 0.25f, 0.25f}, 0.25f}};
    for (const Lum &l : lums) EXPECT_NEAR(orvane::kernel_math::luminance(l.rgb), l.y, 1e-7f);
    EXPECT_NEAR(orvane::kernel_math::luminance(float3{1.0f}), 1.0f, 1.2e-7f);
}
