// The gem BSDF: how often it reflects and with what weight, the dispersed
// index and colour of a wavelength, and what a white gem returns on average.

#include "Integrator/Internal/BSDF/StandardSurfaceBSDFTestCommon.h"

#include "Integrator/Internal/BSDF/BSDFFactory.h"
#include "Integrator/Internal/BSDF/Gem.h"
#include "Internal/Utility/ShadingMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace orvane;
using namespace orvane::bsdf;
using namespace orvane::bsdf::testing;

namespace {

SurfaceClosure GemClosure(float ior, float dispersion, bool inside, const float3 &colour = float3{1.0f}) {
    SurfaceClosure c;
    c.weight = 1.0f;
    c.backFacing = inside;
    c.transmissionColor = colour;
    c.transmissionIOR = ior;
    c.dispersion = dispersion;
    return c;
}

} // namespace

// The reflection probability P, and the weight and pdf of each branch, read
// off two samples just below and just above P. F is the dielectric Fresnel
// term of the kernel maths.
TEST(GemBSDF, ReflectionProbabilityByFresnelAndPathKind) {
    struct Case {
        const char *what;
        float theta; // degrees from the normal
        bool inside, lightPath;
        float expectedP; // < 0: the Fresnel term itself
    } cases[] = {
        {"normal incidence, F < 0.3", 0.0f, false, false, 0.3f},
        {"grazing, F > 0.8", 88.0f, false, false, 0.8f},
        {"inside, between", 41.0f, true, false, -1.0f},
        {"inside beyond the critical angle", 60.0f, true, false, 1.0f},
        {"light path, normal incidence", 0.0f, false, true, 0.5f},
        {"light path, total internal reflection", 60.0f, true, true, 0.5f},
    };
    const float ior = 1.5f;
    const float3 colour{0.9f, 0.5f, 0.2f};
    for (const Case &c : cases) {
        const float3 wo = LocalDirection(c.theta, 20.0f);
        const float F = FrDielectric((c.inside ? -1.0f : 1.0f) * wo.z, ior);
        const float P = c.expectedP < 0.0f ? F : c.expectedP;
        if (c.expectedP < 0.0f) {
            ASSERT_TRUE(F > 0.3f && F < 0.8f) << c.what << ": F " << F;
        }
        const float eta = c.inside ? ior : 1.0f / ior;

        float3 weight;
        float pdf;
        // Reflection: u.x below P.
        float3 wi = SampleGem(float2{P * 0.999f, 0.5f}, c.inside, ior, wo, colour, weight, pdf, 0.0f, c.lightPath);
        EXPECT_NEAR(pdf, P, 1e-6f) << c.what;
        EXPECT_NEAR(weight.y, F, 1e-6f) << c.what;
        EXPECT_NEAR(wi.x, -wo.x, 1e-6f) << c.what;
        EXPECT_NEAR(wi.z, wo.z, 1e-6f) << c.what;
        if (P >= 1.0f) continue; // never refracts
        // Refraction: u.x above P, through the surface by Snell's law.
        wi = SampleGem(float2{std::min(P * 1.001f + 1e-4f, 0.9999f), 0.5f}, c.inside, ior, wo, colour, weight, pdf,
                       0.0f, c.lightPath);
        EXPECT_NEAR(pdf, 1.0f - P, 1e-6f) << c.what;
        const float scale = c.lightPath ? eta * eta : 1.0f;
        EXPECT_NEAR(weight.x, colour.x * (1.0f - F) * scale, 1e-6f) << c.what;
        EXPECT_NEAR(weight.z, colour.z * (1.0f - F) * scale, 1e-6f) << c.what;
        if (F < 1.0f) {
            EXPECT_LT(wi.z, 0.0f) << c.what;
            const float sinI = std::sqrt(1.0f - wo.z * wo.z), sinT = std::sqrt(1.0f - wi.z * wi.z);
            EXPECT_NEAR(sinT, eta * sinI, 1e-5f) << c.what;
        }
    }
}

