#include "Internal/Utility/PackedVertex.h"

#include <gtest/gtest.h>

#include <random>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;

float3 RoundTripNormal(float3 n) {
    VertexAttribute record{};
    VertexAttributeAccessor access(record);
    access.set_normal(n);
    return access.decode_normal();
}

TEST(PackedVertex, ExactCasesAndTheClamp) {
    struct Case {
        float3 in, out;
        float tolerance;
    };
    const Case cases[] = {
        {{0, 1, 0}, {0, 1, 0}, 0.0f},
        {{0, -1, 0}, {0, -1, 0}, 0.0f},
        {{0, 2, 0}, {0, 1, 0}, 0.0f}, // y clamped to 1
        {{0, 0, 1}, {0, 0, 1}, 1e-3f},
        {{-1, 0, 0}, {-1, 0, 0.00097f}, 1e-4f},  // azimuth pi in half is 3.140625
        {{-1, 0, -0.0f}, {-1, 0, -0.00097f}, 1e-4f},
    };
    for (const auto &c : cases) {
        const float3 d = RoundTripNormal(c.in);
        EXPECT_NEAR(d.x, c.out.x, c.tolerance);
        EXPECT_NEAR(d.y, c.out.y, c.tolerance);
        EXPECT_NEAR(d.z, c.out.z, c.tolerance);
    }
    VertexAttribute record{};
    VertexAttributeAccessor access(record);
    access.set_normal({-1, 0, 0});
    EXPECT_EQ(static_cast<float>(record.normal_tangent.x), 3.140625f);
    EXPECT_EQ(static_cast<float>(record.normal_tangent.y), 0.0f);
}

TEST(PackedVertex, RandomUnitVectorsRoundTripWithinHalfPrecision) {
    std::mt19937 rng(7);
    std::normal_distribution<float> gauss;
    std::uniform_real_distribution<float> uniform(-10.0f, 10.0f);
    for (int i = 0; i < 2000; ++i) {
        const float3 n = compute::normalize(float3{gauss(rng), gauss(rng), gauss(rng)});
        const float3 t = compute::normalize(float3{gauss(rng), gauss(rng), gauss(rng)});
        const float2 uv{uniform(rng), uniform(rng)};
        VertexAttribute record{};
        VertexAttributeAccessor access(record);
        access.set_normal(n);
        access.set_tangent(t);
        access.set_uv(uv);
        // Each stored number is off by at most half a unit in the last place of
        // half precision: 2^-12 for y (in [0.5, 1)), 2^-10 for the azimuth (in
        // [2, 4)). Near the poles a small y error is a large angle, so the test
        // compares the stored coordinates rather than the directions.
        for (const auto &[in, out] : {std::pair{n, access.decode_normal()}, std::pair{t, access.decode_tangent()}}) {
            EXPECT_NEAR(compute::length(out), 1.0f, 1e-5f) << i;
            EXPECT_NEAR(out.y, in.y, 2.45e-4f) << i;
            if (std::sqrt(1.0f - out.y * out.y) > 1e-2f) { // the azimuth of a pole is lost
                float da = std::atan2(out.z, out.x) - std::atan2(in.z, in.x);
                if (da > compute::pi) da -= compute::two_pi;
                if (da < -compute::pi) da += compute::two_pi;
                EXPECT_LE(std::abs(da), 1.0e-3f) << i;
            }
        }
        EXPECT_EQ(access.decode_uv().x, uv.x) << "uv is not packed";
        EXPECT_EQ(access.decode_uv().y, uv.y);
    }
}

} // namespace
} // namespace orvane
