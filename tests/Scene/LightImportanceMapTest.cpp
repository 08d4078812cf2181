// The dome light's importance map: a constant emission gives sin(theta) per
// row, a black one the floor everywhere, the map is built once per light
// with a slot of its own, and made again when the light's emission changes.

#include "Scene/LightImportanceMap.h"

#include "Internal/Records/DeviceResource.h"
#include "Internal/NodeRegistry.h"
#include "Internal/Utility/Distributions/Distribution2D.h"
#include "Scene/Light.h"
#include "Scene/ShaderGraph/ExecutableNode.h"
#include "Scene/ShaderGraph/ShaderSettings.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"

#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

// Dome makes the lights that the tests share, setting the fields before ApplyNode, which writes
// them into the root node. One test takes the raw weights, row by row, from
// LightImportanceWeights; the others call GeneratePDFForLight, which keeps the finished
// distribution and its texture slot in the DeviceResource under the light's key. That resource is
// what remembers earlier maps, so a test keeps one across its calls and tells a rebuilt map from a
// kept one by comparing the stored entries.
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
    // The sides differ so that swapped rows and columns would show.
    constexpr uint32_t W = 16, H = 12;
    const std::vector<float> lit =
        LightImportanceWeights(*Dome("lit", {1.0f, 2.0f, 0.0f}), resource, test::TestDevice(), stream, W, H);
    const std::vector<float> black =
        LightImportanceWeights(*Dome("black", {0.0f, 0.0f, 0.0f}), resource, test::TestDevice(), stream, W, H);
    ASSERT_EQ(lit.size(), W * H);
    for (uint32_t y = 0; y < H; ++y) {
        // The sine is taken at the row's center: row 0 of 12 has theta = pi / 24, about 0.131,
        // which gives a lit weight of about 0.39.
        const float s = std::sin(3.1415927f * (y + 0.5f) / H);
        for (uint32_t x = 0; x < W; ++x) {
            EXPECT_NEAR(lit[y * W + x], std::max(3.0f * s, 1e-5f), 1e-5f) << x << ", " << y; // mean of (3, 6, 0)
            // With no emission exactly the floor is left, so the weights still add up to more than
            // zero.
            EXPECT_EQ(black[y * W + x], 1e-5f);
        }
    }
}

TEST(LightImportanceMap, BuiltOncePerLight) {
    DeviceResource resource;
    // Slot 0 is already taken, so the first light's map must get slot 1 and the second light's
    // slot 2.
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

// A sun of radius 0.05 in the dome's (u, v) square around the stored
// "centre", 1000 times as bright as the sky around it.
class SunNode : public ExecutableNode {
public:
    explicit SunNode(std::string name) : ExecutableNode{std::move(name)} {
        AddInput("centre", compute::float2{0.25f, 0.5f});
        AddOutput("out", compute::float3{1.0f});
    }
    const std::string &TypeToken() const override {
        static const std::string token = "test_sun";
        return token;
    }
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override {
        ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
        // The order of these operands is the one Step reads: globals, center, output.
        plan.Emit<&Step>({sg, GetParam<compute::float2>("centre", plan, variables, label),
                          Output(variables, plan, "out", label).Publish<compute::float3>(plan)});
    }
    using ExecutableNode::Execute;

private:
    static void Step(const uint32_t *ops, const PlanLane &l) {
        const compute::float2 d = l.Globals(ops[0]).uv - l.Read<compute::float2>(ops[1]);
        // The squared distance is compared with 0.05 squared, 0.0025. A point 0.03 away gives
        // 0.0009 and is sun; one 0.06 away gives 0.0036 and is sky.
        l.Store(ops[2], compute::float3{compute::dot(d, d) < 0.0025f ? 1000.0f : 1.0f});
    }
};

// The map is made again when anything it is made of changes (the sun's
// place, the light's intensity, the node code's settings), and only then;
// the new map finds the sun where it now is.
TEST(LightImportanceMap, MadeAgainWhenTheEmissionChanges) {
    // Static, so the type is registered once and stays registered for both passes of the loop.
    static const node_registry::AutoRegister sunRegistration{
        "test_sun", [](const std::string &name) -> ShaderNode * { return new SunNode(name); }};
    for (const bool jit : {true, false}) {
        SCOPED_TRACE(jit ? "constants baked" : "constants read from the parameter block");
        ShaderSettings settings;
        settings.jit = jit;
        ShaderNode::SetGlobalSettings(&settings);
        ShaderNode::ResetParameterBlock();
        DeviceResource resource;
        compute::Stream stream;
        const std::shared_ptr<Light> dome = Dome("sky", {1.0f, 1.0f, 1.0f});
        GraphNode *sun = dome->CreateNode("test_sun", "sun").get();
        ASSERT_NE(sun, nullptr);
        dome->ConnectNodes("sky", "emission", "sun", "out");
        const std::string key = LightDistributionKey("sky");
        // Returns a copy of the stored entry, so "first" and "moved" still refer to the old maps
        // after the entry is replaced.
        const auto map = [&] { return resource.lighting.lightDistributions.at(key); };

        GeneratePDFForLight(*dome, resource, test::TestDevice(), stream);
        const auto first = map();
        const compute::float2 before{0.25f, 0.5f}, after{0.75f, 0.3f};
        // The sun is 1000 times as bright as the sky, so a factor of 100 leaves ample room for the
        // sine weights, 1 at v = 0.5 and about 0.81 at v = 0.3.
        EXPECT_GT(first->Pdf(before), 100.0f * first->Pdf(after));
        GeneratePDFForLight(*dome, resource, test::TestDevice(), stream);
        EXPECT_EQ(map(), first) << "nothing changed";

        // This edits the sun node directly, so no ApplyNode is needed; the intensity below is a
        // field of the light and reaches the graph through ApplyNode.
        sun->SetValue("centre", after, false);
        GeneratePDFForLight(*dome, resource, test::TestDevice(), stream);
        const auto moved = map();
        EXPECT_NE(moved, first);
        EXPECT_GT(moved->Pdf(after), 100.0f * moved->Pdf(before)) << "the sun is found where it now is";

        // Doubling the intensity hardly alters the shape of the distribution, but the map must be
        // made again all the same.
        dome->intensity = 6.0f;
        dome->ApplyNode();
        GeneratePDFForLight(*dome, resource, test::TestDevice(), stream);
        EXPECT_NE(map(), moved);
        // The settings object ends with this pass of the loop, so the global pointer to it is
        // cleared first.
        ShaderNode::SetGlobalSettings(nullptr);
    }
}

} // namespace
} // namespace orvane
