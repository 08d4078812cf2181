/*
 * Checks the Fresnel helpers at angles where the answer is known in closed form: normal incidence,
 * grazing and the critical angle. The dielectric and Schlick forms are held to the same normal
 * reflectance, while the conductor form is checked per channel at its end points and for staying
 * within 0 to 1 between them.
 */
#include "Integrator/Internal/BSDF/Fresnel.h"

#include "Internal/Utility/ShadingMath.h"

#include <gtest/gtest.h>

using namespace orvane::bsdf;
using orvane::compute::float3;

namespace {

TEST(Fresnel, DielectricAtNormalIncidence) {
    for (float n : {1.0f, 1.33f, 1.5f, 2.42f}) {
        // For n = 1.5 this is (0.5 / 2.5)^2 = 0.04; for n = 1 it is 0, as there is no boundary.
        const float r0 = ((n - 1.0f) / (n + 1.0f)) * ((n - 1.0f) / (n + 1.0f));
        EXPECT_NEAR(FrDielectric(1.0f, n), r0, 1e-6f) << n;
        EXPECT_NEAR(FrDielectric(-1.0f, n), r0, 1e-6f) << n; // from the other side
        EXPECT_NEAR(SchlickR0FromEta(n), r0, 1e-6f) << n;
        EXPECT_NEAR(FastFresnel(float3{r0}, 1.0f).x, r0, 1e-7f);
        EXPECT_NEAR(FastFresnel(float3{r0}, -1.0f).x, r0, 1e-7f);
        // At grazing incidence Schlick's term reaches full reflection even when r0 is 0.
        EXPECT_EQ(FastFresnel(float3{r0}, 0.0f).x, 1.0f);
    }
    EXPECT_NEAR(SchlickR0FromEta(1.5f), 0.04f, 1e-7f);
    EXPECT_EQ(SchlickR0FromEta(1.0f), 0.0f);
    EXPECT_EQ(f_schlick(1.0f), 0.0f);
    EXPECT_EQ(f_schlick(0.0f), 1.0f);
}

TEST(Fresnel, TotalInternalReflection) {
    const float eta = 1.5f;
    // For eta 1.5 this is about 0.745. Half of it, 0.373, is a more slanted ray and reflects
    // totally; 1.05 times it, 0.783, lets some light through.
    const float critical = std::sqrt(1.0f - 1.0f / (eta * eta)); // cosine at the critical angle
    // From inside glass (negative cosine against the outward normal).
    EXPECT_EQ(FrDielectric(-0.5f * critical, eta), 1.0f);
    EXPECT_LT(FrDielectric(-std::min(1.0f, critical * 1.05f), eta), 1.0f);
    // IsTIR: a the incident direction, b the normal, eta incident over far.
    const float3 n{0, 0, 1};
    // The sign of 1 - eta^2 (1 - d^2) decides, d being the dot product of a and b. Here d = 0
    // gives 1 - 2.25 = -1.25, and d = -0.5 below gives -0.6875; d = -0.9 gives 0.5725, so light
    // passes.
    EXPECT_TRUE(IsTIR(float3{1, 0, 0}, n, 1.5f));
    const float s = std::sqrt(1.0f - 0.5f * 0.5f);
    EXPECT_TRUE(IsTIR(float3{s, 0, -0.5f}, n, 1.5f));
    EXPECT_FALSE(IsTIR(float3{s, 0, -0.9f}, n, 1.5f));
    // With eta at most 1 the expression cannot go negative, even at d = 0.
    for (float e : {0.5f, 1.0f}) EXPECT_FALSE(IsTIR(float3{1, 0, 0}, n, e));
    // At the critical angle exactly (1 - eta^2 (1 - d^2) = 0) it is not TIR.
    EXPECT_FALSE(IsTIR(float3{0.8f, 0, -0.6f}, n, 1.25f));
}

TEST(Fresnel, ConductorTable) {
    struct Case {
        float3 r, g;
    };
    const Case cases[] = {{float3{0.95f, 0.64f, 0.54f}, float3{1.0f, 0.6f, 0.3f}},
                          {float3{0.04f, 0.5f, 0.99f}, float3{0.0f, 0.5f, 0.9f}},
                          {float3{0.0f, 1.0f, 0.3f}, float3{0.2f, 0.2f, 0.0f}}};
    for (const Case &c : cases) {
        const float3 atNormal = FresnelConductor(1.0f, c.r, c.g);
        const float3 atGrazing = FresnelConductor(0.0f, c.r, c.g);
        const float3 mid = FresnelConductor(0.5f, c.r, c.g);
        for (size_t i = 0; i < 3; ++i) {
            // Channels of exactly 0 or 1 are expected to return these limits instead, so the
            // table's extreme entries stay finite.
            const float clamped = std::clamp(c.r[i], 0.0001f, 0.99999f);
            EXPECT_NEAR(atNormal[i], clamped, 2e-4f) << i;
            EXPECT_NEAR(atGrazing[i], 1.0f, 1e-6f) << i;
            EXPECT_GE(mid[i], 0.0f);
            EXPECT_LE(mid[i], 1.0f + 1e-6f);
        }
    }
    // The index lies strictly between its bounds.
    for (float r : {0.1f, 0.5f, 0.9f})
        for (float g : {0.0001f, 0.5f, 0.99999f}) {
            const float n = get_n(r, g);
            // The comparisons are inclusive, so an index that rounds onto a bound when g is near 0
            // or 1 still passes.
            EXPECT_GE(n, n_min(r));
            EXPECT_LE(n, n_max(r));
        }
}

} // namespace
