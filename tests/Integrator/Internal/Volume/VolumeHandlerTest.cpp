// The volume handler exists only for a resource with volume data, and a
// clear medium passes every segment unchanged.

#include "Integrator/Internal/Volume/VolumeHandler.h"
#include "Internal/Records/VolumeInstance.h"
#include "Internal/Records/DeviceResource.h"

#include <orvane/compute/Device.h>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using compute::float3;

TEST(VolumeHandler, CreatedOnlyWithVolumeData) {
    EXPECT_EQ(VolumeHandler::CreateVolumeHandler(nullptr), nullptr);
    DeviceResource resource;
    EXPECT_EQ(VolumeHandler::CreateVolumeHandler(&resource), nullptr);

    compute::Device device;
    resource.volumeInstances =
        std::make_shared<compute::Buffer<VolumeInstance>>(device.create_buffer<VolumeInstance>(1));
    const auto handler = VolumeHandler::CreateVolumeHandler(&resource);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->Resource(), &resource);
}

TEST(VolumeHandler, ClearMediumPassesThrough) {
    DeviceResource resource;
    VolumeHandler handler{&resource};
    handler.Initialize();
    SamplerState sampler{LCGGenerator{5, {}}};
    compute::CommittedHit hit{};
    hit.hit_type = compute::HitType::miss;
    const VolumeSample vs = handler.TraversePath(compute::make_ray(float3{0, 0, 0}, float3{0, 0, 1}), hit,
                                                 compute::uint4{}, sampler);
    EXPECT_EQ(vs.weight.x, 1.0f);
    EXPECT_EQ(vs.weight.y, 1.0f);
    EXPECT_EQ(vs.weight.z, 1.0f);
    EXPECT_FALSE(vs.scattered);
    EXPECT_EQ(vs.emission.x + vs.emission.y + vs.emission.z, 0.0f);

    ShaderGlobals sg;
    const float3 tr = handler.Visibility(float3{0, 0, 0}, float3{0, 1, 0}, sg, 10.0f, sampler);
    EXPECT_EQ(tr.x * tr.y * tr.z, 1.0f);
    const LightSample ls = handler.SampleVolumeLighting(&resource, sampler, nullptr, float3{}, float3{0, 0, 1},
                                                        vs.Closure(), true);
    EXPECT_LE(ls.pdf, 0.0f);
}

} // namespace
} // namespace orvane
