// The primary-hit stage's pinhole ray as a table: direction and start for
// the film rescaling, the fit and crop of the film to the image and the
// near plane measured along forward.

#include "Integrator/Internal/Integrators/AurenRT/PrimaryHit.h"

#include "Scene/Camera.h"

#include <orvane/compute/Math.h>

#include <gtest/gtest.h>

#include <cmath>

namespace orvane::test {
namespace {

using compute::float2;
using compute::float3;
using compute::uint2;

KernelCamera Pinhole(float focal, float2 aperture, uint32_t crop, float nearPlane) {
    KernelCamera c;
    c.focalLength = focal;
    c.apertureSize = aperture;
    c.cropAperture = crop;
    c.clippingPlanes = float2{nearPlane, 1e6f};
    c.position[0] = float3{1.0f, 2.0f, 3.0f};
    c.forward[0] = float3{0.0f, 0.0f, 1.0f};
    c.right[0] = float3{1.0f, 0.0f, 0.0f};
    c.up[0] = float3{0.0f, 1.0f, 0.0f};
    return c;
}

TEST(PrimaryHit, CameraRaysFollowTheFilmFitAndTheNearPlane) {
    const float tan60 = std::sqrt(3.0f);
    const struct {
        const char *name;
        KernelCamera camera;
        uint2 size;
        float2 uv;
        float3 direction; // before normalisation
        float tMin;
    } cases[] = {
        // 36 x 24 at 50 is 72 x 48 at 100: the corner is at half the film.
        {"focal 50", Pinhole(50.0f, {36.0f, 24.0f}, 0, 0.1f), {30, 20}, {1.0f, 1.0f}, {36.0f, 24.0f, 100.0f}, -1.0f},
        {"focal 100", Pinhole(100.0f, {72.0f, 48.0f}, 0, 0.1f), {30, 20}, {1.0f, 1.0f}, {36.0f, 24.0f, 100.0f}, -1.0f},
        {"quarter", Pinhole(100.0f, {72.0f, 48.0f}, 0, 0.1f), {30, 20}, {0.25f, 0.75f}, {-18.0f, 12.0f, 100.0f}, -1.0f},
        // Film aspect 1.5 on a square image: cropped to 24 x 24, fitted to
        // 36 x 36.
        {"crop", Pinhole(100.0f, {36.0f, 24.0f}, 1, 0.1f), {16, 16}, {1.0f, 1.0f}, {12.0f, 12.0f, 100.0f}, -1.0f},
        {"fit", Pinhole(100.0f, {36.0f, 24.0f}, 0, 0.1f), {16, 16}, {1.0f, 1.0f}, {18.0f, 18.0f, 100.0f}, -1.0f},
        // The near plane at 0.5: on axis the ray starts at 0.5, at 60
        // degrees from forward at twice that.
        {"near on axis", Pinhole(100.0f, {400.0f, 400.0f}, 0, 0.5f), {8, 8}, {0.5f, 0.5f}, {0.0f, 0.0f, 1.0f}, 0.5f},
        {"near at 60", Pinhole(100.0f, {400.0f, 400.0f}, 0, 0.5f), {8, 8}, {0.5f + 100.0f * tan60 / 400.0f, 0.5f},
         {tan60, 0.0f, 1.0f}, 1.0f},
    };
    for (const auto &c : cases) {
        const compute::Ray ray = CameraRay(c.camera, c.size, c.uv);
        const float3 d = compute::ray_direction(ray), want = compute::normalize(c.direction);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(d[k], want[k], 1e-5f) << c.name << " axis " << k;
        const float3 o = compute::ray_origin(ray);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(o[k], c.camera.position[0][k]) << c.name;
        if (c.tMin >= 0.0f) {
            EXPECT_NEAR(compute::ray_t_min(ray), c.tMin, 1e-5f) << c.name;
        }
    }
}

} // namespace
} // namespace orvane::test
