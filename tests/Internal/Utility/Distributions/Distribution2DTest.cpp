// The piecewise-constant distribution over the unit square: its tables
// (the worked 1 x 1 and 2 x 1 grids), samples following the density
// (chi-square over the cells), a sample's density being the one Pdf gives
// its point, zero rows and all-zero grids staying finite and consistent,
// both weight types, and bad grids and images refused.

#include "Internal/Utility/Distributions/Distribution2D.h"

#include "Internal/Utility/SamplingStats.h"
#include "Support/StatisticReport.h"

#include <orvane/compute/Device.h>

#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <random>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float4;

// A distribution built by the kernel-side path: the image in a bindless
// slot of its own, read through the view.
struct Grid {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream;
    compute::Image<float> image;
    compute::BindlessArray bindless{4};
    template <typename T>
    Grid(const std::vector<T> &weights, uint32_t w, uint32_t h) {
        image = Distribution2D::BuildDistribution2D(device, stream, std::span<const T>{weights}, w, h);
        if (image) {
            bindless.emplace_on_update(3u, image, compute::TextureSampler::point_edge());
            stream << bindless.update() << compute::synchronize();
        }
    }
    Distribution2D View() const { return Distribution2D{bindless.view(), 3u}; }
    AliasEntry Texel(uint32_t x, uint32_t y) const {
        AliasEntry e;
        e.from_float4(image.read(compute::uint2{x, y}));
        return e;
    }
};

// Draws n points and checks each against Pdf; returns the counts per cell.
std::vector<uint64_t> Histogram(const Distribution2D &d, uint32_t w, uint32_t h, uint64_t n, uint64_t seed,
                                uint64_t &mismatches) {
    test::Uniform uniform{seed};
    std::vector<uint64_t> counts(size_t{w} * h, 0);
    mismatches = 0;
    for (uint64_t k = 0; k < n; ++k) {
        float2 uv{};
        float pdf = -1.0f;
        d.Sample(float2{uniform.next(), uniform.next()}, uv, pdf);
        EXPECT_TRUE(uv.x >= 0.0f && uv.x < 1.0f && uv.y >= 0.0f && uv.y < 1.0f) << uv.x << " " << uv.y;
        EXPECT_TRUE(std::isfinite(pdf));
        if (d.Pdf(uv) != pdf) ++mismatches;
        const uint32_t i = std::min(static_cast<uint32_t>(uv.x * w), w - 1u);
        const uint32_t j = std::min(static_cast<uint32_t>(uv.y * h), h - 1u);
        ++counts[size_t{j} * w + i];
    }
    return counts;
}

TEST(Distribution2D, WorkedGrids) {
    // 1 x 1: both texels return themselves with mass 1; density 1.
    const Grid one(std::vector<float>{5.0f}, 1, 1);
    ASSERT_TRUE(one.image);
    EXPECT_EQ(one.image.size().x, 2u);
    EXPECT_EQ(one.image.size().y, 1u);
    for (uint32_t x = 0; x < 2; ++x) {
        const AliasEntry e = one.Texel(x, 0);
        EXPECT_EQ(e.aliasIdx, 0u);
        EXPECT_EQ(e.aliasProbability, 0.0f);
        EXPECT_EQ(e.entryPdf, 1.0f);
        EXPECT_EQ(e.aliasPdf, 0.0f);
    }
    const Distribution2D d1 = one.View();
    EXPECT_EQ(d1.Width(), 1u);
    EXPECT_EQ(d1.Height(), 1u);
    for (const float2 uv : {float2{0.0f, 0.0f}, float2{0.3f, 0.9f}, float2{0.99999f, 1.0f}})
        EXPECT_EQ(d1.Pdf(uv), 1.0f);
    uint64_t mismatches = 0;
    const std::vector<uint64_t> c1 = Histogram(d1, 1, 1, 1000, 1u, mismatches);
    EXPECT_EQ(mismatches, 0u);

    // 2 x 1 of (1, 3): densities 0.5 and 1.5, left a quarter of the time.
    const Grid two(std::vector<uint32_t>{1u, 3u}, 2, 1);
    const Distribution2D d2 = two.View();
    const struct {
        float x, pdf;
    } cases[] = {{0.0f, 0.5f}, {0.49f, 0.5f}, {0.5f, 1.5f}, {0.99999f, 1.5f}, {1.0f, 1.5f}};
    for (const auto &c : cases) EXPECT_FLOAT_EQ(d2.Pdf(float2{c.x, 0.5f}), c.pdf) << c.x;
    const uint64_t n = 100000;
    const std::vector<uint64_t> c2 = Histogram(d2, 2, 1, n, 2u, mismatches);
    EXPECT_EQ(mismatches, 0u);
    const double share = static_cast<double>(c2[0]) / n;
    EXPECT_NEAR(share, 0.25, 5.0 * std::sqrt(0.25 * 0.75 / n));
}

