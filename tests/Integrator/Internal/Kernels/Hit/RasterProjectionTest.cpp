#include "Integrator/Internal/Kernels/Hit/RasterProjection.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;
using compute::uint2;

// A camera at the origin looking down +z (right +x, up +y) for sample 0, and
// the same orientation moved to (1, 0, 0) for sample 1.
KernelCamera MakeCamera(float filmWidth, float filmHeight, uint32_t crop) {
    KernelCamera c;
    c.focalLength = 35.0f;
    c.apertureSize = float2{filmWidth, filmHeight};
    c.cropAperture = crop;
    for (int s = 0; s < 2; ++s) {
        c.position[s] = float3{static_cast<float>(s), 0, 0};
        c.forward[s] = float3{0, 0, 1};
        c.right[s] = float3{1, 0, 0};
        c.up[s] = float3{0, 1, 0};
    }
    return c;
}

// The pinhole at unit distance: a point (X, Y, Z) in camera space lands at
// ((X/Z) / (w/2) / 2 + 1/2) width, w the framed film width over the focal
// length (and alike for y).
TEST(RasterProjection, MatchesThePinholeWithTheFilmFramed) {
    struct Case {
        const char *name;
        float filmW, filmH;
        uint32_t crop;
        uint2 resolution;
        float framedW, framedH; // film size at unit distance after framing
    };
    const float f = 35.0f;
    const Case cases[] = {
        // 36 x 24 (3:2) on a 2:1 image: cropping cuts the height, fitting widens.
        {"crop, wider image", 36, 24, 1, {200, 100}, 36 / f, 18 / f},
        {"fit, wider image", 36, 24, 0, {200, 100}, 48 / f, 24 / f},
        // On a square image: cropping cuts the width, fitting grows the height.
        {"crop, square image", 36, 24, 1, {100, 100}, 24 / f, 24 / f},
        {"fit, square image", 36, 24, 0, {100, 100}, 36 / f, 36 / f},
        {"equal aspects", 36, 24, 1, {300, 200}, 36 / f, 24 / f},
        {"equal aspects, fit", 36, 24, 0, {300, 200}, 36 / f, 24 / f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const KernelCamera camera = MakeCamera(c.filmW, c.filmH, c.crop);
        const float w = static_cast<float>(c.resolution.x), h = static_cast<float>(c.resolution.y);
        struct Point {
            float fx, fy; // position on the framed film, -1..1
            float z;
        };
        const Point points[] = {{0, 0, 10}, {1, 1, 4}, {-1, 0.5f, 2}, {0.25f, -0.75f, 7}};
        for (const Point &p : points) {
            const float3 world{p.fx * 0.5f * c.framedW * p.z, p.fy * 0.5f * c.framedH * p.z, p.z};
            const float2 r = GetRasterPosition(camera, world, 0u, c.resolution);
            EXPECT_NEAR(r.x, (p.fx * 0.5f + 0.5f) * w, 1e-3f) << p.fx;
            EXPECT_NEAR(r.y, (p.fy * 0.5f + 0.5f) * h, 1e-3f) << p.fy;
        }
    }
}

TEST(RasterProjection, EachSampleUsesItsOwnPose) {
    const KernelCamera camera = MakeCamera(36, 24, 1);
    const uint2 resolution{300, 200};
    const float3 ahead{1, 0, 10}; // on the axis of sample 1
    const float2 r1 = GetRasterPosition(camera, ahead, 1u, resolution);
    EXPECT_NEAR(r1.x, 150.0f, 1e-4f);
    EXPECT_NEAR(r1.y, 100.0f, 1e-4f);
    const float2 r0 = GetRasterPosition(camera, ahead, 0u, resolution);
    // 0.1 at unit distance, against a half film width of 18/35.
    EXPECT_NEAR(r0.x, (0.1f / (18.0f / 35.0f) * 0.5f + 0.5f) * 300.0f, 1e-3f);
}

} // namespace
} // namespace orvane
