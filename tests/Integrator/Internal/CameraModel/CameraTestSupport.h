#pragma once
// The camera the camera-model tests start from: a 50 mm lens on a
// 36 × 24 mm film back at `position`, looking down −z with +y up (up =
// right × forward), the same at both motion keys. Each test sets the stop,
// focus and depth-of-field fields it is about.

#include "Scene/Camera.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::test {

inline KernelCamera MakeFilmBackCamera(const compute::float3 &position) {
    KernelCamera c;
    c.focalLength = 0.05f;
    c.apertureSize = compute::float2{0.036f, 0.024f};
    for (int k = 0; k < 2; ++k) {
        c.position[k] = position;
        c.forward[k] = compute::float3{0.0f, 0.0f, -1.0f};
        c.right[k] = compute::float3{1.0f, 0.0f, 0.0f};
        c.up[k] = compute::float3{0.0f, 1.0f, 0.0f};
    }
    return c;
}

inline void ExpectNear(const compute::float3 &a, const compute::float3 &b, float eps, const std::string &what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

} // namespace orvane::test
