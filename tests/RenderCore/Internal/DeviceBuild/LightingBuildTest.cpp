/*
 * Checks how BuildLighting turns the lights of a scene into the ordered light list and group table
 * of the resource, and which hook it calls for each kind of light. Fixture owns all that the build
 * needs; Add puts a light into the scene, and Build runs the build and returns the names in their
 * final order. The hooks are replaced by recorders, so the calls and the settings in force during
 * them can be compared. ShaderNode keeps a global pointer to the settings it was given, which ties
 * it to the fixture's lifetime.
 */
#include "RenderCore/Internal/DeviceBuild/LightingBuild.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Support/LogCapture.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/RenderSettings.h"
#include "Scene/ShaderGraph/ExecutableNode.h"
#include "Scene/GaussianSplatting.h"
#include "Scene/Light.h"
#include "Scene/Scene.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvane {
namespace {

// A plain node, so that a light graph can hold more than its root.
class PatternNode : public ExecutableNode {
public:
    using ExecutableNode::ExecutableNode;
    // Returns a reference, so the string is static; it has to equal the token registered below, by
    // which CreateNode finds the type.
    const std::string &TypeToken() const override {
        static const std::string token = "lighting_test_pattern";
        return token;
    }
};
// Runs during static initialization, before the tests start, so the token is known when Add
// creates nodes.
const node_registry::AutoRegister registration{
    "lighting_test_pattern", [](const std::string &name) -> ShaderNode * { return new PatternNode(name); }};

struct Fixture {
    // extraNodes adds that many pattern nodes, named after the light ("x_n0", "x_n1"), to make a
    // graph count as textured.
    std::shared_ptr<Light> Add(const std::string &name, int32_t type, const std::string &group, int extraNodes = 0) {
        auto light = Light::CreateLight(name);
        light->type = type;
        light->group = group;
        for (int i = 0; i < extraNodes; ++i) light->CreateNode("lighting_test_pattern", name + "_n" + std::to_string(i));
        scene.AddLight(light);
        return light;
    }

    std::vector<std::string> Build() {
        BuildLighting(scene, resource, settings, &shaderSettings, device, stream, builders);
        std::vector<std::string> names;
        for (const auto &light : resource.lighting.lights) names.push_back(light->name);
        return names;
    }

    Scene scene{"lights", false};
    DeviceResource resource;
    RenderSettings settings;
    ShaderSettings shaderSettings;
    compute::Device device{"cpu", compute::DeviceConfig{}};
    compute::Stream stream = device.create_stream();
    LightPdfBuilders builders;
};

// Groups are numbered along the sorted lights, not in the order of adding: a brings g2 as 0, ab
// the empty group as 1, b brings g1 as 2, and c reuses it. The empty name counts as a group of its
// own.
TEST(LightingBuildTest, NameOrderAndGroupsByFirstAppearance) {
    Fixture f;
    f.Add("b", Light::POINT, "g1");
    f.Add("a", Light::RECT, "g2");
    f.Add("c", Light::DISK, "g1");
    f.Add("ab", Light::POINT, "");
    f.resource.lighting.lightGroups["stale"] = 7;
    EXPECT_EQ(f.Build(), (std::vector<std::string>{"a", "ab", "b", "c"}));
    // Copied into an ordered map, so the comparison does not depend on how the resource stores its
    // groups.
    const std::map<std::string, uint32_t> groups(f.resource.lighting.lightGroups.begin(),
                                                 f.resource.lighting.lightGroups.end());
    EXPECT_EQ(groups, (std::map<std::string, uint32_t>{{"g2", 0}, {"", 1}, {"g1", 2}}));
}

TEST(LightingBuildTest, EmptySceneEmptiesTheTables) {
    Fixture f;
    f.resource.lighting.lights.push_back(Light::CreateLight("old"));
    f.resource.lighting.lightGroups["old"] = 0;
    EXPECT_TRUE(f.Build().empty());
    EXPECT_TRUE(f.resource.lighting.lightGroups.empty());
}

TEST(LightingBuildTest, PdfBuildersRunPerTypeWithJitOn) {
    Fixture f;
    f.Add("dome_plain", Light::DOME, "g");
    // Two extra nodes are what sets this dome apart from dome_plain. The point light has as many
    // and still gets no map call, so both type and graph matter.
    f.Add("dome_textured", Light::DOME, "g", 2);
    f.Add("sdf", Light::SDF, "g");
    f.Add("volume", Light::VOLUME, "g");
    f.Add("point", Light::POINT, "g", 2);
    auto splatLight = f.Add("splats", Light::GAUSSIAN_SPLAT, "g");
    // Matches the id of the splat set added below; the orphan's "gone" matches none.
    splatLight->sourceId = "set0";
    auto orphan = f.Add("splats_orphan", Light::GAUSSIAN_SPLAT, "g");
    orphan->sourceId = "gone";
    f.scene.AddGaussianSplatting(std::make_shared<GaussianSplatting>("set0"));
    // Starts with the setting off, so that seeing it on inside a hook proves that the build
    // switched it.
    f.settings.setBool("jit", false);

    std::vector<std::string> calls;
    bool jitSeen = true;
    const auto record = [&](const std::string &kind) {
        // kind is captured by value because the returned hook outlives this parameter; the rest
        // are locals of the test and can be references.
        return [&, kind](const Light &light, DeviceResource &, compute::Device &, compute::Stream &) {
            calls.push_back(kind + ":" + light.name);
            // Once false it stays false, so a single call with either setting off fails the test.
            // The comparison of calls below rules out a pass with no call made.
            jitSeen = jitSeen && f.settings.jit() && ShaderNode::Settings().jit;
        };
    };
    f.builders.forLight = record("map");
    f.builders.forSDFLight = record("sdf");
    f.builders.forVolumeLight = record("vdb");
    f.builders.forGSLight = [&](const GaussianSplatting &set, const Light &light, DeviceResource &, compute::Device &,
                                compute::Stream &) { calls.push_back("gs:" + light.name + ":" + set.id); };

    test::LogCapture log;
    const std::vector<std::string> names = f.Build();
    EXPECT_EQ(calls, (std::vector<std::string>{"map:dome_textured", "sdf:sdf", "gs:splats:set0", "vdb:volume"}));
    EXPECT_TRUE(jitSeen);
    EXPECT_FALSE(f.settings.jit()) << "the host's value is restored";
    EXPECT_FALSE(ShaderNode::Settings().jit);
    EXPECT_EQ(&ShaderNode::Settings(), &f.shaderSettings);
    EXPECT_EQ(names, (std::vector<std::string>{"dome_plain", "dome_textured", "point", "sdf", "splats", "volume"}))
        << "a splat light without its set is left out";
    EXPECT_NE(log.Text().find("building GS lighting proxy\nbuilding finish\n"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("'splats_orphan'"), std::string::npos) << log.Text();
    // The global pointer refers to the fixture's settings, which end with this test, so it is
    // reset first.
    ShaderNode::SetGlobalSettings(nullptr);
}

} // namespace
} // namespace orvane
