// The fog node on its own: parameters, and what it does without the AOVs it
// needs.
#include "Scene/Internal/PostProcessFog.h"

#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/Support/LogCapture.h"
#include "Internal/Support/SyntheticAOVs.h"
#include "Scene/Camera.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvane {
namespace {

using compute::float4;

class PostProcessFogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SharedKernels::Reset();
        SharedKernels::Manager()->Init(&device);
    }
    void TearDown() override { SharedKernels::Reset(); }
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
};

TEST_F(PostProcessFogTest, Parameters) {
    PostProcessFog fog{"fog"};
    EXPECT_EQ(fog.Type(), POST_PROCESS_FOG);
    std::vector<std::string> names;
    for (const auto &[name, param] : fog.Inputs()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"color", "density", "height_decay", "height_horizon", "in", "max_depth",
                                               "phase", "scale"}));
    EXPECT_EQ(fog.ValueType("color"), GRAPH_DATA_FLOAT3);
    EXPECT_EQ(fog.Inputs().at("color").vectorValue.w, 1.0f);
    EXPECT_EQ(fog.Inputs().at("density").floatValue, 0.3f);
    EXPECT_EQ(fog.Inputs().at("max_depth").floatValue, 10000.0f);
    EXPECT_EQ(fog.Inputs().at("scale").floatValue, 1.0f);
    EXPECT_EQ(fog.Outputs().at("out").type, GRAPH_DATA_IMAGE);
}

TEST_F(PostProcessFogTest, WithoutFogItDoesNothingAndWithoutDepthSegmentsAreMaxDepthLong) {
    test::LogCapture log;
    {
        test::SyntheticAOVs frame{8, 8, {{"depth", ""}}};
        frame.Fill("beauty", {0.5f, 0.5f, 0.5f, 1.0f});
        PostProcessFog fog{"fog"};
        fog.Initialize(device, &frame.resource, 8, 8, NodeMap{});
        fog.Execute(KernelCamera{}, 0, stream, 2);
        stream.synchronize();
        EXPECT_NE(log.Text().find("Fog feature requires fog buffer"), std::string::npos);
        EXPECT_EQ(frame.Sum("beauty", 3, 3).x, 0.5f) << "no fog AOV: the node stays idle";
    }
    log.Clear();
    test::SyntheticAOVs frame{8, 8, {{"fog", ""}}};
    frame.Fill("beauty", {0.5f, 0.5f, 0.5f, 0.25f});
    PostProcessFog fog{"fog"};
    fog.SetValue("max_depth", 2.0f, false);
    fog.Initialize(device, &frame.resource, 8, 8, NodeMap{});
    EXPECT_NE(log.Text().find("Fog feature requires depth buffer"), std::string::npos);
    fog.Execute(KernelCamera{}, 0, stream, 2);
    stream.synchronize();
    const float T = std::exp(-0.3f * 2.0f);
    EXPECT_NEAR(frame.Sum("beauty", 3, 3).x, 0.5f * T, 1e-6f);
    EXPECT_EQ(frame.Sum("beauty", 3, 3).w, 1.0f) << "the composite writes alpha 1";
    EXPECT_NEAR(frame.Sum("fog", 3, 3).w, 1.0f - T, 1e-6f);
}

} // namespace
} // namespace orvane