// A random grid with zero cells and a zero row, of both weight types: the
// cell frequencies follow the weights and every sample's density is the
// one Pdf gives its point.
TEST(Distribution2D, SamplesFollowARandomGrid) {
    const uint32_t w = 13, h = 9;
    std::mt19937 rng(11);
    std::uniform_int_distribution<uint32_t> draw(0u, 40u);
    std::vector<uint32_t> counts(size_t{w} * h);
    for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i) counts[size_t{j} * w + i] = (j == 6 || draw(rng) < 5u) ? 0u : draw(rng);
    std::vector<float> floats(counts.begin(), counts.end());
    double total = 0.0;
    for (const uint32_t c : counts) total += c;
    const uint64_t n = 400000;
    for (const bool useFloats : {false, true}) {
        const Grid grid = useFloats ? Grid(floats, w, h) : Grid(counts, w, h);
        const Distribution2D d = grid.View();
        for (uint32_t j = 0; j < h; ++j)
            for (uint32_t i = 0; i < w; ++i) {
                const float2 centre{(i + 0.5f) / w, (j + 0.5f) / h};
                const double expected = counts[size_t{j} * w + i] / total * w * h;
                EXPECT_NEAR(d.Pdf(centre), expected, 1e-4 * std::max(1.0, expected)) << i << " " << j;
            }
        uint64_t mismatches = 0;
        const std::vector<uint64_t> hist = Histogram(d, w, h, n, 5u + useFloats, mismatches);
        EXPECT_EQ(mismatches, 0u);
        double chi2 = 0.0;
        size_t bins = 0;
        for (size_t c = 0; c < hist.size(); ++c) {
            const double e = n * counts[c] / total;
            if (counts[c] == 0u) {
                EXPECT_EQ(hist[c], 0u) << "empty cell " << c << " drawn";
                continue;
            }
            chi2 += (hist[c] - e) * (hist[c] - e) / e;
            ++bins;
        }
        EXPECT_LT(chi2, test::chi_square_limit(bins)) << (useFloats ? "float" : "uint");
    }
}

// Rows without weight and grids without any: densities are finite, Sample
// and Pdf agree, and an empty grid is uniform.
TEST(Distribution2D, ZeroRowsAndEmptyGrids) {
    const struct {
        std::vector<float> weights;
        uint32_t w, h;
    } cases[] = {
        {{0, 0, 0, 1, 2, 3}, 3, 2},          // first row empty
        {{1, 2, 0, 0, 0, 0, 4, 0, 0}, 3, 3}, // middle row empty
        {{0, 0, 0, 0}, 2, 2},                // nothing at all
        {{0}, 1, 1},
        {{1, -2, NAN, INFINITY}, 2, 2}, // bad weights count as 0
    };
    for (const auto &c : cases) {
        const Grid grid(c.weights, c.w, c.h);
        ASSERT_TRUE(grid.image);
        const Distribution2D d = grid.View();
        double total = 0.0;
        for (const float v : c.weights) total += (v >= 0.0f && std::isfinite(v)) ? v : 0.0f;
        for (uint32_t j = 0; j < c.h; ++j)
            for (uint32_t i = 0; i < c.w; ++i) {
                const float v = c.weights[size_t{j} * c.w + i];
                const double expected = total > 0.0 ? ((v >= 0.0f && std::isfinite(v)) ? v : 0.0f) / total * c.w * c.h
                                                    : 1.0;
                EXPECT_FLOAT_EQ(d.Pdf(float2{(i + 0.5f) / c.w, (j + 0.5f) / c.h}), expected) << i << " " << j;
            }
        uint64_t mismatches = 0;
        Histogram(d, c.w, c.h, 20000, 9u, mismatches);
        EXPECT_EQ(mismatches, 0u);
    }
}

