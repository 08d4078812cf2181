// The piecewise-constant distribution over the unit square: samples follow
// its density (chi-square over its cells), a sample's density is the one
// Pdf gives its point, and bad images are refused.

#include "Internal/Utility/Distributions/Distribution2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace orvane {
namespace {

using compute::float2;

TEST(Distribution2D, SamplesFollowTheImage) {
    const uint32_t w = 7, h = 5;
    std::vector<float> img(w * h);
    for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i) img[j * w + i] = (i == 2 || j == 4) ? 0.0f : 1.0f + i * j;
    const auto d = Distribution2D::Create(img, w, h, "t");
    ASSERT_TRUE(d);
    double total = 0;
    for (float v : img) total += v;
    std::mt19937 rng(3);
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
    EXPECT_LT(chi2, dof + 6.0 * std::sqrt(2.0 * dof));
}

TEST(Distribution2D, RefusesBadImages) {
    EXPECT_FALSE(Distribution2D::Create({0.0f, 0.0f}, 2, 1, "zero"));
    EXPECT_FALSE(Distribution2D::Create({1.0f, -1.0f}, 2, 1, "negative"));
    EXPECT_FALSE(Distribution2D::Create({1.0f, NAN}, 2, 1, "nan"));
    EXPECT_FALSE(Distribution2D::Create({1.0f, 1.0f, 1.0f}, 2, 1, "size"));
}

} // namespace
} // namespace orvane
