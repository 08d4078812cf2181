// The fog's closed forms: height-fog transmittance along vertical, slanted
// and horizontal segments, and the phase function.
#include "Scene/Internal/FogKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvane {
namespace {

using compute::float3;

TEST(FogKernels, HeightFogTransmittance) {
    // sigma 1, k 1, horizon 0: full extinction below y = 0, none above the
    // fog top y = 1.
    struct Row {
        const char *what;
        float3 origin, direction;
        float length;
        float transmittance;
    };
    const float diagonal = std::sqrt(0.5f);
    const std::vector<Row> rows = {
        {"vertical from -1 to 2", {0, -1, 0}, {0, 1, 0}, 3.0f, std::exp(-1.5f)},
        {"vertical from 2 down to -1", {0, 2, 0}, {0, -1, 0}, 3.0f, std::exp(-1.5f)},
        {"slanted: the same heights over a longer path", {0, -1, 0}, {diagonal, diagonal, 0}, 3.0f / diagonal,
         std::exp(-1.5f / diagonal)},
        {"horizontal at half height", {0, 0.5f, 0}, {1, 0, 0}, 4.0f, std::exp(-0.5f * 4.0f)},
        {"horizontal at the fog top", {0, 1, 0}, {0, 0, 1}, 4.0f, 1.0f},
        {"above the fog top", {0, 1.5f, 0}, {0, 1, 0}, 10.0f, 1.0f},
        {"below the horizon", {0, -5, 0}, {0, 1, 0}, 2.0f, std::exp(-2.0f)},
    };
    for (const Row &r : rows)
        EXPECT_NEAR(HeightTransmittance(r.origin, r.direction, r.length, 0.0f, 1.0f, 1.0f), r.transmittance, 1e-6f)
            << r.what;
    EXPECT_NEAR(IntegrateHeightDecaySigma(2.0f, -1.0f, 0.0f, 1.0f, 1.0f, 1.0f), std::exp(-1.5f), 1e-6f);
}

TEST(FogKernels, PhaseFunction) {
    const float3 d{0, 0, 1};
    EXPECT_NEAR(FogPhase(d, float3{1, 0, 0}, 0.0f), 0.07957747f, 1e-7f) << "isotropic";
    // g > 0 scatters forward: the peak (1 + g) / (4 pi (1 - g)^2) lies where
    // the light comes from behind the scatter point (w = d), the low (1 - g) /
    // (4 pi (1 + g)^2) where it comes from the camera's side.
    EXPECT_NEAR(FogPhase(d, d, 0.5f), 0.07957747f * 1.5f / 0.25f, 1e-5f);
    EXPECT_NEAR(FogPhase(d, -d, 0.5f), 0.07957747f * 0.5f / 2.25f, 1e-6f);
    EXPECT_NEAR(FogPhase(d, -d, -0.5f), FogPhase(d, d, 0.5f), 1e-5f) << "a negative g mirrors it";
    EXPECT_EQ(FogSigma(0.0f, 1.0f), 0.0f) << "a density of 0 is no fog";
    EXPECT_FLOAT_EQ(FogSigma(1.0f / 0.6f, 2.0f), 0.3f);
}

} // namespace
} // namespace orvane
