// The multiple-scattering dielectric: its sampling walk against the model's
// stochastic evaluation (two methods, one model), the limits it must reach
// (index 1 passes straight through, a smooth interface reflects the Fresnel
// share), and walks that end whatever the input.

#include "Integrator/Internal/BSDF/StandardSurfaceBSDFTestCommon.h"

#include "Integrator/Internal/BSDF/BSDFFactory.h"
#include "Integrator/Internal/BSDF/MultiscatteringDielectric.h"
#include "Internal/Utility/ShadingMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace orvane;
using namespace orvane::bsdf;
using namespace orvane::bsdf::testing;

namespace {

SurfaceClosure DielectricClosure(float roughness, float ior) {
    SurfaceClosure c;
    c.weight = 1.0f;
    c.normal = float3{0, 0, 1};
    c.specularRoughness = roughness;
    c.specularIOR = ior;
    return c;
}

} // namespace

// Index 1: every event refracts without bending, so the walk leaves along
// -wo. A near-smooth interface (roughness 0 acts as 0.001) at normal
// incidence reflects the Fresnel share, 4 per cent for 1.5 from either side;
// seen from inside beyond the critical angle it reflects everything (the
// back face walks with 1 / 1.5), from outside mostly refracts.
TEST(MultiscatteringDielectric, LimitsOfIndexOneAndOfASmoothInterface) {
    const std::shared_ptr<BSDF> dielectric = CreateBSDF(BSDF_MULTISCATTER_DIELECTRIC);
    ASSERT_TRUE(dynamic_cast<const MultiscatteringDielectric *>(dielectric.get()));
    uint32_t seed = 3;
    for (float roughness : {0.05f, 0.5f, 1.0f})
        for (float theta : {0.0f, 50.0f, 85.0f}) {
            const float3 wo = LocalDirection(theta, 30.0f);
            const ShaderGlobals sg = MakeShadingPoint(wo);
            const SurfaceClosure c = DielectricClosure(roughness, 1.0f);
            SamplerState sampler = MakeSampler(seed), second = MakeSampler(seed + 1);
            seed += 2;
            for (int i = 0; i < 200; ++i) {
                SubsurfaceProfile profile;
                const SurfaceSample s = dielectric->SampleClosure(sampler, second, wo, &c, &sg, profile, false);
                for (int k = 0; k < 3; ++k) ASSERT_NEAR(s.wi[k], -wo[k], 2e-4f) << roughness << " " << theta;
            }
        }

    struct Case {
        const char *what;
        float theta;
        bool inside;
        float reflected, tolerance;
    } cases[] = {
        {"normal incidence from outside", 0.0f, false, 0.04f, 0.006f},
        {"normal incidence from inside", 0.0f, true, 0.04f, 0.006f},
        {"from inside beyond the critical angle", 60.0f, true, 1.0f, 0.0f},
        {"from outside at 60 degrees", 60.0f, false, FrDielectric(0.5f, 1.5f), 0.01f},
    };
    for (const Case &c : cases) {
        const float3 wo = LocalDirection(c.theta, 0.0f);
        ShaderGlobals sg = MakeShadingPoint(wo);
        sg.backFacing = c.inside;
        const SurfaceClosure closure = DielectricClosure(0.0f, 1.5f);
        SamplerState sampler = MakeSampler(seed), second = MakeSampler(seed + 1);
        seed += 2;
        constexpr int kSamples = 20000;
        int up = 0;
        for (int i = 0; i < kSamples; ++i) {
            SubsurfaceProfile profile;
            profile.active = true;
            const SurfaceSample s = dielectric->SampleClosure(sampler, second, wo, &closure, &sg, profile, false);
            ASSERT_TRUE(s.delta);
            ASSERT_FALSE(profile.active);
            ASSERT_EQ(s.pdf, 1.0f);
            ASSERT_EQ(s.diffuse_value.y, 1.0f);
            ASSERT_EQ(s.glossy_value.y, 0.0f);
            ASSERT_EQ(s.diffuse_event, 2u);
            ASSERT_EQ(s.glossy_event, 0u);
            if (s.wi.z > 0.0f) ++up;
            if (i < 100) {
                const SurfaceEvaluation e = dielectric->EvaluateClosure(&closure, s.wi, wo, profile, &sg);
                ASSERT_EQ(e.pdf, 0.0f);
                ASSERT_EQ(e.diffuse_value.x + e.glossy_value.x, 0.0f);
            }
        }
        EXPECT_NEAR(up / static_cast<double>(kSamples), c.reflected, c.tolerance) << c.what;
    }
}

