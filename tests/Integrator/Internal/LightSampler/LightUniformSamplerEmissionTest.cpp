// What the light table's emission plans give a user: a diffuse plane under an
// IES point light receives I(theta) cos / d^2, photons of a shaped light
// carry its shaping in their direction, and a dome driven by a texture
// gives the same irradiance sampled through its importance map as sampled
// uniformly, with less variance.

#include "Integrator/Internal/LightSampler/LightUniformSampler.h"
#include "Integrator/Internal/LightSampler/LightSamplerTestSupport.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/LightImportanceMap.h"
#include "Scene/ShaderGraph/ExecutableNode.h"
#include "Scene/Textures/IESProfile.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Image.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;
using compute::float4;

constexpr float kDeg = 0.017453292f;

// A rotationally symmetric profile, brightest straight down its axis.
IESProfile Beam() {
    IESProfile p;
    p.horizontalAngles = {0.0f};
    p.candela.emplace_back();
    for (int k = 0; k <= 6; ++k) {
        const float v = 30.0f * static_cast<float>(k);
        p.verticalAngles.push_back(v);
        p.candela[0].push_back(120.0f + 80.0f * std::cos(v * kDeg));
        p.maximum = std::max(p.maximum, p.candela[0].back());
    }
    return p;
}

TEST(LightUniformSamplerEmission, DiffusePlaneUnderAnIesPointLight) {
    const IESProfile profile = Beam();
    const std::vector<float> texels = GenerateIESTexture(profile, 256, 128);
    compute::Image<float> image{compute::PixelStorage::FLOAT1, 256u, 128u, 1u};
    compute::Stream stream;
    stream << image.copy_from(texels.data());
    DeviceResource resource;
    resource.textures.textureBindless = std::make_shared<compute::BindlessArray>(64u);
    resource.textures.textureBindless->emplace_on_update(7u, image, compute::TextureSampler::linear_point_edge());
    stream << resource.textures.textureBindless->update();
    stream.synchronize();
    resource.textures.textureSlots["beam.ies"] = 7u;

    // 2 units above the plane z = 0, facing down.
    const float3 light{0.3f, -0.2f, 2.0f};
    auto l = test::MakeTestLight("lamp", Light::POINT, light, float3{0, 0, -1}, float3{0, 0, 0}, 3.0f);
    l->color = float4{1.0f, 0.5f, 0.25f, 0.0f};
    l->iesFile = "beam.ies";
    LightUniformSampler sampler;
    sampler.BuildFromLights({l}, &resource);
    ASSERT_EQ(sampler.LightCount(), 1u);

    for (const float2 xy : {float2{0.3f, -0.2f}, float2{1.0f, 0.1f}, float2{-1.5f, 1.2f}, float2{2.5f, -2.0f},
                            float2{-4.0f, -3.0f}}) {
        const float3 p{xy.x, xy.y, 0.0f};
        const float3 toPoint = p - light;
        const float d = compute::length(toPoint);
        const float cosSurface = light.z / d;
        const float theta = std::acos(std::clamp(-toPoint.z / d, -1.0f, 1.0f)) / kDeg;
        const double expected = 3.0 * profile.Evaluate(0.0f, theta) / profile.maximum * cosSurface / (d * d);
        const double nee = test::NeeIrradiance(sampler, p, float3{0, 0, 1}, 16, 5u);
        EXPECT_NEAR(nee, expected, 0.01 * expected) << "point (" << xy.x << ", " << xy.y << "), theta " << theta;
    }
}

