// The SDF light's volume estimate against the solid's volume integrated
// another way, its scaling with the light's size, and the degenerate box.

#include "Scene/SDFLightVolume.h"

#include "Internal/Records/DeviceResource.h"
#include "Scene/Light.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"

#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

// The unit solid: the capped cylinder x^2 + z^2 <= r^2, |y| <= r around the
// y axis (r = 0.06) below the plane 0.6 y + 0.8 z = 0.064, integrated along z
// in closed form over a fine grid of (x, y).
double UnitSolidVolume() {
    constexpr double r = 0.06;
    constexpr int n = 2000;
    const double cell = 2.0 * r / n;
    double volume = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double x = -r + (i + 0.5) * cell, y = -r + (j + 0.5) * cell;
            if (x * x >= r * r) continue;
            const double half = std::sqrt(r * r - x * x);
            const double top = std::min(half, (0.064 - 0.6 * y) / 0.8);
            volume += std::max(0.0, top + half) * cell * cell;
        }
    return volume;
}

TEST(SDFLightVolume, EstimatesTheSolidsVolume) {
    const double unit = UnitSolidVolume();
    DeviceResource resource;
    compute::Stream stream;
    for (const compute::float3 size : {compute::float3{1.0f, 1.0f, 1.0f}, compute::float3{2.0f, 0.5f, 3.0f}}) {
        SCOPED_TRACE(size.x);
        std::shared_ptr<Light> light = Light::CreateLight("blob");
        light->type = Light::SDF;
        light->size = size;
        GeneratePDFForSDFLight(*light, resource, test::TestDevice(), stream);
        ASSERT_EQ(resource.lighting.sdfLightPower.count("blob"), 1u);
        const double box = size.x * size.y * size.z;
        const double estimate = resource.lighting.sdfLightPower.at("blob");
        const double expected = unit * box;
        // Binomial error of the count of 2^24 points.
        const double f = expected / box, sigma = box * std::sqrt(f * (1.0 - f) / 16777216.0);
        EXPECT_NEAR(estimate, expected, 4.0 * sigma + 1e-3 * expected);
        // A whole number of points.
        const double count = estimate / box * 16777216.0;
        EXPECT_NEAR(count, std::round(count), 1e-3 * count);
    }
    // A second light gets its own entry; a box of no extent holds nothing.
    std::shared_ptr<Light> flat = Light::CreateLight("flat");
    flat->type = Light::SDF;
    flat->size = compute::float3{1.0f, 0.0f, 1.0f};
    GeneratePDFForSDFLight(*flat, resource, test::TestDevice(), stream);
    EXPECT_EQ(resource.lighting.sdfLightPower.at("flat"), 0.0f);
    EXPECT_EQ(resource.lighting.sdfLightPower.count("blob"), 1u);
}

} // namespace
} // namespace orvane
