// The dome light's importance map: a constant emission gives sin(theta) per
// row, a black one the floor everywhere, and the map is built once per light
// with a slot of its own.

#include "Scene/LightImportanceMap.h"

#include "Internal/Records/DeviceResource.h"
#include "Scene/Light.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"

#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

std::shared_ptr<Light> Dome(const std::string &name, compute::float3 color) {
    std::shared_ptr<Light> dome = Light::CreateLight(name);
    dome->type = Light::DOME;
    dome->color = compute::float4{color.x, color.y, color.z, 0.0f};
    dome->intensity = 3.0f;
    dome->ApplyNode();
    return dome;
}

TEST(LightImportanceMap, WeightsFollowTheEmissionTimesSinTheta) {
    DeviceResource resource;
    compute::Stream stream;
    constexpr uint32_t W = 16, H = 12;
    const std::vector<float> lit =
        LightImportanceWeights(*Dome("lit", {1.0f, 2.0f, 0.0f}), resource, test::TestDevice(), stream, W, H);
    const std::vector<float> black =
        LightImportanceWeights(*Dome("black", {0.0f, 0.0f, 0.0f}), resource, test::TestDevice(), stream, W, H);
    ASSERT_EQ(lit.size(), W * H);
    for (uint32_t y = 0; y < H; ++y) {
        const float s = std::sin(3.1415927f * (y + 0.5f) / H);
        for (uint32_t x = 0; x < W; ++x) {
            EXPECT_NEAR(lit[y * W + x], std::max(3.0f * s, 1e-5f), 1e-5f) << x << ", " << y; // mean of (3, 6, 0)
            EXPECT_EQ(black[y * W + x], 1e-5f);
        }
    }
}

TEST(LightImportanceMap, BuiltOncePerLight) {
    DeviceResource resource;
    resource.textures.textureSlots["wood.png"] = 0u;
    compute::Stream stream;
    const std::shared_ptr<Light> a = Dome("a", {1.0f, 1.0f, 1.0f}), b = Dome("b", {1.0f, 1.0f, 1.0f});
    GeneratePDFForLight(*a, resource, test::TestDevice(), stream);
    const auto first = resource.lighting.lightDistributions.at(LightDistributionKey("a"));
    EXPECT_EQ(resource.textures.textureSlots.at(LightDistributionKey("a")), 1u);
    GeneratePDFForLight(*a, resource, test::TestDevice(), stream);
    EXPECT_EQ(resource.lighting.lightDistributions.at(LightDistributionKey("a")), first)
        << "the second call changes nothing";
    GeneratePDFForLight(*b, resource, test::TestDevice(), stream);
    EXPECT_EQ(resource.textures.textureSlots.at(LightDistributionKey("b")), 2u);
    EXPECT_NE(resource.lighting.lightDistributions.at(LightDistributionKey("b")), first);
}

} // namespace
} // namespace orvane
