// SinCos against the double-precision sine and cosine: within two float
// ulps of the true values (or 2^-24 absolute near their zeros) over the
// angles the renderer gives it, and on the multiples of pi/2, where the
// reduction cancels; NaN beyond its range.

#include "Internal/Utility/SinCos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace orvane {
namespace {

TEST(SinCos, CloseToTheTrueValues) {
    std::vector<float> angles;
    std::mt19937 rng(3u);
    std::uniform_real_distribution<float> wide(-40.0f, 40.0f);
    for (int i = 0; i < 200000; ++i) angles.push_back(wide(rng));
    for (int m = -24; m <= 24; ++m) {
        // The float nearest each multiple of pi/2 and its neighbours.
        float x = static_cast<float>(m * 1.5707963267948966);
        for (int k = 0; k < 4; ++k) x = std::nextafter(x, -100.0f);
        for (int k = 0; k < 9; ++k, x = std::nextafter(x, 100.0f)) angles.push_back(x);
    }
    angles.push_back(0.0f);
    angles.push_back(-0.0f);
    angles.push_back(1e-30f);
    angles.push_back(3000.0f);
    for (float x : angles) {
        float s = 0.0f, c = 0.0f;
        SinCos(x, s, c);
        const double S = std::sin(static_cast<double>(x)), C = std::cos(static_cast<double>(x));
        for (const auto &[got, want] : {std::pair{s, S}, std::pair{c, C}}) {
            // One float ulp of the true value, never below 2^-24.
            const double ulp = want == 0.0 ? std::ldexp(1.0, -24)
                                           : std::max(std::ldexp(1.0, std::ilogb(std::fabs(want)) - 23),
                                                      std::ldexp(1.0, -24));
            ASSERT_LE(std::fabs(got - want) / ulp, 2.0) << "x = " << x << ": " << got << " against " << want;
        }
    }
    for (float x : {20000.0f, -1e9f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        float s = 0.0f, c = 0.0f;
        SinCos(x, s, c);
        EXPECT_TRUE(std::isnan(s) && std::isnan(c)) << x;
    }
}

} // namespace
} // namespace orvane
