// The medium's phase function as the path tracers draw and weigh it, against
// the Henyey-Greenstein closed form computed here in double precision: the
// directions drawn about the direction of travel fall into bins of equal
// probability under the closed form's distribution (chi-square, in the
// cosine and the azimuth), the density the draw reports is the evaluation
// at the drawn direction, and the evaluation is the closed form, for one
// lobe from strongly backward to strongly forward and for blends of two.

#include "Integrator/Internal/Volume/PhaseSampling.h"

#include "Integrator/Internal/Sampler/PCG32Generator.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Utility/ShadingMath.h"
#include "Internal/Utility/SamplingStats.h"
#include "Support/PathBudget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace orvane {
namespace {

using compute::float3;

// Henyey-Greenstein with anisotropy g at the angle whose 1 - cosine is
// `versine`, written so that the forward peak keeps its precision.
double HenyeyGreenstein(double versine, double g) {
    const double d = (1.0 - g) * (1.0 - g) + 2.0 * g * versine;
    return (1.0 - g * g) / (4.0 * std::numbers::pi * d * std::sqrt(d));
}

// The probability that a lobe of anisotropy g scatters by more than the
// angle of versine v: (1 - g^2) / (2g) (1 / sqrt((1 - g)^2 + 2 g v) - 1 / (1 + g)).
double BeyondAngle(double versine, double g) {
    if (std::abs(g) < 1e-9) return 1.0 - versine / 2.0;
    const double d = std::sqrt((1.0 - g) * (1.0 - g) + 2.0 * g * versine);
    return (1.0 - g * g) / (2.0 * g) * (1.0 / d - 1.0 / (1.0 + g));
}

struct PhaseCase {
    float3 phase; // first lobe's g, second lobe's g, the second's probability
};

void PrintTo(const PhaseCase &c, std::ostream *os) {
    *os << "g " << c.phase.x << ", " << c.phase.y << " blend " << c.phase.z;
}

class PhaseSampling : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(PhaseSampling, DrawsFollowTheDensityTheyReport) {
    const float3 p = GetParam().phase;
    VolumeSample medium{};
    medium.phaseParameters = p;
    const float3 travel = compute::normalize(float3{0.3f, -0.5f, 0.8f});
    // A frame about the direction of travel for the azimuth.
    const float3 e1 = compute::normalize(compute::cross(travel, float3{0.0f, 0.0f, 1.0f}));
    const float3 e2 = compute::cross(travel, e1);
    const double blend = std::clamp(static_cast<double>(p.z), 0.0, 1.0);
    // The lobes as drawn: an anisotropy beyond the largest one held to it.
    const double g1 = kernel_math::HeldAnisotropy(p.x), g2 = kernel_math::HeldAnisotropy(p.y);
    // Each lobe's closed form at the versines from travel (v) and from its
    // reverse (w = 2 - v), whichever keeps the precision at its peak.
    const auto lobeBeyond = [](double v, double w, double g) {
        return g >= 0.0 ? BeyondAngle(v, g) : 1.0 - BeyondAngle(w, -g);
    };
    const auto lobeDensity = [](double v, double w, double g) {
        return g >= 0.0 ? HenyeyGreenstein(v, g) : HenyeyGreenstein(w, -g);
    };
    const auto beyond = [&](double v, double w) {
        return (1.0 - blend) * lobeBeyond(v, w, g1) + blend * lobeBeyond(v, w, g2);
    };
    const auto density = [&](double v, double w) {
        return (1.0 - blend) * lobeDensity(v, w, g1) + blend * lobeDensity(v, w, g2);
    };

