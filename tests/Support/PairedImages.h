#pragma once
// Two renders of one scene compared pixel by pixel: the per-pixel
// differences of two renders of the same picture are noise only, so their
// mean lies within a few standard errors of zero, the error taken from the
// differences' own spread.

#include <orvane/compute/Vector.h>

#include "Internal/Utility/SamplingStats.h"
#include "Support/StatisticReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane::test {

// Two renders of one lit scene, pixel by pixel: per channel, the mean
// difference lies within 4 standard errors of the paired differences, and
// the reference is lit at all (mean above 0.01).
inline void ExpectPairedImagesAgree(const std::vector<compute::float4> &reference,
                                    const std::vector<compute::float4> &other) {
    ASSERT_EQ(reference.size(), other.size());
    WorstBound worst;
    for (int k = 0; k < 3; ++k) {
        double sum = 0.0, sum2 = 0.0, mean = 0.0;
        for (size_t i = 0; i < reference.size(); ++i) {
            const double d = static_cast<double>(other[i][k]) - reference[i][k];
            sum += d;
            sum2 += d * d;
            mean += reference[i][k];
        }
        const double n = static_cast<double>(reference.size());
        mean /= n;
        const double difference = sum / n;
        const double error = std::sqrt(std::max(0.0, sum2 / n - difference * difference) / n);
        EXPECT_GT(mean, 0.01) << "the scene is lit, channel " << k;
        EXPECT_LT(std::abs(difference), 4.0 * error) << "channel " << k << ": mean " << mean << ", difference "
                                                     << difference << " +- " << error;
        worst.Add(std::abs(difference), 4.0 * error);
    }
    worst.Report("paired images");
}

// The same test region by region, for a picture whose parts could move
// without moving its mean: a square image cut into `side` x `side` regions,
// each region's mean difference per channel within Student's t bound of the
// region's paired differences, the bound set for a false failure of
// `rate` over all regions and channels together.
inline void ExpectRegionsAgree(const std::vector<compute::float4> &reference, const std::vector<compute::float4> &other,
                               size_t width, size_t side, double rate = 1e-6) {
    ASSERT_EQ(reference.size(), other.size());
    ASSERT_EQ(reference.size() % width, 0u);
    const size_t height = reference.size() / width;
    ASSERT_TRUE(side > 0 && width % side == 0 && height % side == 0);
    const size_t rw = width / side, rh = height / side;
    const double n = double(rw * rh);
    const double bound = StudentCritical(rate / double(side * side * 3), n - 1.0);
    WorstBound worst;
    for (size_t ry = 0; ry < side; ++ry)
        for (size_t rx = 0; rx < side; ++rx)
            for (int k = 0; k < 3; ++k) {
                double sum = 0.0, sum2 = 0.0;
                for (size_t y = ry * rh; y < (ry + 1) * rh; ++y)
                    for (size_t x = rx * rw; x < (rx + 1) * rw; ++x) {
                        const double d = double(other[y * width + x][k]) - reference[y * width + x][k];
                        sum += d;
                        sum2 += d * d;
                    }
                const double difference = sum / n;
                const double error = std::sqrt(std::max(0.0, sum2 / n - difference * difference) / (n - 1.0));
                EXPECT_LE(std::abs(difference), bound * error)
                    << "region (" << rx << ", " << ry << ") channel " << k << ": difference " << difference << " +- "
                    << error << " (bound " << bound << " standard errors)";
                worst.Add(std::abs(difference), bound * error);
            }
    worst.Report("regions");
}

} // namespace orvane::test