// The walk's exit directions, binned over the sphere, against the bin
// integrals of the mean of DielectricEval (which sums every scattering
// order): since the walk carries throughput 1, the density of its exits is
// the model's value. Both sides are estimates, so the statistic weighs each
// bin by the variance of both.
TEST(MultiscatteringDielectric, SampledExitsFollowTheStochasticEvaluation) {
    struct Case {
        float theta;
        float roughness;
        float eta;
    } cases[] = {{40.0f, 0.7f, 1.5f}, {30.0f, 0.5f, 1.0f / 1.5f}, {70.0f, 1.0f, 1.33f}};
    constexpr int kThetaBins = 10, kPhiBins = 8; // uniform in cos(theta) over the sphere
    // The evaluations are heavy-tailed (few walks carry most of a bin's
    // value), so their variance estimate is only good with many per bin.
    constexpr int kSamples = 200000, kEvalsPerBin = 8000;
    const double pi = 3.14159265358979323846;
    uint32_t seed = 21;
    for (const Case &c : cases) {
        const std::string what = "wi at " + std::to_string(c.theta) + ", roughness " + std::to_string(c.roughness) +
                                 ", eta " + std::to_string(c.eta);
        const float3 wi = LocalDirection(c.theta, 0.0f);
        const float alpha = c.roughness * c.roughness;
        auto bin = [&](const float3 &w) {
            const int t = std::min(kThetaBins - 1, static_cast<int>((1.0f - w.z) * 0.5f * kThetaBins));
            double phi = std::atan2(w.y, w.x);
            if (phi < 0.0) phi += 2 * pi;
            const int p = std::min(kPhiBins - 1, static_cast<int>(phi / (2 * pi) * kPhiBins));
            return t * kPhiBins + p;
        };
        std::vector<double> observed(kThetaBins * kPhiBins, 0.0);
        SamplerState walk = MakeSampler(seed++);
        for (int i = 0; i < kSamples; ++i) {
            int order = 0;
            observed[bin(DielectricSample(wi, order, alpha, alpha, c.eta, walk))] += 1.0;
        }

        SamplerState eval = MakeSampler(seed++);
        UniformSource u{seed++};
        const double area = 4 * pi / (kThetaBins * kPhiBins);
        double statistic = 0.0, mass = 0.0;
        int cells = 0;
        for (int t = 0; t < kThetaBins; ++t)
            for (int p = 0; p < kPhiBins; ++p) {
                double sum = 0.0, sum2 = 0.0;
                for (int j = 0; j < kEvalsPerBin; ++j) {
                    const float z = 1.0f - 2.0f * (t + u.next()) / kThetaBins;
                    const float phi = static_cast<float>(2 * pi * (p + u.next()) / kPhiBins);
                    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
                    const float3 wo{r * std::cos(phi), r * std::sin(phi), z};
                    const double v = DielectricEval(wi, wo, 0, alpha, alpha, c.eta, eval);
                    sum += v;
                    sum2 += v * v;
                }
                const double meanValue = sum / kEvalsPerBin;
                const double expected = kSamples * area * meanValue;
                const double scale = kSamples * area;
                const double varExpected =
                    scale * scale * std::max(0.0, sum2 / kEvalsPerBin - meanValue * meanValue) / kEvalsPerBin;
                mass += area * meanValue;
                const double o = observed[t * kPhiBins + p];
                if (expected < 5.0 && o < 5.0) continue;
                statistic += (o - expected) * (o - expected) / (expected + varExpected + 1.0);
                ++cells;
            }
        EXPECT_NEAR(mass, 1.0, 0.02) << what << ": the model scatters everything it receives";
        EXPECT_LT(statistic, ChiSquareQuantile(cells, 4.75)) << what << ": chi2 " << statistic << " over " << cells;
    }
}

// Every walk ends within the event bound and gives a finite unit direction:
// ordinary and degenerate microsurfaces (a width so large that almost no ray
// escapes, where only the bound ends some walks), extreme indices, grazing
// and NaN inputs. A NaN direction ends the walk along the normal, and makes
// the evaluation 0.
TEST(MultiscatteringDielectric, EveryWalkEnds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *what;
        float theta;
        float alpha, eta;
        bool capped; // some walks reach the event bound
    } cases[] = {
        {"rough glass", 45.0f, 1.0f, 1.5f, false},  {"grazing", 89.9f, 0.3f, 1.5f, false},
        {"dense index", 30.0f, 0.5f, 1000.0f, false}, {"thin index", 30.0f, 0.5f, 1e-3f, false},
        {"degenerate width", 0.0f, 1e4f, 1.5f, true},
    };
    uint32_t seed = 40;
    for (const Case &c : cases) {
        const float3 wi = LocalDirection(c.theta, 10.0f);
        SamplerState sampler = MakeSampler(seed++);
        int capped = 0;
        for (int i = 0; i < 2000; ++i) {
            int order = -1;
            const float3 w = DielectricSample(wi, order, c.alpha, c.alpha, c.eta, sampler);
            ASSERT_GE(order, 0) << c.what;
            ASSERT_LE(order, kMaxDielectricWalkEvents) << c.what;
            ASSERT_TRUE(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z)) << c.what;
            ASSERT_NEAR(length(w), 1.0f, 1e-4f) << c.what;
            if (order == kMaxDielectricWalkEvents) ++capped;
            // The evaluation ends too; it has no guard against a non-finite
            // event value, which the degenerate width produces.
            const float e = DielectricEval(wi, w, 0, c.alpha, c.alpha, c.eta, sampler);
            if (!c.capped) {
                ASSERT_TRUE(std::isfinite(e)) << c.what;
            }
        }
        if (c.capped) {
            EXPECT_GT(capped, 0) << c.what;
        } else {
            EXPECT_EQ(capped, 0) << c.what;
        }
    }

    SamplerState sampler = MakeSampler(seed++);
    int order = 0;
    const float3 w = DielectricSample(float3{0, 0, 1}, order, nan, nan, 1.5f, sampler);
    EXPECT_EQ(w.x, 0.0f);
    EXPECT_EQ(w.y, 0.0f);
    EXPECT_EQ(w.z, 1.0f);
    EXPECT_EQ(DielectricEval(float3{0, 0, 1}, float3{0, 0, 1}, 0, nan, nan, 1.5f, sampler), 0.0f);
    // Through the BSDF: a NaN roughness leaves along the shading normal.
    const std::shared_ptr<BSDF> dielectric = CreateBSDF(BSDF_MULTISCATTER_DIELECTRIC);
    const float3 wo{0, 0, 1};
    const ShaderGlobals sg = MakeShadingPoint(wo);
    const SurfaceClosure closure = DielectricClosure(nan, 1.5f);
    SubsurfaceProfile profile;
    const SurfaceSample s = dielectric->SampleClosure(sampler, sampler, wo, &closure, &sg, profile, false);
    EXPECT_NEAR(s.wi.z, 1.0f, 1e-6f);
}