// Photons read a shaped light's emission in their own direction: the reverse
// of it is the direction toward the light that the shaping weighs, so that a
// spot's photons leave within its cone as its light does.
TEST(LightUniformSamplerEmission, PhotonsReadAShapedLightInTheirDirection) {
    auto l = test::MakeTestLight("spot", Light::POINT, float3{0.0f, 0.0f, 2.0f}, float3{0, 0, -1}, float3{0, 0, 0}, 3.0f);
    l->color = float4{1.0f, 0.5f, 0.25f, 0.0f};
    const auto &shaping = l->CreateNode("light_shaping", "shaping");
    ASSERT_TRUE(shaping);
    shaping->SetValue("color", float3{1.0f, 0.5f, 0.25f}, false);
    shaping->SetValue("cone_angle", 30.0f, false);
    shaping->SetValue("focus", 2.0f, false);
    l->ConnectNodes("shaping", "out", "spot", "emission");
    DeviceResource resource;
    LightUniformSampler sampler;
    sampler.BuildFromLights({l}, &resource);
    ASSERT_EQ(sampler.LightCount(), 1u);
    // Photons leaving straight down, 20 degrees off the axis, and 40.
    const auto photon = [&](float degrees) {
        const float a = degrees * kDeg;
        return sampler.EvaluateLightEmission(&resource, 0u, float2{}, -float3{std::sin(a), 0.0f, -std::cos(a)});
    };
    const float3 axis = photon(0.0f), inside = photon(20.0f), outside = photon(40.0f);
    EXPECT_NEAR(axis.x, 3.0f, 1e-5f);
    EXPECT_NEAR(axis.z, 0.75f, 1e-5f);
    const float focus = std::cos(20.0f * kDeg) * std::cos(20.0f * kDeg);
    EXPECT_NEAR(inside.y, 1.5f * focus, 1e-5f);
    EXPECT_EQ(outside.x + outside.y + outside.z, 0.0f);
}

// A shaping of constant inputs is evaluated without the light's plan; the
// same light read through its plan (an input marked animated keeps it
// there) gives the same floats in every direction, for a cone with a soft
// edge, a tinted focus and both, on each kind of light that takes shaping.
TEST(LightUniformSamplerEmission, AConstantShapingReadsAsItsPlanDoes) {
    struct Shaping {
        float cone, softness, focus;
        float3 tint;
    };
    const Shaping shapings[] = {{30.0f, 0.3f, 0.0f, float3{0.0f}},
                                {180.0f, 0.0f, 2.0f, float3{0.2f, 0.1f, 0.0f}},
                                {45.0f, 0.5f, 1.5f, float3{0.0f, 0.3f, 0.6f}}};
    const Light::TYPE types[] = {Light::POINT, Light::RECT, Light::DISK, Light::CYLINDER};
    for (const Light::TYPE type : types)
        for (const Shaping &shaping : shapings) {
            const auto make = [&](bool animated) {
                auto l = test::MakeTestLight("lamp", type, float3{0.0f, 0.0f, 2.0f}, float3{0.2f, 0.1f, -1.0f},
                                             float3{0.5f, 0.5f, 0.0f}, 3.0f);
                const auto &node = l->CreateNode("light_shaping", "shaping");
                node->SetValue("color", float3{1.0f, 0.5f, 0.25f}, false);
                node->SetValue("cone_angle", shaping.cone, false);
                node->SetValue("cone_softness", shaping.softness, false);
                node->SetValue("focus", shaping.focus, false);
                node->SetValue("focus_tint", shaping.tint, false);
                node->MarkAnimated("focus", animated);
                l->ConnectNodes("shaping", "out", "lamp", "emission");
                return l;
            };
            DeviceResource resource;
            LightUniformSampler direct, planned;
            direct.BuildFromLights({make(false)}, &resource);
            planned.BuildFromLights({make(true)}, &resource);
            ASSERT_EQ(direct.LightCount(), 1u);
            ASSERT_EQ(planned.LightCount(), 1u);
            // Directions over the whole sphere (a Fibonacci spiral).
            int lit = 0;
            for (int k = 0; k < 2000; ++k) {
                const float z = 1.0f - (2.0f * k + 1.0f) / 2000.0f, r = std::sqrt(1.0f - z * z);
                const float phi = 2.39996323f * static_cast<float>(k);
                const float3 w{r * std::cos(phi), r * std::sin(phi), z};
                const float3 a = direct.EvaluateLightEmission(&resource, 0u, float2{}, w);
                const float3 b = planned.EvaluateLightEmission(&resource, 0u, float2{}, w);
                ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z)
                    << "type " << type << ", cone " << shaping.cone << ", direction " << k << ": (" << a.x << ", "
                    << a.y << ", " << a.z << ") against the plan's (" << b.x << ", " << b.y << ", " << b.z << ")";
                lit += a.x > 0.0f;
            }
            EXPECT_GT(lit, 50) << "the shaping lets light through";
        }
}

