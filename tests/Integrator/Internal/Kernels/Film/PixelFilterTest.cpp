#include "Integrator/Internal/Kernels/Film/PixelFilter.h"

#include "Integrator/Internal/IntegratorImpl.h"
#include "Internal/Utility/Distributions/AliasTable.h"

#include <gtest/gtest.h>

#include "Internal/Utility/SamplingStats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;

TEST(PixelFilterTest, BoxSpreadsOverASquareOfTheWidth) {
    struct Case {
        float width;
        float2 u;
        float2 offset;
    };
    for (const Case &c : {Case{1.0f, {0.0f, 0.0f}, {-0.5f, -0.5f}}, Case{1.0f, {0.5f, 0.5f}, {0.0f, 0.0f}},
                          Case{2.0f, {0.75f, 0.25f}, {0.5f, -0.5f}}}) {
        const float3 f = IntegratorImpl::ImportanceSampleFilter(FILM_FILTER_BOX, c.width).Sample(c.u);
        EXPECT_FLOAT_EQ(f.x, c.offset.x);
        EXPECT_FLOAT_EQ(f.y, c.offset.y);
        EXPECT_EQ(f.z, 1.0f);
    }
}

TEST(PixelFilterTest, OtherTypesSampleThePixelCentre) {
    const float3 f =
        IntegratorImpl::ImportanceSampleFilter(static_cast<FILM_FILTER_TYPE>(3), 1.0f).Sample(float2{0.9f, 0.1f});
    EXPECT_EQ(f.x, 0.0f);
    EXPECT_EQ(f.y, 0.0f);
    EXPECT_EQ(f.z, 1.0f);
}

// Every width the options hand the filter, by type: offsets are finite and
// stay where the filter's width puts them. Width 0 (of either sign), and a
// width no table holds, put every sample at the pixel centre for every type;
// a tiny Gaussian or Mitchell filter keeps its samples within the two bins
// about the centre (the Mitchell filter's points all lie beyond its support
// below about 0.058 pixels, which spread them over [-1, 1] before).
TEST(PixelFilterTest, EveryWidthPlacesFiniteOffsetsWhereItsWidthSays) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float width;
        float reach;       // the largest |offset| of the box filter
        float binnedReach; // of the Gaussian and Mitchell filters
    };
    const Case cases[] = {{0.0f, 0.0f, 0.0f},          {-0.0f, 0.0f, 0.0f},  {1e-30f, 5e-31f, 0.125f},
                          {1e-6f, 5e-7f, 0.125f},      {0.03f, 0.015f, 0.125f}, {1.0f, 0.5f, 1.0f},
                          {1000.0f, 500.0f, 1.0f},     {nan, 0.0f, 0.0f},     {inf, 0.0f, 0.0f}};
    const auto widest = [](FILM_FILTER_TYPE type, float width) {
        const PixelFilterSampler sampler = IntegratorImpl::ImportanceSampleFilter(type, width);
        float far = 0.0f;
        for (int i = 0; i < 256; ++i) {
            const float2 u{(i + 0.5f) / 256.0f, std::fmod(i * 0.618034f, 1.0f)};
            const float3 f = sampler.Sample(u);
            if (!std::isfinite(f.x) || !std::isfinite(f.y) || f.z != 1.0f)
                return std::numeric_limits<float>::infinity();
            far = std::max({far, std::abs(f.x), std::abs(f.y)});
        }
        return far;
    };
    for (FILM_FILTER_TYPE type : {FILM_FILTER_BOX, FILM_FILTER_GAUSSIAN, FILM_FILTER_MITCHELL_NETRAVALI})
        for (const Case &c : cases) {
            const float reach = type == FILM_FILTER_BOX ? c.reach : c.binnedReach;
            const float far = widest(type, c.width);
            // Within the reach, and spread over it (a point has none).
            EXPECT_LE(far, reach) << "type " << type << " width " << c.width;
            EXPECT_GE(far, 0.9f * reach) << "type " << type << " width " << c.width;
        }
    // The table of a Mitchell filter narrower than its points' spacing.
    const std::vector<float> narrow = FilterBinProbabilities(FILM_FILTER_MITCHELL_NETRAVALI, 0.03f);
    ASSERT_EQ(narrow.size(), kFilterBins);
    EXPECT_EQ(narrow[7], 0.5f);
    EXPECT_EQ(narrow[8], 0.5f);
    EXPECT_TRUE(FilterBinProbabilities(FILM_FILTER_GAUSSIAN, 0.0f).empty());
}

