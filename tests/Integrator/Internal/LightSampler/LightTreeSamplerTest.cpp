// The light tree sampler's light choice: scene-list indices, the 1/2 split
// between infinite and positional lights, and its probabilities against the
// empirical frequencies.

#include "Integrator/Internal/LightSampler/LightTreeSampler.h"

#include "Integrator/Internal/LightSampler/LightSamplerTestSupport.h"
#include "Support/StatisticReport.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using compute::float3;
using test::MakeSamplerState;
using test::MakeTestLight;


// For each light list, the probabilities by scene index must sum to one, and the frequencies of
// the drawn indices must then fit them by a chi-square test. The last two checks pin absolute
// values, since a wrong split could still agree with itself.
TEST(LightTreeSampler, ChoiceMatchesItsProbabilities) {
    const float3 down{0, 0, -1};
    auto light = [&](const char *name, int type) { return MakeTestLight(name, type, {0, 0, 1}, down, {1, 1, 1}); };
    struct Case {
        const char *name;
        std::vector<std::shared_ptr<Light>> lights;
        uint32_t infinite, positional;
    };
    const std::vector<Case> cases = {
        {"mixed",
         {light("a", Light::DOME), light("b", Light::RECT), light("c", Light::GAUSSIAN_SPLAT),
          light("d", Light::DIRECTIONAL), light("e", Light::POINT)},
         2, 3},
        {"positional only", {light("a", Light::RECT), light("b", Light::MESH), light("c", Light::POINT)}, 0, 3},
        {"infinite only", {light("a", Light::DIRECTIONAL), light("b", Light::DOME)}, 2, 0},
        {"one light", {light("a", Light::RECT)}, 0, 1},
    };
    ShaderGlobals g;
    for (const Case &c : cases) {
        LightTreeChoice sampler;
        sampler.BuildFromLights(c.lights);
        EXPECT_TRUE(sampler.LightingAvailable());
        EXPECT_EQ(sampler.InfiniteLightCount(), c.infinite) << c.name;
        EXPECT_EQ(sampler.PositionalLightCount(), c.positional) << c.name;
        const uint32_t n = static_cast<uint32_t>(c.lights.size());
        std::vector<double> probabilities(n);
        double total = 0.0;
        for (uint32_t j = 0; j < n; ++j) total += probabilities[j] = sampler.SelectionPdf(j);
        EXPECT_NEAR(total, 1.0, 1e-6) << c.name;
        // Both generators restart for each case, so a case's draws don't depend on the cases
        // before it.
        SamplerState s1 = MakeSamplerState(3u, 1u), s2 = MakeSamplerState(3u, 2u);
        std::vector<int> counts(n, 0);
        const int draws = 100000;
        for (int i = 0; i < draws; ++i) {
            float pdf = 0.0f;
            const uint32_t j = sampler.SampleLightIndex(g, s1, s2, pdf);
            // These assertions stop the test at once because j indexes probabilities and counts
            // below. The pdf handed back with a draw must also equal SelectionPdf of that index.
            ASSERT_LT(j, n) << c.name;
            ASSERT_FLOAT_EQ(pdf, probabilities[j]) << c.name;
            ++counts[j];
        }
        // The counts sum to draws, which leaves n - 1 degrees of freedom; a single light leaves
        // none, and the sum above already fixes its probability at 1. In the mixed case each
        // infinite light expects 25000 draws and each positional one about 16667, with 4 degrees
        // of freedom.
        if (n > 1) {
            const double chi2 = test::ChiSquare(counts, probabilities, draws), limit = test::ChiSquareLimit(n - 1);
            EXPECT_LT(chi2, limit) << c.name;
            test::ReportStatistic(std::string{"chi_square "} + c.name, chi2, limit);
        }
    }
    // Mixed: the split is 1/2, then uniform within the kind.
    LightTreeChoice mixed;
    mixed.BuildFromLights(cases[0].lights);
    // Index 0 is the dome, one of two infinite lights: 0.5 / 2 = 0.25. Index 2 is the splat, one
    // of three positional lights.
    EXPECT_FLOAT_EQ(mixed.SelectionPdf(0), 0.25f);
    EXPECT_FLOAT_EQ(mixed.SelectionPdf(2), 0.5f / 3.0f);
}

TEST(LightTreeSampler, WithoutLightsNothingIsChosen) {
    LightTreeChoice sampler;
    sampler.BuildFromLights({});
    EXPECT_FALSE(sampler.LightingAvailable());
    SamplerState s1 = MakeSamplerState(1u, 1u), s2 = MakeSamplerState(1u, 2u);
    // Starting at 1 shows that the call itself writes the zero. Index 0 names no light here, so
    // only the zero pdf tells a caller that nothing was chosen.
    float pdf = 1.0f;
    EXPECT_EQ(sampler.SampleLightIndex(ShaderGlobals{}, s1, s2, pdf), 0u);
    EXPECT_EQ(pdf, 0.0f);
}

} // namespace
} // namespace orvane
