// The hair fibre terms: the Bessel helpers and fits at known values, and the
// normalizations the BSDF relies on (the longitudinal term over theta, the
// trimmed logistic and the azimuthal term over phi, the attenuations of a
// clear fibre).

#include "Integrator/Internal/BSDF/HairFibre.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace orvane;
using compute::float2;
using compute::float3;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Midpoint rule of f over [a, b].
template <typename F>
double Integrate(F f, double a, double b, int n = 20000) {
    const double h = (b - a) / n;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += f(a + (i + 0.5) * h);
    return sum * h;
}

} // namespace

TEST(HairFibre, BesselHelpersAndFitsAtKnownValues) {
    struct Case {
        const char *what;
        float value, expected, tolerance;
    } cases[] = {
        {"I0(0)", I0(0.0f), 1.0f, 0.0f},
        {"I0(1)", I0(1.0f), 1.2660659f, 1e-6f},
        {"I0(12), nine terms", I0(12.0f), 17791.4f, 0.5f},
        {"LogI0(1)", LogI0(1.0f), std::log(1.2660659f), 1e-6f},
        {"LogI0(12), series", LogI0(12.0f), 9.7865f, 1e-3f},
        {"LogI0 above 12, asymptotic", LogI0(12.0001f), 9.8438f, 1e-3f},
        {"LogI0(50), asymptotic", LogI0(50.0f), 50.0f - 0.5f * std::log(2.0f * 3.14159265f * 50.0f) + 0.5f / 400.0f,
         1e-4f},
        {"ScaleAlbedoByRoughness(0)", ScaleAlbedoByRoughness(0.0f), 5.969f, 1e-5f},
        {"ScaleAlbedoByRoughness(1)", ScaleAlbedoByRoughness(1.0f), 3.375f, 1e-5f},
        {"v2h(0)", v2h(0.0f), -0.9f, 0.0f},
        {"v2h(0.5)", v2h(0.5f), 0.0f, 0.0f},
        {"v2h(1)", v2h(1.0f), 0.9f, 0.0f},
        {"v2h(0.7)", v2h(0.7f), 0.4f, 1e-6f},
        {"DemuxFloat(0.75).y", DemuxFloat(0.75f).y, 0.5f, 0.0f},
        {"LogisticCDF(0)", LogisticCDF(0.0f, 0.3f), 0.5f, 0.0f},
        {"LogisticCDF beyond the cut-off", LogisticCDF(-88.1f * 0.5f, 0.5f), 0.0f, 0.0f},
        {"Phi(0)", Phi(0, 0.3f, 0.2f), -0.6f, 1e-6f},
        {"Phi(1)", Phi(1, 0.3f, 0.2f), 0.4f - 0.6f + 3.14159274f, 1e-6f},
    };
    for (const Case &c : cases) EXPECT_NEAR(c.value, c.expected, c.tolerance) << c.what;

    struct Sigma {
        float ce, cp;
        float3 expected;
    } sigmas[] = {{1, 0, {0.506f, 0.841f, 1.653f}}, {0, 1, {0.343f, 0.733f, 1.924f}}, {0, 0, {0, 0, 0}},
                  {2, 0.5f, {2 * 0.506f + 0.5f * 0.343f, 2 * 0.841f + 0.5f * 0.733f, 2 * 1.653f + 0.5f * 1.924f}}};
    for (const Sigma &s : sigmas) {
        const float3 v = SigmaAFromConcentration(s.ce, s.cp);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], s.expected[k], 1e-6f) << s.ce << " " << s.cp;
    }
    // A reflectance of 1 absorbs nothing; darker colours absorb more.
    const float3 sa = SigmaAFromReflectance(float3{1.0f, 0.5f, 0.1f}, 0.3f);
    EXPECT_EQ(sa.x, 0.0f);
    EXPECT_GT(sa.z, sa.y);
    EXPECT_NEAR(sa.y, std::pow(std::log(0.5f) / ScaleAlbedoByRoughness(0.3f), 2.0f), 1e-6f);
}