TEST(PixelFilterTest, GaussianBinsAreSymmetricAndSumToOne) {
    const std::vector<float> p = FilterBinProbabilities(FILM_FILTER_GAUSSIAN, 3.0f);
    ASSERT_EQ(p.size(), 16u);
    EXPECT_NEAR(std::accumulate(p.begin(), p.end(), 0.0), 1.0, 1e-5);
    for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(p[i], p[15 - i], 1e-6f) << i;
    EXPECT_GT(p[7], p[0]);
}

TEST(PixelFilterTest, MitchellPeaksInTheMiddleAndFloorsItsNegativeLobe) {
    const std::vector<float> one = FilterBinProbabilities(FILM_FILTER_MITCHELL_NETRAVALI, 1.0f);
    const size_t peak = std::max_element(one.begin(), one.end()) - one.begin();
    EXPECT_TRUE(peak == 7 || peak == 8);
    EXPECT_NEAR(one[7], one[8], 1e-6f);
    for (float v : one) EXPECT_GT(v, 1e-3f); // no bin reaches the floor at width 1
    // Width 0.5: bins 0-3 and 12-15 sit where the filter is negative or 0.
    const std::vector<float> half = FilterBinProbabilities(FILM_FILTER_MITCHELL_NETRAVALI, 0.5f);
    for (size_t i : {0u, 3u, 12u, 15u}) EXPECT_LT(half[i], 1e-4f) << i;
}

TEST(PixelFilterTest, FilteredOffsetsStayInsideThePixelNeighbourhood) {
    for (FILM_FILTER_TYPE type : {FILM_FILTER_GAUSSIAN, FILM_FILTER_MITCHELL_NETRAVALI})
        for (float width : {0.5f, 1.0f, 4.0f}) {
            const PixelFilterSampler sampler{type, width};
            double mean = 0.0;
            for (int i = 0; i < 1024; ++i) {
                const float3 f = sampler.Sample(float2{(i + 0.5f) / 1024.0f, 1.0f - (i + 0.5f) / 1024.0f});
                EXPECT_GE(f.x, -1.0f);
                EXPECT_LE(f.x, 1.0f);
                EXPECT_EQ(f.z, 1.0f);
                mean += f.x;
            }
            EXPECT_NEAR(mean / 1024.0, 0.0, 0.02) << type << " " << width; // symmetric filters
        }
}

// The filter each sampler must reproduce, written from its definition: the
// mass of bin i of [-1, 1] (Gaussian, sigma = width / 3), or the Mitchell-
// Netravali value (B = C = 1/3) at -1 + 2i/15 scaled by 1 / width, its
// negative lobe floored at 1e-5; both normalized over the 16 bins.
std::vector<double> ReferenceBins(FILM_FILTER_TYPE type, double width) {
    std::vector<double> p(16);
    for (int i = 0; i < 16; ++i) {
        if (type == FILM_FILTER_GAUSSIAN) {
            const double s = width / 3.0 * std::sqrt(2.0);
            const double x0 = -1.0 + 0.125 * i;
            p[i] = std::erf((x0 + 0.125) / s) - std::erf(x0 / s);
        } else {
            const double t = std::abs((-1.0 + 2.0 * i / 15.0) / width);
            const double b = 1.0 / 3.0, c = 1.0 / 3.0;
            double k = 0.0;
            if (t < 1.0)
                k = ((12 - 9 * b - 6 * c) * t * t * t + (-18 + 12 * b + 6 * c) * t * t + (6 - 2 * b)) / 6.0;
            else if (t < 2.0)
                k = ((-b - 6 * c) * t * t * t + (6 * b + 30 * c) * t * t + (-12 * b - 48 * c) * t + (8 * b + 24 * c)) /
                    6.0;
            p[i] = std::max(k, 1e-5);
        }
    }
    const double sum = std::accumulate(p.begin(), p.end(), 0.0);
    for (double &v : p) v /= sum;
    return p;
}

// Pearson's statistic of counts against expected probabilities; bins
// expecting fewer than 5 samples are pooled into one. Returns (statistic,
// degrees of freedom + 1).
std::pair<double, size_t> ChiSquare(const std::vector<uint64_t> &counts, const std::vector<double> &p, uint64_t n) {
    double chi2 = 0.0, pooledExpected = 0.0, pooledCount = 0.0;
    size_t bins = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        const double e = p[i] * static_cast<double>(n);
        if (e < 5.0) {
            pooledExpected += e;
            pooledCount += static_cast<double>(counts[i]);
            continue;
        }
        chi2 += (counts[i] - e) * (counts[i] - e) / e;
        ++bins;
    }
    if (pooledExpected > 0.0) {
        chi2 += (pooledCount - pooledExpected) * (pooledCount - pooledExpected) / std::max(pooledExpected, 1.0);
        ++bins;
    }
    return {chi2, bins};
}

