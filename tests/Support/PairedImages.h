#pragma once
// Two renders of one scene compared pixel by pixel: the per-pixel
// differences of two renders of the same picture are noise only, so their
// mean lies within a few standard errors of zero, the error taken from the
// differences' own spread.

#include <orvane/compute/Vector.h>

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
    }
}

} // namespace orvane::test