// The longitudinal term integrates to 1 against cos(theta_i) over
// [-pi/2, pi/2], in both forms (v <= 0.1 logarithmic, above direct), for
// views from along the fibre's normal to near grazing.
TEST(HairFibre, LongitudinalTermIsNormalized) {
    for (float v : {0.002f, 0.02f, 0.1f, 0.1001f, 0.3f, 1.0f, 4.0f})
        for (float thetaO : {0.0f, 0.5f, -1.0f, 1.4f}) {
            const double mass = Integrate(
                [&](double thetaI) {
                    const float ci = static_cast<float>(std::cos(thetaI)), si = static_cast<float>(std::sin(thetaI));
                    return Mp(ci, std::cos(thetaO), si, std::sin(thetaO), v) * std::cos(thetaI);
                },
                -kPi / 2, kPi / 2);
            // The nine-term Bessel series falls short of I0 near 12, which
            // narrow lobes viewed off the fibre normal reach.
            EXPECT_NEAR(mass, 1.0, 0.03) << "v " << v << ", theta_o " << thetaO;
        }
}

// The trimmed logistic and the azimuthal term integrate to 1 over a full
// turn whatever the scale and lobe; the trim bounds are not read; the sampler
// inverts the trimmed CDF.
TEST(HairFibre, AzimuthalTermsAreNormalizedAndInverted) {
    for (float s : {0.05f, 0.3f, 1.0f, 3.0f}) {
        const double mass =
            Integrate([&](double x) { return TrimmedLogistic(static_cast<float>(x), s, -3.14159274f, 3.14159274f); },
                      -kPi, kPi);
        EXPECT_NEAR(mass, 1.0, 1e-4) << "s " << s;
        EXPECT_EQ(TrimmedLogistic(0.7f, s, -3.14159274f, 3.14159274f), TrimmedLogistic(0.7f, s, 0.0f, 1.0f));
        EXPECT_EQ(Logistic(0.4f, s), Logistic(-0.4f, s));
        for (int p = 0; p < 3; ++p) {
            const double np = Integrate(
                [&](double phi) { return Np(static_cast<float>(phi), p, s, 0.4f, 0.25f); }, -kPi, kPi);
            EXPECT_NEAR(np, 1.0, 1e-4) << "s " << s << ", lobe " << p;
        }
        for (float u : {0.0f, 0.1f, 0.5f, 0.9f}) {
            const float x = SampleTrimmedLogistic(u, s, -3.14159274f, 3.14159274f);
            const double cdf = Integrate(
                [&](double t) { return TrimmedLogistic(static_cast<float>(t), s, -3.14159274f, 3.14159274f); }, -kPi,
                x);
            EXPECT_NEAR(cdf, u, 2e-4) << "s " << s << ", u " << u;
        }
        EXPECT_NEAR(SampleTrimmedLogistic(0.0f, s, -3.14159274f, 3.14159274f), -3.14159274f, 1e-5f);
    }
    // The azimuth wraps: 3 pi / 2 off the exit angle is -pi / 2 off it.
    EXPECT_NEAR(Np(Phi(1, 0.2f, 0.1f) + 1.5f * 3.14159274f, 1, 0.4f, 0.2f, 0.1f),
                TrimmedLogistic(-0.5f * 3.14159274f, 0.4f, 0, 0), 1e-6f);
    EXPECT_NEAR(Np(Phi(2, 0.2f, 0.1f) - 1.5f * 3.14159274f, 2, 0.4f, 0.2f, 0.1f),
                TrimmedLogistic(0.5f * 3.14159274f, 0.4f, 0, 0), 1e-6f);
}

// A clear fibre (transmittance 1) loses nothing between its four lobes, an
// opaque one keeps only the first reflection; the lobe probabilities add up
// to 1 either way.
TEST(HairFibre, AttenuationsOfClearAndOpaqueFibres) {
    for (float h : {0.0f, 0.5f, -0.9f})
        for (float cosThetaO : {1.0f, 0.6f, 0.1f}) {
            HairAttenuation ap;
            HairLobePdf pdf;
            Ap(cosThetaO, 1.55f, h, float3{1.0f}, ap);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(ap[0][k] + ap[1][k] + ap[2][k] + ap[3][k], 1.0f, 1e-5f) << h << " " << cosThetaO;
            ComputeApPdf(ap, pdf);
            EXPECT_NEAR(pdf[0] + pdf[1] + pdf[2] + pdf[3], 1.0f, 1e-6f);
            Ap(cosThetaO, 1.55f, h, float3{0.0f}, ap);
            EXPECT_NEAR(ap[0].x, FrDielectric(cosThetaO * std::sqrt(1.0f - h * h), 1.55f), 1e-7f);
            for (int p = 1; p < 4; ++p) EXPECT_EQ(ap[p].y, 0.0f) << p;
            ComputeApPdf(ap, pdf);
            EXPECT_NEAR(pdf[0], 1.0f, 1e-6f);
        }
}
