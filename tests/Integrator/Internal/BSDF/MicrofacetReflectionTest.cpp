#include "Integrator/Internal/BSDF/MicrofacetReflection.h"

#include "Integrator/Internal/BSDF/BSDFTestSupport.h"
#include "Support/PathBudget.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

using namespace orvane::bsdf;
using namespace orvane::bsdf::testing;
using orvane::compute::float2;
using orvane::compute::float3;

namespace {

// A lobe configuration: roughness, anisotropy, rotation, view polar angle.
struct Case {
    float r, a, t, thetaO;
};
const Case kCases[] = {{0.3f, 0.0f, 0.0f, 10.0f}, {0.3f, 0.5f, 0.3f, 45.0f}, {0.5f, 0.0f, 0.0f, 70.0f},
                       {0.5f, 0.6f, 0.0f, 30.0f}, {0.8f, 0.3f, 0.7f, 60.0f}, {0.95f, 0.0f, 0.0f, 80.0f}};

struct Material {
    float3 conductor, dielectric, reflectivity, specular, edge;
    float eta;
};
const Material kMetal{float3{1.0f}, float3{0.0f}, float3{1.0f}, float3{1.0f}, float3{1.0f}, 1.5f};
const Material kGold{float3{1.0f}, float3{0.0f}, float3{0.94f, 0.78f, 0.37f}, float3{1.0f}, float3{0.99f, 0.9f, 0.6f},
                     1.5f};
const Material kPlastic{float3{0.0f}, float3{1.0f}, float3{0.0f}, float3{1.0f}, float3{0.0f}, 1.5f};

void Evaluate(const float3 &wi, const float3 &wo, const Case &c, const Material &m, float3 &value, float &pdf) {
    EvaluateMicrofacet(wi, wo, c.r, m.conductor, m.dielectric, m.eta, m.reflectivity, m.specular, m.edge, c.a, c.t,
                       value, pdf);
}
float3 Sample(const float2 &u, const float3 &wo, const Case &c, const Material &m, float3 &value, float &pdf) {
    return SampleMicrofacet(u, wo, c.r, m.conductor, m.dielectric, m.eta, m.reflectivity, m.specular, m.edge, c.a, c.t,
                            value, pdf);
}

// Chi-square of the directions Sample draws for the case's view (azimuth 25)
// against the density Evaluate reports; `sub` x `sub` points integrate the
// density in each bin.
ChiSquareResult SampledDirectionsChiSquare(const Case &c, const Material &m, int sub = 8) {
    const float3 wo = LocalDirection(c.thetaO, 25.0f);
    return ChiSquareTest(
        [&](const float2 &u, float3 &wi) {
            float3 v;
            float p;
            wi = Sample(u, wo, c, m, v, p);
            return wi.z > 0.0f;
        },
        [&](const float3 &wi) {
            float3 v;
            float p;
            Evaluate(wi, wo, c, m, v, p);
            return static_cast<double>(p);
        },
        100000, 5u, 20, 40, 4.75, sub);
}

// Sampled directions follow the density that EvaluateMicrofacet reports for
// (sampled direction, view direction); directions below the surface are the
// lost mass.
TEST(MicrofacetReflection, ChiSquareOfSampledDirections) {
    for (const Case &c : kCases) {
        const ChiSquareResult r = SampledDirectionsChiSquare(c, kPlastic);
        EXPECT_TRUE(r.passed) << c.r << " " << c.a << " " << c.t << " " << c.thetaO << ": " << r.describe();
    }
}

// The same at grazing views, where the lobe leaves close to the horizon in a
// peak narrow in azimuth: the expected counts integrate the density on a
// 64 x 64 grid in each bin (the default 8 x 8 misses a few per cent of it).
TEST(MicrofacetReflection, ChiSquareOfSampledDirectionsAtGrazingViews) {
    const Case grazing[] = {{0.2f, 0.0f, 0.0f, 80.0f},
                            {0.3f, 0.0f, 0.0f, 85.0f},
                            {0.3f, 0.0f, 0.0f, 89.0f},
                            {0.6f, 0.4f, 0.2f, 85.0f},
                            {1.0f, 0.0f, 0.0f, 89.0f}};
    for (const Case &c : grazing) {
        const ChiSquareResult r = SampledDirectionsChiSquare(c, kMetal, 64);
        EXPECT_TRUE(r.passed) << c.r << " " << c.a << " " << c.t << " " << c.thetaO << ": " << r.describe();
    }
}

TEST(MicrofacetReflection, ValueIsSymmetricAndRotationFreeWhenIsotropic) {
    for (const Case &c : kCases) {
        const float3 wo = LocalDirection(c.thetaO, 25.0f), wi = LocalDirection(40.0f, 190.0f);
        float3 v1, v2;
        float p1, p2;
        Evaluate(wi, wo, c, kGold, v1, p1);
        Evaluate(wo, wi, c, kGold, v2, p2);
        for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(v1[k], v2[k], 1e-5f * std::max(1.0f, v1[k]));
        EXPECT_GT(p1, 0.0f);
        if (c.a == 0.0f) {
            Case turned = c;
            turned.t = 0.37f;
            float3 v3;
            float p3;
            Evaluate(wi, wo, turned, kGold, v3, p3);
            EXPECT_NEAR(v3.x, v1.x, 1e-5f * std::max(1.0f, v1.x));
            EXPECT_NEAR(p3, p1, 1e-5f * std::max(1.0f, p1));
        }
    }
}

// White furnace: directional albedo of the white conductor (F = 1) and of
// the dielectric by Monte Carlo over the hemisphere (2^17 uniform draws,
// fixed seed): at most 1 + 4 standard errors + 1e-2 (the fitted
// multiple-scattering term is not exact).
TEST(MicrofacetReflection, WhiteFurnaceAtMostOne) {
    for (const Material *m : {&kMetal, &kPlastic})
        for (const Case &c : kCases) {
            const float3 wo = LocalDirection(c.thetaO, 25.0f);
            const MeanEstimate e = EstimateMean(
                [&](const float2 &u) {
                    const float3 wi = UniformSampleHemisphere(u);
                    float3 v;
                    float p;
                    Evaluate(wi, wo, c, *m, v, p);
                    return v.x * wi.z * 6.283185307;
                },
                1 << 17, 3u);
            EXPECT_LE(e.mean, 1.0 + 4.0 * e.standardError + 1e-2) << c.r << " " << c.thetaO;
            EXPECT_GT(e.mean, 0.0);
        }
}

// The white metal (F = 1 up to the reflectivity clamp) over roughness and
// view angle, grazing included. Two methods agree: the mean sampled weight
// f cos / pdf (2^16 draws, fixed seed) equals the albedo integral of f cos
// over the hemisphere (midpoint rule), so every weight matches its density.
// The albedo stays within a table of bounds around 1: the multiple-
// scattering term restores 1 - E from the lobe's own tabulated albedo and
// divides by that table's exact average, so an isotropic white metal
// returns what it receives to within the table's interpolation (0.3 per
// cent); an anisotropic one, whose albedo the isotropic table only
// approximates, within 1 per cent. (Fitted albedos returned up to 0.9 per
// cent more than received at roughness 0.3 up to 85 degrees and 2.1 per cent
// at 89 degrees, which a closed white metal box compounded over 20 bounces
// to about 2 per cent of light created.)
struct AlbedoCase {
    float r, a, thetaO;
    float lower, upper;
};
const AlbedoCase kAlbedoCases[] = {
    {0.2f, 0.0f, 0.0f, 0.997f, 1.003f},  {0.2f, 0.0f, 60.0f, 0.997f, 1.003f}, {0.2f, 0.0f, 80.0f, 0.997f, 1.003f},
    {0.3f, 0.0f, 0.0f, 0.997f, 1.003f},  {0.3f, 0.0f, 50.0f, 0.997f, 1.003f}, {0.3f, 0.0f, 70.0f, 0.997f, 1.003f},
    {0.3f, 0.0f, 85.0f, 0.997f, 1.003f}, {0.3f, 0.0f, 89.0f, 0.997f, 1.003f}, {0.3f, 0.5f, 60.0f, 0.99f, 1.01f},
    {0.5f, 0.0f, 30.0f, 0.997f, 1.003f}, {0.5f, 0.0f, 70.0f, 0.997f, 1.003f}, {0.5f, 0.0f, 89.0f, 0.997f, 1.003f},
    {0.7f, 0.0f, 0.0f, 0.997f, 1.003f},  {0.7f, 0.0f, 60.0f, 0.997f, 1.003f}, {0.7f, 0.0f, 89.0f, 0.997f, 1.003f},
    {1.0f, 0.0f, 0.0f, 0.997f, 1.003f},  {1.0f, 0.0f, 60.0f, 0.997f, 1.003f}, {1.0f, 0.0f, 80.0f, 0.997f, 1.003f},
    {0.8f, 0.3f, 45.0f, 0.99f, 1.01f},
};

// Midpoint rule over the upper hemisphere in two bands of theta: within 10
// degrees of the horizon, where a grazing view reflects into a peak that is
// narrow in azimuth, the azimuth is divided four times as finely.
double IntegrateHemisphereToTheHorizon(const std::function<double(const float3 &)> &f) {
    const double pi = 3.14159265358979323846;
    const double split = pi * 80.0 / 180.0;
    double sum = 0.0;
    for (const auto &[from, to, nTheta, nPhi] :
         {std::tuple{0.0, split, 512, 1024}, std::tuple{split, pi / 2, 256, 4096}}) {
        const double dt = (to - from) / nTheta, dp = 2.0 * pi / nPhi;
        for (int i = 0; i < nTheta; ++i) {
            const double theta = from + (i + 0.5) * dt;
            double ring = 0.0;
            for (int j = 0; j < nPhi; ++j) ring += f(SphericalDirection(theta, (j + 0.5) * dp));
            sum += ring * std::sin(theta) * dt * dp;
        }
    }
    return sum;
}

TEST(MicrofacetReflection, WhiteMetalSampledWeightAveragesToItsAlbedo) {
    uint32_t seed = 11;
    for (const AlbedoCase &k : kAlbedoCases) {
        const Case c{k.r, k.a, 0.2f, k.thetaO};
        const float3 wo = LocalDirection(k.thetaO, 25.0f);
        const double albedo = IntegrateHemisphereToTheHorizon([&](const float3 &wi) {
            float3 v;
            float p;
            Evaluate(wi, wo, c, kMetal, v, p);
            return static_cast<double>(v.x) * wi.z;
        });
        const MeanEstimate sampled = EstimateMean(
            [&](const float2 &u) {
                float3 v;
                float p;
                const float3 wi = Sample(u, wo, c, kMetal, v, p);
                Evaluate(wi, wo, c, kMetal, v, p);
                return p > 0.0f ? static_cast<double>(v.x) * wi.z / p : 0.0;
            },
            orvane::test::DividedSamples(1 << 16), seed++); // the bound is the estimate's own noise
        const std::string what = "roughness " + std::to_string(k.r) + ", anisotropy " + std::to_string(k.a) +
                                 ", at " + std::to_string(k.thetaO) + " degrees";
        EXPECT_NEAR(sampled.mean, albedo, 4.0 * sampled.standardError + 1e-3) << what;
        EXPECT_LE(albedo, k.upper) << what;
        EXPECT_GE(albedo, k.lower) << what;
    }
}

TEST(MicrofacetReflection, SmoothAndGateEdgeCases) {
    float3 v;
    float p;
    // Mirror of a dielectric at normal incidence.
    float3 wi = SampleMicrofacet(float2{0.3f, 0.6f}, float3{0, 0, 1}, 0.0f, float3{0.0f}, float3{1.0f}, 1.5f,
                                 float3{0.5f}, float3{1.0f}, float3{0.5f}, 0.0f, 0.0f, v, p);
    EXPECT_EQ(wi.z, 1.0f);
    EXPECT_EQ(p, 1.0f);
    EXPECT_NEAR(v.x, 0.04f, 1e-6f);
    // Mirror of a conductor: the reflectivity itself over |cos|.
    const float3 wo = LocalDirection(60.0f, 10.0f);
    wi = SampleMicrofacet(float2{0.3f, 0.6f}, wo, 0.0005f, float3{1.0f}, float3{0.0f}, 1.5f, float3{0.9f, 0.5f, 0.2f},
                          float3{1.0f}, float3{0.5f}, 0.0f, 0.0f, v, p);
    EXPECT_NEAR(wi.x, -wo.x, 1e-7f);
    EXPECT_NEAR(wi.y, -wo.y, 1e-7f);
    EXPECT_EQ(wi.z, wo.z);
    EXPECT_NEAR(v.y, 0.5f / wo.z, 1e-6f);
    // A view in the tangent plane divides by 1.
    SampleMicrofacet(float2{0.3f, 0.6f}, float3{1, 0, 0}, 0.0f, float3{1.0f}, float3{0.0f}, 1.5f, float3{0.7f},
                     float3{1.0f}, float3{0.5f}, 0.0f, 0.0f, v, p);
    EXPECT_EQ(v.x, 0.7f);
    // The threshold roughness itself is smooth for the sampler and the
    // evaluation alike: a mirror that evaluation leaves at zero; just above
    // it both treat the lobe as rough.
    wi = SampleMicrofacet(float2{0.3f, 0.6f}, wo, kSmoothRoughness, float3{1.0f}, float3{0.0f}, 1.5f, float3{0.7f},
                          float3{1.0f}, float3{0.5f}, 0.0f, 0.0f, v, p);
    EXPECT_EQ(p, 1.0f);
    EXPECT_NEAR(v.x, 0.7f / wo.z, 1e-6f);
    const Case gate{kSmoothRoughness, 0.0f, 0.0f, 0.0f};
    Evaluate(wi, wo, gate, kMetal, v, p);
    EXPECT_EQ(p, 0.0f);
    EXPECT_EQ(v.x, 0.0f);
    const float above = std::nextafter(kSmoothRoughness, 1.0f);
    wi = SampleMicrofacet(float2{0.3f, 0.6f}, wo, above, float3{1.0f}, float3{0.0f}, 1.5f, float3{0.7f},
                          float3{1.0f}, float3{0.5f}, 0.0f, 0.0f, v, p);
    EXPECT_EQ(p, 0.0f); // rough: the caller evaluates the direction
    Evaluate(wi, wo, Case{above, 0.0f, 0.0f, 0.0f}, kMetal, v, p);
    EXPECT_GT(p, 0.0f);
    EXPECT_GT(v.x, 0.0f);
    // Directions below the surface.
    const Case rough{0.5f, 0.0f, 0.0f, 0.0f};
    Evaluate(float3{0, 0.6f, -0.8f}, wo, rough, kMetal, v, p);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(p, 0.0f);
    Evaluate(wo, float3{0, 0.6f, -0.8f}, rough, kMetal, v, p);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(p, 0.0f);
}

} // namespace