// With dispersion 10 the index shifts by +-0.05 at the ends of the range and
// not at 550 nm; the colour of a uniform wavelength in [400, 700) averages to
// white, and 440 and 645 nm take the rows the spectrum table gives them.
TEST(GemBSDF, DispersionIndexAndWavelengthColour) {
    struct Case {
        float lambda, ior;
    } cases[] = {{400.0f, 1.55f}, {550.0f, 1.5f}, {700.0f, 1.45f}, {475.0f, 1.5125f}, {625.0f, 1.4875f}};
    for (const Case &c : cases) EXPECT_NEAR(IORAtWavelength(1.5f, c.lambda, 1.0f / 10.0f), c.ior, 1e-6f) << c.lambda;

    constexpr int kSteps = 300000;
    double sum[3] = {0, 0, 0};
    for (int i = 0; i < kSteps; ++i) {
        const float3 rgb = WavelengthToRGB(400.0f + 300.0f * (i + 0.5f) / kSteps);
        for (int k = 0; k < 3; ++k) sum[k] += rgb[k];
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(sum[k] / kSteps, 1.0, 1e-4) << "channel " << k;
    const float3 blue = WavelengthToRGB(440.0f), red = WavelengthToRGB(645.0f);
    EXPECT_FLOAT_EQ(blue.z, 1.0f / 0.32166666f);
    EXPECT_EQ(blue.x, 0.0f);
    EXPECT_EQ(blue.y, 0.0f);
    EXPECT_FLOAT_EQ(red.x, 1.0f / 0.52848768f);
    EXPECT_EQ(red.y, 0.0f);
    EXPECT_EQ(WavelengthToRGB(300.0f).x, 0.0f);
}

// A white gem passes on, on average, all the light it receives, with and
// without dispersion, from outside and inside; every sample is a delta
// sample of the event its side says; evaluation is zero.
TEST(GemBSDF, WhiteGemsReturnAllLightOnAverage) {
    const std::shared_ptr<BSDF> gem = CreateBSDF(BSDF_GEM);
    ASSERT_TRUE(gem);
    ASSERT_TRUE(dynamic_cast<const GemBSDF *>(gem.get()));
    struct Case {
        float dispersion;
        bool inside;
        float theta;
    } cases[] = {{0.0f, false, 0.0f}, {0.0f, false, 70.0f}, {0.0f, true, 30.0f}, {0.0f, true, 60.0f},
                 {20.0f, false, 45.0f}, {20.0f, true, 20.0f}};
    uint32_t seed = 5;
    for (const Case &c : cases) {
        const std::string what = "dispersion " + std::to_string(c.dispersion) + (c.inside ? " inside" : " outside") +
                                 " at " + std::to_string(c.theta);
        const float3 wo = LocalDirection(c.theta, 40.0f);
        ShaderGlobals sg = MakeShadingPoint(wo);
        const SurfaceClosure closure = GemClosure(1.5f, c.dispersion, c.inside);
        SamplerState sampler = MakeSampler(seed), second = MakeSampler(seed + 1);
        seed += 2;
        constexpr int kSamples = 40000;
        double sum[3] = {0, 0, 0}, sum2[3] = {0, 0, 0};
        for (int i = 0; i < kSamples; ++i) {
            SubsurfaceProfile profile;
            profile.active = true;
            const SurfaceSample s = gem->SampleClosure(sampler, second, wo, &closure, &sg, profile, false);
            ASSERT_TRUE(s.delta) << what;
            ASSERT_FALSE(profile.active) << what;
            ASSERT_EQ(s.diffuse_value.x, 0.0f) << what;
            ASSERT_EQ(s.glossy_event, s.wi.z > 0.0f ? 2u : 3u) << what;
            ASSERT_NEAR(length(s.wi), 1.0f, 1e-5f) << what;
            for (int k = 0; k < 3; ++k) {
                const double w = s.glossy_value[k] / s.pdf;
                sum[k] += w;
                sum2[k] += w * w;
            }
            const SurfaceEvaluation e = gem->EvaluateClosure(&closure, s.wi, wo, profile, &sg);
            ASSERT_EQ(e.pdf, 0.0f);
            ASSERT_EQ(e.glossy_value.x + e.diffuse_value.x, 0.0f);
        }
        for (int k = 0; k < 3; ++k) {
            const double mean = sum[k] / kSamples;
            const double error = std::sqrt(std::max(0.0, sum2[k] / kSamples - mean * mean) / kSamples);
            EXPECT_NEAR(mean, 1.0, 4.0 * error + 1e-5) << what << " channel " << k;
        }
    }
}