// Histograms of both offset axes, 32 bins over the sampled range (two per
// table bin, so that a wrong placement inside a bin shows too), against the
// filter shape.
TEST(PixelFilterTest, OffsetHistogramsReproduceTheFilterShape) {
    struct Case {
        FILM_FILTER_TYPE type;
        float width;
    };
    const Case cases[] = {{FILM_FILTER_BOX, 1.0f},      {FILM_FILTER_BOX, 2.0f},
                          {FILM_FILTER_GAUSSIAN, 1.0f}, {FILM_FILTER_GAUSSIAN, 3.0f},
                          {FILM_FILTER_MITCHELL_NETRAVALI, 1.0f}, {FILM_FILTER_MITCHELL_NETRAVALI, 0.5f}};
    constexpr uint64_t kSamples = 200000;
    constexpr size_t kBins = 32;
    for (const Case &c : cases) {
        const double half = c.type == FILM_FILTER_BOX ? 0.5 * c.width : 1.0;
        std::vector<double> expected(kBins, 1.0 / kBins);
        if (c.type != FILM_FILTER_BOX) {
            const std::vector<double> bins = ReferenceBins(c.type, c.width);
            for (size_t j = 0; j < kBins; ++j) expected[j] = 0.5 * bins[j / 2];
        }
        test::Uniform uniform{1234u + static_cast<uint64_t>(c.type) * 17u + static_cast<uint64_t>(c.width * 8.0f)};
        const PixelFilterSampler sampler = IntegratorImpl::ImportanceSampleFilter(c.type, c.width);
        std::vector<uint64_t> hx(kBins, 0), hy(kBins, 0);
        for (uint64_t k = 0; k < kSamples; ++k) {
            const float3 f = sampler.Sample(float2{uniform.next(), uniform.next()});
            ASSERT_EQ(f.z, 1.0f);
            ASSERT_GE(f.x, -half);
            ASSERT_LE(f.x, half);
            ASSERT_GE(f.y, -half);
            ASSERT_LE(f.y, half);
            auto bin = [half](float v) {
                return std::min<size_t>(kBins - 1, static_cast<size_t>((v + half) / (2.0 * half) * kBins));
            };
            ++hx[bin(f.x)];
            ++hy[bin(f.y)];
        }
        for (const auto *h : {&hx, &hy}) {
            const auto [chi2, bins] = ChiSquare(*h, expected, kSamples);
            EXPECT_LT(chi2, test::chi_square_limit(bins)) << c.type << " width " << c.width;
        }
    }
}

// Each axis's offset never falls as its number rises, and the two axes are
// independent: neighbouring numbers of the sequence land on neighbouring
// film positions.
TEST(PixelFilterTest, FilteredOffsetsRiseWithTheirNumbers) {
    for (FILM_FILTER_TYPE type : {FILM_FILTER_GAUSSIAN, FILM_FILTER_MITCHELL_NETRAVALI})
        for (float width : {0.5f, 1.0f, 3.0f}) {
            const PixelFilterSampler sampler{type, width};
            constexpr int kSteps = 1 << 16;
            float previous = -2.0f;
            for (int i = 0; i < kSteps; ++i) {
                const float u = static_cast<float>(i) / kSteps;
                const float3 f = sampler.Sample(float2{u, 0.37f});
                ASSERT_GE(f.x, previous) << type << " width " << width << " u " << u;
                ASSERT_EQ(f.y, sampler.Sample(float2{0.9f, 0.37f}).y);
                previous = f.x;
            }
            // The ends of the unit interval reach the ends of the filter (the
            // last bin of the narrow Mitchell filter holds too little mass
            // for a float below 1 to reach far into it).
            EXPECT_EQ(sampler.Sample(float2{0.0f, 0.0f}).x, -1.0f);
            EXPECT_GE(sampler.Sample(float2{0.99999994f, 0.0f}).x, 0.9375f);
        }
}

