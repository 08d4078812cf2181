// The scene light: its graph invariants, what ApplyNode writes into the
// root node (defaults, color temperature, the "pdf" rules, excluded sets),
// and the IES node put in front of the emission.

#include "Scene/SceneTestSupport.h"

#include "Internal/Records/DeviceKeys.h"
#include "Internal/Utility/ColorTransform.h"
#include "Scene/Light.h"

#include <functional>

namespace orvane {
namespace {

using compute::float3;
using compute::float4;

// Stand-ins with the parameters of the light nodes, registered only when the
// library does not provide those node types yet.
class TestLightNode : public ShaderNode {
public:
    // Several of these values differ from what a new light writes, such as "spot_angle" 0 against
    // 45 and "dir" (0, 0, 0) against (0, 0, 1), so the defaults test can tell that ApplyNode did
    // the writing.
    explicit TestLightNode(std::string name) : ShaderNode{std::move(name)} {
        for (const char *p : {"position", "dir", "up", "size", "emission"}) AddInput(p, float3{0.0f, 0.0f, 0.0f});
        AddInput("type", 0);
        AddInput("intensity", 1.0f);
        AddInput("multipliers", float4{1.0f, 1.0f, 1.0f, 0.0f});
        for (const char *p : {"pdf", "group", "exclude_sets"}) AddInput(p, NodeParam{""});
        for (const char *p : {"spot", "cast_shadow", "portal"}) AddInput(p, 0);
        AddInput("spot_angle", 0.0f);
        AddInput("softness", 0.0f);
        AddInput("light_multiplier", float3{1.0f, 1.0f, 1.0f});
    }
    const std::string &TypeToken() const override {
        // The function returns a reference, so the string has to outlive the call.
        static const std::string token = "light";
        return token;
    }
};

class TestIesNode : public ShaderNode {
public:
    // ApplyNode addresses these parameters by name: it fills "color" and "ies_texture" and links
    // "out" into the light's emission.
    explicit TestIesNode(std::string name) : ShaderNode{std::move(name)} {
        AddInput("color", float3{1.0f, 1.0f, 1.0f});
        AddInput("ies_texture", NodeParam{""});
        AddOutput("out", float3{0.0f, 0.0f, 0.0f});
    }
    const std::string &TypeToken() const override {
        static const std::string token = "light_ies";
        return token;
    }
};

// Finds out whether a type exists by creating a throwaway node, which the unique_ptr frees again.
// The registrations sit in a static vector so that they last for the whole run and not just for
// this call.
void RegisterIfMissing(const std::string &token, node_registry::NodeFactory factory) {
    static std::vector<std::unique_ptr<node_registry::AutoRegister>> registrations;
    if (std::unique_ptr<ShaderNode>{node_registry::CreateNode(token, "probe")}) return;
    registrations.push_back(std::make_unique<node_registry::AutoRegister>(token, std::move(factory)));
}

class LightTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, since creating a light already needs its node
    // type.
    static void SetUpTestSuite() {
        RegisterIfMissing("light", [](const std::string &n) -> ShaderNode * { return new TestLightNode(n); });
        RegisterIfMissing("light_ies", [](const std::string &n) -> ShaderNode * { return new TestIesNode(n); });
        test::RegisterTextureReaderNode();
    }
    // The root node carries the light's own name, which is why that name finds it. The result
    // refers into the node, so a later ApplyNode can change what it shows.
    static const NodeParam &Param(const Light &light, const std::string &name) {
        return light.Node(light.name)->Inputs().at(name);
    }
    // Compares the first n components only; for three-component inputs the fourth is left out.
    static void ExpectVector(const NodeParam &p, float4 v, int n) {
        for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(p.vectorValue[i], v[i]) << i;
    }
};

TEST_F(LightTest, NewLightAppliedWritesTheDefaults) {
    std::shared_ptr<Light> light = Light::CreateLight("key");
    EXPECT_EQ(light->GraphName(), "key");
    EXPECT_EQ(light->RootName(), "key");
    ASSERT_NE(light->RootNode(), nullptr);
    light->ApplyNode();
    EXPECT_EQ(Param(*light, "type").intValue, 0);
    ExpectVector(Param(*light, "position"), float4{0, 0, 0, 0}, 3);
    ExpectVector(Param(*light, "dir"), float4{0, 0, 1, 0}, 3);
    ExpectVector(Param(*light, "up"), float4{0, 1, 0, 0}, 3);
    ExpectVector(Param(*light, "size"), float4{1, 1, 1, 0}, 3);
    ExpectVector(Param(*light, "emission"), float4{1, 1, 1, 0}, 3);
    ExpectVector(Param(*light, "multipliers"), float4{1, 1, 1, 0}, 4);
    EXPECT_EQ(Param(*light, "intensity").floatValue, 1.0f);
    EXPECT_EQ(Param(*light, "cast_shadow").intValue, 1);
    EXPECT_EQ(Param(*light, "portal").intValue, 0);
    EXPECT_EQ(Param(*light, "group").stringValue, "default");
    EXPECT_EQ(Param(*light, "spot").intValue, 0);
    EXPECT_EQ(Param(*light, "spot_angle").floatValue, 45.0f);
    EXPECT_EQ(Param(*light, "softness").floatValue, 0.0f);
    EXPECT_EQ(Param(*light, "exclude_sets").stringValue, "");
    EXPECT_EQ(Param(*light, "pdf").stringValue, ""); // a single node: not written
}

TEST_F(LightTest, EmissionTakesTheColorTemperature) {
    std::shared_ptr<Light> light = Light::CreateLight("warm");
    // The channels differ and one exceeds 1, so a swap or a clamp would show.
    light->color = float4{0.5f, 1.0f, 2.0f, 0.0f};
    light->intensity = 7.0f; // not folded into the emission
    // Temperatures of 0 and below mean no tint, so the emission stays (0.5, 1, 2). The other two
    // multiply each channel by the tint.
    for (const float kelvin : {0.0f, -100.0f, 6500.0f, 3000.0f}) {
        SCOPED_TRACE(kelvin);
        light->temperature = kelvin;
        light->ApplyNode();
        const float3 tint = kelvin > 0.0f ? ColorTemperatureToRGB(kelvin) : float3{1.0f, 1.0f, 1.0f};
        ExpectVector(Param(*light, "emission"), float4{0.5f * tint.x, tint.y, 2.0f * tint.z, 0.0f}, 3);
    }
}

TEST_F(LightTest, PdfByTypeSourceAndGraph) {
    struct Case {
        const char *what;
        int32_t type;
        std::string sourceId;
        bool linkedNode, ies;
        std::string expected; // "" with `untouched` means not written
        bool untouched = false;
    };
    // A mesh uses its source id alone, while an SDF joins the light's name and the source with a
    // bar and keeps the bar when the source is empty. The splat takes the light's own key although
    // it has a source.
    const Case cases[] = {
        {"mesh with a source", Light::MESH, "body", false, false, "body"},
        {"mesh without a source, one node", Light::MESH, "", false, false, "", true},
        {"mesh without a source, a textured graph", Light::MESH, "", true, false, LightDistributionKey("L")},
        {"volume without a source", Light::VOLUME, "", false, false, ""},
        {"SDF", Light::SDF, "shape", false, false, "L|shape"},
        {"SDF without a source", Light::SDF, "", false, false, "L|"},
        {"splat", Light::GAUSSIAN_SPLAT, "gs", false, false, LightDistributionKey("L")},
        {"dome with a texture", Light::DOME, "", true, false, LightDistributionKey("L")},
        {"dome with a texture and an IES profile", Light::DOME, "", true, true, "", true},
        {"point, one node", Light::POINT, "", false, false, "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<Light> light = Light::CreateLight("L");
        // The marker tells an empty "pdf" that was written from one that was not touched: the
        // volume without a source ends as "", the single-node point light keeps "earlier".
        light->Node("L")->SetValue("pdf", "earlier", false);
        light->type = c.type;
        light->sourceId = c.sourceId;
        // The node is added but not connected; its presence in the graph is enough for these
        // cases.
        if (c.linkedNode) light->CreateNode("scene_test_texture", "map");
        if (c.ies) light->iesFile = "profile.ies";
        light->ApplyNode();
        EXPECT_EQ(Param(*light, "pdf").stringValue, c.untouched ? std::string{"earlier"} : c.expected);
    }
}

TEST_F(LightTest, ExcludedSetsEndInCommas) {
    std::shared_ptr<Light> light = Light::CreateLight("L");
    // A comma follows the last name too, so even a single set ends in one.
    light->excludeSets = {"walls"};
    light->ApplyNode();
    EXPECT_EQ(Param(*light, "exclude_sets").stringValue, "walls,");
    light->excludeSets = {"a", "b"};
    light->ApplyNode();
    const std::string joined = Param(*light, "exclude_sets").stringValue;
    // The sets have no fixed order, so either one is accepted.
    EXPECT_TRUE(joined == "a,b," || joined == "b,a,") << joined;
}

TEST_F(LightTest, IesProfileFeedsTheEmissionOnce) {
    std::shared_ptr<Light> light = Light::CreateLight("spot");
    light->iesFile = "beam.ies";
    light->color = float4{1.0f, 0.5f, 0.25f, 0.0f};
    light->ApplyNode();
    // The second ApplyNode runs with a new color to show that the existing profile node is
    // updated.
    light->color = float4{0.25f, 0.5f, 1.0f, 0.0f};
    light->ApplyNode();
    // The root and one profile node: applying twice must not add a second. Its name is the light's
    // name followed by "_ies".
    EXPECT_EQ(light->Nodes().size(), 2u);
    const auto &ies = light->Node("spot_ies");
    ASSERT_NE(ies, nullptr);
    EXPECT_EQ(ies->Inputs().at("ies_texture").stringValue, "beam.ies");
    // While the profile is in place the light's color goes into this node, because the root's
    // emission is fed by the link checked below.
    ExpectVector(ies->Inputs().at("color"), float4{0.25f, 0.5f, 1.0f, 0.0f}, 3);
    const Link &link = light->RootNode()->InputLinks().at("emission");
    EXPECT_EQ(link.otherNode, "spot_ies");
    EXPECT_EQ(link.otherParam, "out");
}

TEST_F(LightTest, ClearingTheIesFileRemovesTheProfile) {
    std::shared_ptr<Light> light = Light::CreateLight("spot");
    light->iesFile = "beam.ies";
    light->ApplyNode();
    ASSERT_EQ(light->Nodes().size(), 2u);
    light->iesFile.clear();
    // Clearing the file name changes only the light's field; it is ApplyNode that takes the node
    // out of the graph.
    light->ApplyNode();
    EXPECT_EQ(light->Nodes().size(), 1u);
    // The link has to go along with the node, or the emission would point at a node that is no
    // longer there.
    EXPECT_EQ(light->RootNode()->InputLinks().count("emission"), 0u) << "the emission is the light's own again";
    std::vector<std::string> textures;
    light->GetTextureList(textures);
    EXPECT_TRUE(textures.empty());
    // A node the host linked into the emission itself is left alone.
    light->CreateNode("scene_test_texture", "map");
    // With no IES file set, ApplyNode may remove only the profile it put in itself, so this link
    // has to survive the call.
    light->ConnectNodes("spot", "emission", "map", "out");
    light->ApplyNode();
    EXPECT_EQ(light->RootNode()->InputLinks().at("emission").otherNode, "map");
    // Sets and clears the profile once more, now with the host's node in the graph; the profile
    // node must still be removed.
    light->iesFile = "beam.ies";
    light->ApplyNode();
    light->iesFile.clear();
    light->ApplyNode();
    EXPECT_EQ(light->Nodes().count("spot_ies"), 0u);
}

} // namespace
} // namespace orvane
