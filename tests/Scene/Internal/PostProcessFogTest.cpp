// The fog node on its own: parameters, and what it does without the AOVs it
// needs.
#include "Scene/Internal/PostProcessFog.h"

#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/Support/LogCapture.h"
#include "Internal/Support/SyntheticAOVs.h"
#include "Scene/Camera.h"
#include "Scene/Internal/FogKernels.h"
#include "Scene/Light.h"

#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/Sampler/Sampler.h"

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

TEST_F(PostProcessFogTest, InScatteredLightAgreesWithQuadratureAlongTheRay) {
    // One point light beside a narrow camera looking down +z through
    // homogeneous, forward-scattering fog to a depth of 4. The node's
    // estimate (one scatter distance and one light sample per sample)
    // against a quadrature of sigma_s HG T(t) Le(t) over the segment, with
    // Le(t) from the same light sampler.
    constexpr uint32_t size = 9;
    test::SyntheticAOVs frame{size, size, {{"fog", ""}, {"depth", ""}}};
    frame.Fill("depth", {4.0f, 0.0f, 0.0f, 1.0f});
    frame.Fill("beauty", {0.0f, 0.0f, 0.0f, 1.0f});
    auto light = Light::CreateLight("key");
    light->type = Light::POINT;
    light->position = compute::float3{1.0f, 0.0f, 2.0f};
    light->size = compute::float3{0.0f}; // a point, not a sphere
    light->intensity = 2.0f;
    frame.resource.lighting.lights = {light};
    frame.resource.geometry.sceneLower = compute::float3{-10.0f};
    frame.resource.geometry.sceneUpper = compute::float3{10.0f};

    const float density = 0.5f, scattering = 0.8f, g = 0.3f;
    PostProcessFog fog{"fog"};
    fog.SetValue("density", density, false);
    fog.SetValue("color", compute::float3{scattering, scattering, scattering}, false);
    fog.SetValue("phase", g, false);
    KernelCamera camera;
    camera.focalLength = 20.0f; // a field of view of about 3 degrees
    fog.Initialize(device, &frame.resource, size, size, NodeMap{});
    constexpr uint32_t samples = 8192;
    fog.Execute(camera, 0, stream, samples);
    stream.synchronize();
    // The mean of the central 3 x 3 pixels: their rays differ by a tenth of a
    // degree, symmetrically about the centre's.
    float estimate = 0.0f;
    for (uint32_t y = size / 2 - 1; y <= size / 2 + 1; ++y)
        for (uint32_t x = size / 2 - 1; x <= size / 2 + 1; ++x) estimate += frame.Sum("fog", x, y).x / 9.0f;


    const auto lights = LightSampler::GetSampler(&device, &frame.resource, 1);
    const auto generator = Sampler::GetSampler(SAMPLER_TYPE_LCG, 0u, &device, nullptr);
    SamplerState state = generator->init(compute::uint2{0u, 0u}, 0u, 0u);
    const compute::float3 d{0.0f, 0.0f, 1.0f};
    double reference = 0.0;
    constexpr int steps = 4000;
    for (int k = 0; k < steps; ++k) {
        const float t = 4.0f * (float(k) + 0.5f) / float(steps);
        ShaderGlobals globals{SHADER_GLOBAL_SURFACE};
        globals.position = d * t;
        globals.geometricNormal = d;
        float pdf = 0.0f;
        const compute::uint index = lights->SampleLightIndex(globals, state, state, pdf);
        LightSample sample;
        lights->SampleLightEmission(&frame.resource, index, sample, globals, state, state);
        ASSERT_GT(pdf * sample.pdf, 0.0f);
        const double Le = sample.radiance.x / (double(sample.pdf) * pdf);
        // Henyey-Greenstein with g > 0 forward: the light keeps its direction
        // when it comes from straight ahead (sample.direction = d).
        const double c = compute::dot(d, sample.direction);
        const double phase = (1.0 - g * g) / (4.0 * 3.14159265358979 * std::pow(1.0 + g * g - 2.0 * g * c, 1.5));
        reference += phase * scattering * std::exp(-density * t) * Le * (4.0 / steps);
    }
    EXPECT_GT(reference, 0.0);
    EXPECT_NEAR(estimate, reference, 0.03 * reference) << "estimate " << estimate << ", quadrature " << reference;
}

} // namespace
} // namespace orvane