// A dome emission with a bright patch: 1 + 40 exp(-|uv - (0.3, 0.4)|^2 / 0.004).
float3 Patch(const float2 &uv) {
    const float du = uv.x - 0.3f, dv = uv.y - 0.4f;
    const float f = 1.0f + 40.0f * std::exp(-(du * du + dv * dv) / 0.004f);
    return float3{f, 0.5f * f, 0.25f * f};
}

class PatchNode : public ExecutableNode {
public:
    explicit PatchNode(std::string name) : ExecutableNode{std::move(name)} { AddOutput("out", float3{0.0f}); }
    const std::string &TypeToken() const override {
        static const std::string token = "test_dome_patch";
        return token;
    }
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override {
        ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
        plan.Emit<&Step>({sg, Output(variables, plan, "out", label).Publish<float3>(plan)});
    }
    using ExecutableNode::Execute;

private:
    static void Step(const uint32_t *ops, const PlanLane &l) { l.Store(ops[1], Patch(l.Globals(ops[0]).uv)); }
};

struct Estimate {
    double mean, variance;
};

// Irradiance at a point whose normal looks at the patch (of a dome facing
// +x with up +z: the dome's u = 0.3, v = 0.4 lies along (-l.x, l.y, -l.z)).
Estimate DomeIrradiance(const LightUniformSampler &sampler, int count) {
    SamplerState s1 = test::MakeSamplerState(9u, 1u), s2 = test::MakeSamplerState(9u, 2u);
    const float theta = 0.4f * 3.1415927f, phi = 0.8f * 2.0f * 3.1415927f;
    const float3 l{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
    ShaderGlobals g;
    g.normal = g.geometricNormal = compute::normalize(float3{-l.x, l.y, -l.z} + float3{0.1f, 0.0f, 0.1f});
    double sum = 0.0, squares = 0.0;
    for (int i = 0; i < count; ++i) {
        LightSample s;
        sampler.SampleLightEmission(nullptr, s, g, s1, s2);
        const float cosL = compute::dot(s.direction, g.normal);
        double x = 0.0;
        if (s.pdf > 0.0f && cosL > 0.0f) x = s.radiance.x * cosL / (static_cast<double>(s.pdf) * s.selectionPdf);
        sum += x;
        squares += x * x;
    }
    const double mean = sum / count;
    return {mean, squares / count - mean * mean};
}

TEST(LightUniformSamplerEmission, TexturedDomeImportanceAgreesWithUniform) {
    static const node_registry::AutoRegister patch{
        "test_dome_patch", [](const std::string &name) -> ShaderNode * { return new PatchNode(name); }};
    auto dome = test::MakeTestLight("sky", Light::DOME, float3{0.0f}, float3{1, 0, 0}, float3{1, 1, 1}, 2.0f);
    dome->up = float3{0, 0, 1};
    dome->CreateNode("test_dome_patch", "patch");
    dome->ConnectNodes("sky", "emission", "patch", "out");
    dome->ApplyNode();

    DeviceResource resource;
    compute::Stream stream;
    GeneratePDFForLight(*dome, resource, test::TestDevice(), stream);
    ASSERT_EQ(resource.lighting.lightDistributions.count(LightDistributionKey("sky")), 1u);
    ASSERT_EQ(resource.textures.textureSlots.count(LightDistributionKey("sky")), 1u);

    LightUniformSampler importance, uniform;
    importance.BuildFromLights({dome}, &resource);
    uniform.BuildFromLights({dome}, nullptr);
    const Estimate a = DomeIrradiance(importance, 40000), b = DomeIrradiance(uniform, 40000);
    const double sigma = std::sqrt(a.variance / 40000 + b.variance / 40000);
    EXPECT_NEAR(a.mean, b.mean, 4.0 * sigma) << "importance " << a.mean << ", uniform " << b.mean;
    EXPECT_LT(a.variance, 0.5 * b.variance);
}

} // namespace
} // namespace orvane