// A grid wide enough that (cell + fraction) / W rounds across cell borders:
// every sampled point still lies in the cell whose density it carries.
TEST(Distribution2D, SampledPointsStayInTheirCell) {
    const uint32_t w = 2048, h = 3;
    std::vector<float> weights(size_t{w} * h);
    for (size_t k = 0; k < weights.size(); ++k) weights[k] = 1.0f + static_cast<float>(k % 7);
    const Grid grid(weights, w, h);
    uint64_t mismatches = 0;
    Histogram(grid.View(), w, h, 300000, 4u, mismatches);
    EXPECT_EQ(mismatches, 0u);
}

TEST(Distribution2D, RefusesGridsThatDoNotFit) {
    const Grid grid(std::vector<float>{1, 2, 3, 4}, 2, 2);
    ASSERT_TRUE(grid.image);
    const std::vector<AliasEntry> before = {grid.Texel(0, 0), grid.Texel(2, 1)};
    compute::Stream stream;
    const std::vector<float> six(6, 1.0f);
    EXPECT_FALSE(Distribution2D::UpdateDistribution(grid.image, stream, std::span<const float>{six}, 3, 2));
    EXPECT_FALSE(Distribution2D::UpdateDistribution(grid.image, stream, std::span<const float>{six}, 2, 2));
    const std::vector<uint32_t> zero;
    EXPECT_FALSE(Distribution2D::UpdateDistribution(grid.image, stream, std::span<const uint32_t>{zero}, 0, 0));
    const std::vector<AliasEntry> after = {grid.Texel(0, 0), grid.Texel(2, 1)};
    EXPECT_EQ(std::memcmp(before.data(), after.data(), sizeof(AliasEntry) * 2), 0);
    // New weights of the same size are taken.
    const std::vector<float> flipped = {4, 3, 2, 1};
    EXPECT_TRUE(Distribution2D::UpdateDistribution(grid.image, stream, std::span<const float>{flipped}, 2, 2));
    EXPECT_FLOAT_EQ(grid.View().Pdf(float2{0.25f, 0.25f}), 4.0f / 10.0f * 4.0f);
    const Grid empty(std::vector<float>{1, 2, 3}, 2, 2);
    EXPECT_FALSE(empty.image);
}

TEST(Distribution2D, SamplesFollowTheImage) {
    const uint32_t w = 7, h = 5;
    std::vector<float> img(w * h);
    for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i) img[j * w + i] = (i == 2 || j == 4) ? 0.0f : 1.0f + i * j;
    const auto d = Distribution2D::Create(img, w, h, "t");
    ASSERT_TRUE(d);
    double total = 0;
    for (float v : img) total += v;
    std::mt19937 rng(test::ShiftedSeed(3u));
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    const int n = 200000;
    std::vector<double> counts(w * h, 0.0);
    for (int k = 0; k < n; ++k) {
        float2 uv{};
        float pdf = 0.0f;
        d->Sample(float2{uni(rng), uni(rng)}, uv, pdf);
        ASSERT_GE(uv.x, 0.0f);
        ASSERT_LT(uv.x, 1.0f);
        ASSERT_LT(uv.y, 1.0f);
        ASSERT_GT(pdf, 0.0f); // never an empty cell
        ASSERT_EQ(pdf, d->Pdf(uv));
        const uint32_t i = static_cast<uint32_t>(uv.x * w), j = static_cast<uint32_t>(uv.y * h);
        counts[j * w + i] += 1.0;
        // The density is the cell's weight over the mean weight.
        ASSERT_NEAR(pdf, img[j * w + i] / (total / (w * h)), 1e-4f * pdf);
    }
    double chi2 = 0;
    int dof = -1;
    for (size_t c = 0; c < counts.size(); ++c) {
        const double e = n * img[c] / total;
        if (e == 0.0) {
            EXPECT_EQ(counts[c], 0.0);
            continue;
        }
        chi2 += (counts[c] - e) * (counts[c] - e) / e;
        ++dof;
    }
    const double limit = dof + 6.0 * std::sqrt(2.0 * dof);
    EXPECT_LT(chi2, limit);
    test::ReportStatistic("chi_square", chi2, limit);
}

TEST(Distribution2D, RefusesBadImages) {
    EXPECT_FALSE(Distribution2D::Create({0.0f, 0.0f}, 2, 1, "zero"));
    EXPECT_FALSE(Distribution2D::Create({1.0f, -1.0f}, 2, 1, "negative"));
    EXPECT_FALSE(Distribution2D::Create({1.0f, NAN}, 2, 1, "nan"));
    EXPECT_FALSE(Distribution2D::Create({1.0f, 1.0f, 1.0f}, 2, 1, "size"));
}

} // namespace
} // namespace orvane