// A pixel on the outline of a bright shape, as a lamp's edge is: the mean of
// a slanted step over the filter, estimated from 16 samples whose numbers
// are stratified in a 4 x 4 grid of the pixel (as the sequence stratifies
// them). Mapped through the running sum, the strata survive and the error
// falls well below that of the former alias-table mapping of the same bins,
// which scattered neighbouring strata over the filter.
TEST(PixelFilterTest, StratifiedNumbersKeepTheirStrataOnAnEdge) {
    struct Case {
        FILM_FILTER_TYPE type;
        float width;
    };
    for (const Case &c : {Case{FILM_FILTER_GAUSSIAN, 1.0f}, Case{FILM_FILTER_GAUSSIAN, 2.0f},
                          Case{FILM_FILTER_MITCHELL_NETRAVALI, 1.0f}}) {
        const std::vector<float> p = FilterBinProbabilities(c.type, c.width);
        const PixelFilterSampler sampler{c.type, c.width};
        const AliasTable alias{p};
        std::array<AliasEntry, kFilterBins> entries{};
        std::copy(alias.entries.begin(), alias.entries.end(), entries.begin());
        const auto aliasAxis = [&](float u) {
            uint32_t k = 0;
            float pdf = 0.0f, r = 0.0f;
            AliasTableArraySampler<std::array<AliasEntry, kFilterBins>>{entries, kFilterBins}.Sample(u, k, pdf, r);
            return -1.0f + static_cast<float>(k) * 0.125f + r * 0.125f;
        };
        const auto edge = [](float x, float y) { return x + 0.4f * y > 0.15f ? 1.0 : 0.0; };

        // The exact filtered value: the density is constant on each pair of
        // bins, so a fine midpoint grid inside every bin pair converges.
        double exact = 0.0;
        constexpr int kSub = 64;
        for (uint32_t i = 0; i < kFilterBins; ++i)
            for (uint32_t j = 0; j < kFilterBins; ++j) {
                double inside = 0.0;
                for (int a = 0; a < kSub; ++a)
                    for (int b = 0; b < kSub; ++b)
                        inside += edge(-1.0f + 0.125f * (i + (a + 0.5f) / kSub), -1.0f + 0.125f * (j + (b + 0.5f) / kSub));
                exact += p[i] * p[j] * inside / (kSub * kSub);
            }

        constexpr int kTrials = 4000;
        test::Uniform uniform{97u + static_cast<uint64_t>(c.type) * 13u + static_cast<uint64_t>(c.width)};
        std::vector<double> ordered, scrambled;
        for (int t = 0; t < kTrials; ++t) {
            double now = 0.0, before = 0.0;
            for (int s = 0; s < 16; ++s) {
                const float u = ((s % 4) + uniform.next()) * 0.25f, v = ((s / 4) + uniform.next()) * 0.25f;
                const float3 f = sampler.Sample(float2{u, v});
                now += edge(f.x, f.y) / 16.0;
                before += edge(aliasAxis(u), aliasAxis(v)) / 16.0;
            }
            ordered.push_back((now - exact) * (now - exact));
            scrambled.push_back((before - exact) * (before - exact));
        }
        const auto meanAndSquaredError = [](const std::vector<double> &x) {
            double m = 0.0, v = 0.0;
            for (double e : x) m += e / x.size();
            for (double e : x) v += (e - m) * (e - m);
            return std::pair{m, v / (x.size() - 1.0) / x.size()};
        };
        const auto [mseNow, varNow] = meanAndSquaredError(ordered);
        const auto [mseBefore, varBefore] = meanAndSquaredError(scrambled);
        const double critical = test::WelchCritical(1e-6, varNow, kTrials, varBefore, kTrials);
        // Significantly lower, and by at least a third.
        EXPECT_LT(mseNow + critical * std::sqrt(varNow + varBefore), mseBefore) << c.type << " width " << c.width;
        EXPECT_LT(mseNow, mseBefore * 2.0 / 3.0) << c.type << " width " << c.width;
    }
}

TEST(PixelFilterTest, MitchellCdfTableRisesToOne) {
    std::array<float2, 64> table{};
    GenerateFilterCDF(table, 1.0f);
    EXPECT_EQ(table[0].y, 1.0f);
    for (size_t i = 1; i < table.size(); ++i) EXPECT_GE(table[i].x, table[i - 1].x) << i;
    EXPECT_NEAR(table[63].x, 1.0f, 1e-5f);
    // Beyond t = 1 the filter turns negative: t = 24/16 carries sign -1.
    EXPECT_EQ(table[24].y, -1.0f);
}

} // namespace
} // namespace orvane
