// The microsurface of the multiple-scattering dielectric: the distribution of
// visible normals is a density and its sampler follows it, and the walk's
// height steps keep their sentinel and near-vertical branches.

#include "Integrator/Internal/BSDF/BSDFTestSupport.h"

#include "Integrator/Internal/BSDF/Microsurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace orvane::compute;
using namespace orvane::bsdf::testing;

namespace {

struct Surface {
    float theta; // of wi, degrees
    float phi;
    float alphaX, alphaY;
};

const Surface kSurfaces[] = {
    {0.0f, 0.0f, 0.3f, 0.3f}, {45.0f, 10.0f, 0.3f, 0.3f},  {80.0f, 200.0f, 0.6f, 0.6f},
    {60.0f, 70.0f, 0.2f, 0.7f}, {30.0f, 300.0f, 1.0f, 1.0f}, {89.0f, 0.0f, 0.5f, 0.5f},
};

std::string Describe(const Surface &s) {
    return "wi at " + std::to_string(s.theta) + "/" + std::to_string(s.phi) + ", alpha " + std::to_string(s.alphaX) +
           " x " + std::to_string(s.alphaY);
}

} // namespace

TEST(Microsurface, VisibleNormalsAreADensityTheSamplerFollows) {
    uint32_t seed = 11;
    for (const Surface &s : kSurfaces) {
        const float3 wi = LocalDirection(s.theta, s.phi);
        const double mass = IntegrateSphere(
            [&](const float3 &wm) { return static_cast<double>(GGX_D_wi(wi, wm, s.alphaX, s.alphaY)); }, 1024, 1024,
            true);
        EXPECT_NEAR(mass, 1.0, 4e-3) << Describe(s);

        auto sample = [&](const float2 &u, float3 &wm) {
            wm = GGXSampleD_wi(wi, s.alphaX, s.alphaY, u.x, u.y);
            return true;
        };
        auto pdf = [&](const float3 &wm) { return static_cast<double>(GGX_D_wi(wi, wm, s.alphaX, s.alphaY)); };
        // The sampler's slope fit (Heitz and d'Eon) is not exact: it never
        // draws slopes beyond about 7.3 in its second dimension (some 0.1
        // per cent of the mass, grazing normals of stretched widths), which
        // a few hundred thousand samples resolve. This many test the shape.
        const ChiSquareResult r = ChiSquareTest(sample, pdf, 60000, seed++, 16, 32, 4.75, 16);
        EXPECT_TRUE(r.passed) << Describe(s) << ": " << r.describe();
    }
}

// Branches at the ends: Sign of zeros and NaN, the height distribution and
// its inverse, Lambda and masking straight up and down (0.9999 itself takes
// the general branch), the slope sampler past its projected-area floor, and
// the height steps: escape is exactly the sentinel, a horizontal ray hits at
// its own height, a ray straight down hits below where it starts.
TEST(Microsurface, SentinelAndNearVerticalBranches) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Sign(0.0f), 0.0f);
    EXPECT_EQ(Sign(-0.0f), 0.0f);
    EXPECT_EQ(Sign(nan), 0.0f);
    EXPECT_EQ(Sign(-2.0f), -1.0f);
    EXPECT_EQ(Sign(1e-30f), 1.0f);

    struct Height {
        float h, c1;
    } heights[] = {{-1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.5f}, {-3.0f, 0.0f}, {7.0f, 1.0f}};
    for (const Height &h : heights) EXPECT_EQ(UniformHeightC1(h.h), h.c1) << h.h;
    for (float u : {0.0f, 0.25f, 0.5f, 1.0f}) EXPECT_FLOAT_EQ(UniformHeightC1(UniformHeightInvC1(u)), u) << u;

    const float a = 0.4f;
    EXPECT_EQ(GGXLambda(float3{0, 0.0099995f, 0.99995f}, a, a), 0.0f);
    EXPECT_EQ(GGXLambda(float3{0, 0.0099995f, -0.99995f}, a, a), -1.0f);
    EXPECT_GT(GGXLambda(float3{std::sqrt(1.0f - 0.9999f * 0.9999f), 0, 0.9999f}, a, a), 0.0f) << "0.9999 is general";
    EXPECT_EQ(GGXProjectedArea(float3{0, 0, 1}, a, a), 1.0f);
    EXPECT_EQ(GGXProjectedArea(float3{0, 0, -1}, a, a), 0.0f);
    const float3 w45 = LocalDirection(45.0f, 0.0f);
    EXPECT_NEAR(GGXProjectedArea(w45, 1.0f, 1.0f), 0.5f * (w45.z + 1.0f), 1e-6f);
    EXPECT_NEAR(GGXAlpha_i(w45, a, a), a, 1e-6f);
    EXPECT_TRUE(std::isfinite(GGXAlpha_i(float3{0, 0, 1}, a, a)));
    EXPECT_EQ(MicrosurfaceG1(float3{1, 0, 0}, 0.3f, a, a), 0.0f);
    EXPECT_EQ(MicrosurfaceG1(float3{0, 0, 1}, -0.7f, a, a), 1.0f);
    EXPECT_EQ(GGX_D(float3{1, 0, 0}, a, a), 0.0f);
    EXPECT_EQ(GGX_D_wi(w45, float3{0, 0, -1}, a, a), 0.0f);
    EXPECT_EQ(GGX_D_wi(w45, normalize(float3{-1, 0, 0.05f}), a, a), 0.0f) << "facing away from wi";
    const float2 flat = GGXSampleP22_11(std::acos(-0.99995f), 0.3f, 0.6f);
    EXPECT_EQ(flat.x, 0.0f);
    EXPECT_EQ(flat.y, 0.0f);

    UniformSource u{7};
    for (int i = 0; i < 1000; ++i) {
        const float U = u.next(), hr = 2.0f * u.next() - 1.0f;
        EXPECT_EQ(MicrosurfaceSampleHeight(float3{0, 0.00999f, 0.99995f}, hr, U, a, a), kMicrosurfaceEscape);
        EXPECT_EQ(MicrosurfaceSampleHeight(float3{1, 0, 0.00005f}, hr, U, a, a), hr);
        EXPECT_LE(MicrosurfaceSampleHeight(float3{0, 0, -1}, hr, U, a, a), hr);
        const float h = MicrosurfaceSampleHeight(normalize(float3{1, 0, 1}), hr, U, a, a);
        EXPECT_TRUE(h == kMicrosurfaceEscape || (h >= hr && h <= 1.0f)) << h;
    }
}
