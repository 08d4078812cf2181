// Acos against the double-precision arc cosine over [-1, 1]: within two
// float ulps of the true value everywhere, the ends, zero and the switch at
// +-1/2 included; NaN for NaN. Acos4 gives Acos's floats, lane by lane.

#include "Internal/Utility/Acos.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace orvane {
namespace {

TEST(Acos, CloseToTheTrueValue) {
    std::vector<float> xs;
    for (int i = -1000000; i <= 1000000; ++i) xs.push_back(static_cast<float>(i) / 1000000.0f);
    // Every float next to the ends, to zero and to the switch points.
    for (const float centre : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}) {
        float up = centre, down = centre;
        for (int k = 0; k < 2000; ++k) {
            up = std::nextafter(up, 2.0f);
            down = std::nextafter(down, -2.0f);
            if (up <= 1.0f) xs.push_back(up);
            if (down >= -1.0f) xs.push_back(down);
        }
    }
    xs.push_back(-0.0f);
    xs.push_back(1e-30f);
    double worst = 0.0;
    for (const float x : xs) {
        const double want = std::acos(static_cast<double>(x));
        const float got = Acos(x);
        // One float ulp of the true value (acos 1 = 0: the smallest normal).
        const double ulp = want == 0.0 ? std::ldexp(1.0, -126) : std::ldexp(1.0, std::ilogb(want) - 23);
        const double error = std::fabs(got - want) / ulp;
        worst = std::max(worst, error);
        ASSERT_LE(error, 2.0) << "x = " << x << ": " << got << " against " << want;
    }
    for (size_t i = 0; i + 4 <= xs.size(); i += 4) {
        const float in[4] = {xs[i], xs[i + 1], xs[i + 2], xs[i + 3]};
        float out[4];
        Acos4(in[0], in[1], in[2], in[3], out);
        for (int k = 0; k < 4; ++k) ASSERT_EQ(std::bit_cast<uint32_t>(out[k]), std::bit_cast<uint32_t>(Acos(in[k])))
            << "x = " << in[k];
    }
    RecordProperty("worst ulps", std::to_string(worst));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(Acos(nan)));
    float out[4];
    Acos4(nan, -nan, 1.0f, -1.0f, out);
    EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[1]));
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[3], Acos(-1.0f));
}

} // namespace
} // namespace orvane