    // Under the sanitizers a fraction of the draws (still a few hundred per
    // bin).
    constexpr int kCosineBins = 24, kAzimuthBins = 8;
    const int kDraws = test::DividedSamples(400000);
    std::vector<uint64_t> counts(kCosineBins * kAzimuthBins, 0u);
    SamplerState sampler{PCG32Generator{PCG32Generator::Seed(compute::uint2{7u, 3u}, 11u), {}}};
    double worstPdf = 0.0, worstDensity = 0.0;
    for (int i = 0; i < kDraws; ++i) {
        const PhaseSample s = SamplePhaseDirection(medium, travel, sampler);
        ASSERT_NEAR(compute::length(s.direction), 1.0f, 1e-5f);
        ASSERT_TRUE(std::isfinite(s.pdf) && s.pdf > 0.0f) << "draw " << i;
        const float evaluated = PhaseDensity(p, travel, s.direction);
        worstPdf = std::max(worstPdf, static_cast<double>(std::abs(s.pdf - evaluated) / evaluated));
        // 1 - cosine from the chords, exact to the last bits near the peaks.
        const float3 forward = s.direction - travel, backward = s.direction + travel;
        const double v = 0.5 * compute::dot(forward, forward), w = 0.5 * compute::dot(backward, backward);
        worstDensity = std::max(worstDensity, std::abs(evaluated - density(v, w)) / density(v, w));
        // The share of the distribution at smaller angles, and the azimuth.
        const double share = 1.0 - beyond(v, w);
        const int c = std::clamp(static_cast<int>(share * kCosineBins), 0, kCosineBins - 1);
        const double phi = std::atan2(compute::dot(s.direction, e2), compute::dot(s.direction, e1));
        const double turn = (phi + std::numbers::pi) / (2.0 * std::numbers::pi);
        const int a = std::clamp(static_cast<int>(turn * kAzimuthBins), 0, kAzimuthBins - 1);
        ++counts[c * kAzimuthBins + a];
    }
    EXPECT_LT(worstPdf, 1e-5) << "the reported density is the evaluation";
    // The evaluation's rounding: a few units in the last place of the
    // chord's square and of (1 - |g|)^2, raised by half by the power 3/2.
    EXPECT_LT(worstDensity, 2e-5) << "the evaluation is the phase function";
    EXPECT_LT(test::chi_square_equal(counts), test::chi_square_limit(counts.size()));
}

std::vector<PhaseCase> PhaseCases() {
    std::vector<PhaseCase> cases;
    for (const float g : {-0.9f, -0.7f, 0.0f, 0.3f, 0.7f, 0.9f, 0.99f}) cases.push_back({float3{g, g, 0.0f}});
    // Steep lobes up to the largest held, and beyond it (held to it): at
    // g = 1 the density was 0 / 0; with the cosine formed directly, lobes
    // from 0.995 on drew directions the density did not describe
    // (chi-square 1.5 times its limit at 0.995, 880 times at 0.999).
    for (const float g : {0.999f, -0.999f, 0.9999f, -0.9999f, kernel_math::kMaxPhaseAnisotropy,
                          -kernel_math::kMaxPhaseAnisotropy, 1.0f, -1.0f, 1.5f, -1.5f})
        cases.push_back({float3{g, g, 0.0f}});
    // Two lobes: mostly forward with some back-scattering, and blends that
    // pick the second lobe always (one past 1, which the evaluation once
    // took as it stood, weighing the first lobe negatively).
    cases.push_back({float3{0.8f, -0.5f, 0.3f}});
    cases.push_back({float3{0.2f, 0.95f, 1.0f}});
    cases.push_back({float3{0.2f, -0.6f, 1.5f}});
    // A steep forward and a steep backward lobe, one held.
    cases.push_back({float3{0.9999f, -1.0f, 0.5f}});
    // A NaN anisotropy (a texture's) is isotropic.
    cases.push_back({float3{std::nanf(""), std::nanf(""), 0.0f}});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lobes, PhaseSampling, ::testing::ValuesIn(PhaseCases()));

// The evaluation is normalised: its integral over the sphere (midpoint rule
// in the versine from the lobe's peak, finer toward it) is 1, for steep
// lobes and held ones too (at g = 1 it was 0: the density was 0 / 0 at the
// peak and 0 elsewhere; with the cosine formed directly it was 0.965 at
// g = 0.999 and 0.38 at 0.9999).
TEST(PhaseSampling, TheDensityIntegratesToOne) {
    for (const float g : {-0.9f, 0.0f, 0.7f, 0.99f, 0.9999f, -0.9999f, 1.0f, -1.5f}) {
        const float3 travel{0.0f, 0.0f, g >= 0.0f ? 1.0f : -1.0f};
        const float3 p{g, g, 0.0f};
        // v = 2 s^4 puts most nodes near the peak at v = 0.
        constexpr int kNodes = 200000;
        double integral = 0.0;
        for (int k = 0; k < kNodes; ++k) {
            const double s = (k + 0.5) / kNodes;
            const double v = 2.0 * s * s * s * s, dv = 8.0 * s * s * s / kNodes;
            const float3 toward{static_cast<float>(std::sqrt(v * (2.0 - v))), 0.0f, static_cast<float>(1.0 - v)};
            integral += 2.0 * std::numbers::pi * PhaseDensity(p, travel, toward) * dv;
        }
        EXPECT_NEAR(integral, 1.0, 2e-4) << "g = " << g;
    }
}

} // namespace
} // namespace orvane
