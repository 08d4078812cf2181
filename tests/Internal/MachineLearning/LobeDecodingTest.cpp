// Lobe decoding: the worked raw values, saturated polar angles, the bounds
// of the shape parameters, and valid lobes (right-handed orthonormal NASG
// frames, unit SG axes) for random raw values.

#include "Internal/MachineLearning/LobeDecoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace orvane {
namespace {

using compute::float3;

void ExpectNear(const float3 &a, const float3 &b, float tolerance, const char *what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

TEST(LobeDecoding, WorkedValues) {
    const float nasgRaw[] = {0, 30, 0, 0, 30, 0, 0};
    NASG nasg;
    DecodeNASG(nasg, nasgRaw, 0);
    ExpectNear(nasg.onb.normal, float3{1, 0, 0}, 1e-6f, "normal");
    ExpectNear(nasg.onb.tangent, float3{0, -1, 0}, 1e-6f, "tangent");
    ExpectNear(nasg.onb.binormal, float3{0, 0, -1}, 1e-6f, "binormal");
    EXPECT_EQ(nasg.sigma, 1.0f);
    EXPECT_EQ(nasg.alpha, 1.0f);

    // A lobe read at an offset of a longer run.
    const float sgRaw[] = {9, 9, 9, 0, 0, 30, 0};
    SG sg;
    DecodeSG(sg, sgRaw, 3);
    ExpectNear(sg.axis, float3{1, 0, 0}, 1e-6f, "axis");
    EXPECT_EQ(sg.kappa, 1.0f);

    // Saturated polar angles give the poles; the tangent stays a unit
    // vector in the x-z plane.
    for (const float first : {80.0f, -80.0f}) {
        const float raw[] = {first, 0.3f, -1.2f, 0.7f, 0.1f, 0, 0};
        DecodeNASG(nasg, raw, 0);
        ExpectNear(nasg.onb.normal, float3{0, first > 0 ? 1.0f : -1.0f, 0}, 1e-6f, "pole");
        EXPECT_NEAR(nasg.onb.tangent.y, 0.0f, 1e-6f);
        EXPECT_NEAR(compute::length(nasg.onb.tangent), 1.0f, 1e-6f);
    }

    // Shape parameters stay within [e^-20, e^20]; kappa follows exp.
    const float extremes[] = {0, 0, 0, 0, 0, 1e6f, -1e6f};
    DecodeNASG(nasg, extremes, 0);
    EXPECT_FLOAT_EQ(nasg.sigma, std::exp(20.0f));
    EXPECT_FLOAT_EQ(nasg.alpha, std::exp(-20.0f));
    const float hot[] = {0, 0, 1, 100};
    DecodeSG(sg, hot, 0);
    EXPECT_TRUE(std::isinf(sg.kappa));
}

TEST(LobeDecoding, RandomRawValuesGiveValidLobes) {
    std::mt19937 rng(21);
    std::normal_distribution<float> raw(0.0f, 4.0f);
    for (int k = 0; k < 2000; ++k) {
        float values[7];
        for (float &v : values) v = raw(rng);
        NASG nasg;
        DecodeNASG(nasg, values, 0);
        const Onb &f = nasg.onb;
        for (const float3 &axis : {f.tangent, f.binormal, f.normal}) ASSERT_NEAR(compute::length(axis), 1.0f, 1e-5f);
        ASSERT_NEAR(compute::dot(f.tangent, f.normal), 0.0f, 1e-5f);
        ASSERT_NEAR(compute::dot(f.binormal, f.normal), 0.0f, 1e-5f);
        ASSERT_NEAR(compute::dot(f.tangent, f.binormal), 0.0f, 1e-5f);
        const float3 b = compute::cross(f.normal, f.tangent);
        ASSERT_NEAR(compute::dot(b, f.binormal), 1.0f, 1e-5f); // right-handed
        ASSERT_GT(nasg.sigma, 0.0f);
        ASSERT_GT(nasg.alpha, 0.0f);
        SG sg;
        DecodeSG(sg, values, 2);
        ASSERT_NEAR(compute::length(sg.axis), 1.0f, 1e-5f);
        ASSERT_GT(sg.kappa, 0.0f);
    }
}

} // namespace
} // namespace orvane
