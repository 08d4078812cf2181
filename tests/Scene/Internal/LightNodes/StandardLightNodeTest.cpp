// The root light node: what a scene light's settings become in its shape
// record (per light type, with the resource's name tables) and the radiance
// its emission plan gives towards a query (spot cone, linked multiplier).

#include "Scene/Internal/PatternNodeTestSupport.h"

#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/LightShape.h"
#include "Scene/Internal/LightNodes/LightNode.h"
#include "Scene/Internal/LightNodes/SpotFactor.h"
#include "Scene/Light.h"

#include <cmath>

namespace orvane {
namespace {

using compute::float3;
using compute::float4;

// Turns scene lights into the two things their root node yields and checks both: the shape record
// that FillShape writes, and the radiance that an emission plan gives for one light query. A test
// sets the light's fields, calls ApplyNode, and only then reads the node through Root or runs a
// plan through Emission. Tests that need names resolved fill a DeviceResource with lookup tables;
// the others pass none. Links made after ApplyNode still count, because both the record and the
// plan are worked out when asked for.
const LightNode &Root(const Light &light) {
    const auto *root = dynamic_cast<const LightNode *>(light.RootNode().get());
    EXPECT_NE(root, nullptr) << "the root of '" << light.name << "' is not a light node";
    return *root;
}

// Builds a new plan on every call, so a test can change a link between two calls and see its
// effect in the second. The fourth component of the plan's result is dropped.
float3 Emission(const Light &light, const ShaderGlobals &query, const DeviceResource *resource = nullptr) {
    const ShaderPlan plan = BuildLightEmissionPlan(Root(light), light.Nodes(), resource);
    EXPECT_TRUE(plan.Valid());
    return test::RunPlan(plan, query).xyz();
}

// Exact comparison of all three channels, without tolerance. Use it only where the expected value
// comes out bit for bit, as with copied fields or small whole factors.
bool Same(const float3 &a, const float3 &b) { return compute::all(a == b); }

class StandardLightNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(StandardLightNodeTest);

TEST_P(StandardLightNodeTest, SceneLightBecomesItsShapeRecord) {
    DeviceResource resource;
    resource.lighting.lightGroups = {{"default", 0u}, {"key", 3u}};
    // Set ids are bit positions in linkMask. Id 40 has no bit in a 32-bit mask, which the "far"
    // case relies on.
    resource.geometry.lightLinkSets = {{"default", 0u}, {"walls", 3u}, {"far", 40u}};
    // The dome's slot is found under a key made from the light's name, the SDF's under its
    // sourceId "shape_tex".
    resource.textures.textureSlots = {{LightDistributionKey("dome"), 5u}, {"shape_tex", 9u}};
    // Keyed by the light's own name, unlike the SDF's texture, which goes by sourceId.
    resource.lighting.sdfLightPower = {{"blob", 0.125f}};
    resource.geometry.volumeIndices = {{"smoke", 2u}};
    resource.geometry.meshInstanceIds = {{"body", compute::uint2{GlobalInstanceId(1u, 7u), 1u}}};

    struct Case {
        const char *what;
        int type;
        std::string name, sourceId, group;
        std::vector<std::string> excluded;
        bool spot, textured;
        // Index of the light's device data: texture slot, volume index or mesh instance id,
        // depending on the type. It is -1 when the light has none or its name is not in the table,
        // as for the volume "fog".
        int dataIndex;
        // The record's size.z carries the spot angle: 30 for a spot, 180 without one. An SDF light
        // keeps its own size.z there, hence 3 in the last case.
        float sizeZ;
        // All bits start set and each excluded set clears its own. Excluding sets 0 and 3 clears 1
        // + 8 = 9, which leaves 0xFFFFFFF6; a set name without an id clears nothing.
        uint32_t linkMask, lightGroup;
    };
    const Case cases[] = {
        {"point", Light::POINT, "p", "", "default", {}, false, false, -1, 180.0f, 0xFFFFFFFFu, 0u},
        {"spot, group key", Light::POINT, "s", "", "key", {}, true, false, -1, 30.0f, 0xFFFFFFFFu, 3u},
        {"unknown group", Light::RECT, "r", "", "nobody", {}, false, false, -1, 180.0f, 0xFFFFFFFFu, 0u},
        {"excludes sets 0 and 3", Light::RECT, "r", "", "default", {"default", "walls", "unknown"}, false, false,
         -1, 180.0f, 0xFFFFFFF6u, 0u},
        {"a set beyond the first 32 stays lit", Light::DISK, "d", "", "default", {"far"}, false, false, -1, 180.0f,
         0xFFFFFFFFu, 0u},
        {"textured dome", Light::DOME, "dome", "", "default", {}, false, true, 5, 180.0f, 0xFFFFFFFFu, 0u},
        {"volume", Light::VOLUME, "v", "smoke", "default", {}, false, false, 2, 180.0f, 0xFFFFFFFFu, 0u},
        {"volume of no device volume", Light::VOLUME, "v", "fog", "default", {}, false, false, -1, 180.0f,
         0xFFFFFFFFu, 0u},
        {"mesh", Light::MESH, "m", "body", "default", {}, false, false, static_cast<int>(GlobalInstanceId(1u, 7u)),
         180.0f, 0xFFFFFFFFu, 0u},
        {"SDF with a texture", Light::SDF, "blob", "shape_tex", "default", {}, false, false, 9, 3.0f, 0xFFFFFFFFu,
         0u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<Light> light = Light::CreateLight(c.name);
        light->type = c.type;
        light->sourceId = c.sourceId;
        light->group = c.group;
        light->position = float3{1.0f, 2.0f, 3.0f};
        light->dir = float3{0.0f, -1.0f, 0.0f};
        light->up = float3{0.0f, 0.0f, 1.0f};
        // The z of 3 reaches the record only for the SDF case; elsewhere the angle replaces it.
        light->size = float3{0.5f, 0.25f, 3.0f};
        light->multipliers = float4{0.5f, 2.0f, 1.0f, 0.0f};
        light->castShadow = false;
        light->portal = true;
        light->spot = c.spot;
        light->spotAngle = 30.0f;
        light->excludeSets.insert(c.excluded.begin(), c.excluded.end());
        // The node is created but linked to nothing. Only the dome case has one, and it expects
        // slot 5.
        if (c.textured) light->CreateNode("constant_value", "map");
        light->ApplyNode();

        LightShapeClosure closure;
        EXPECT_EQ(Root(*light).FillShape(closure, &resource), static_cast<uint32_t>(c.type));
        EXPECT_TRUE(Same(closure.position, light->position));
        EXPECT_TRUE(Same(closure.direction, light->dir));
        EXPECT_TRUE(Same(closure.up, light->up));
        EXPECT_EQ(closure.size.x, 0.5f);
        EXPECT_EQ(closure.size.z, c.sizeZ);
        EXPECT_EQ(closure.dataIndex, c.dataIndex);
        EXPECT_EQ(closure.multipliers.x, 0.5f);
        // The SDF case replaces the light's own z of 1 with the power stored for "blob".
        EXPECT_EQ(closure.multipliers.z, c.type == Light::SDF ? 0.125f : 1.0f) << "the SDF volume estimate";
        EXPECT_EQ(closure.lightGroup, c.lightGroup);
        EXPECT_EQ(closure.linkMask, c.linkMask);
        EXPECT_EQ(closure.castShadow, 0u);
        EXPECT_EQ(closure.portal, 1u);
    }
}

// A linked input has no single value to store in the record, so the position reads 0 although the
// light holds (1, 2, 3). The null resource must be accepted too, and leaves every link bit set.
TEST_P(StandardLightNodeTest, LinkedShapeInputsReadZero) {
    std::shared_ptr<Light> light = Light::CreateLight("L");
    light->position = float3{1.0f, 2.0f, 3.0f};
    light->ApplyNode();
    light->CreateNode("constant_value", "c");
    light->ConnectNodes("L", "position", "c", "out");
    LightShapeClosure closure;
    Root(*light).FillShape(closure, nullptr);
    EXPECT_TRUE(Same(closure.position, float3(0.0f)));
    EXPECT_EQ(closure.linkMask, 0xFFFFFFFFu);
}

TEST_P(StandardLightNodeTest, RadianceFollowsTheSpotCone) {
    constexpr float kDeg = 0.017453292f;
    struct Case {
        const char *what;
        int type;
        bool spot;
        float angle, softness, offAxis; // offAxis: degrees between -I and the light's dir
        float factor;
    };
    const float cos20 = std::cos(20.0f * kDeg), cos40 = std::cos(40.0f * kDeg);
    const Case cases[] = {
        {"no spot", Light::POINT, false, 30.0f, 0.0f, 120.0f, 1.0f},
        {"inside the cone: the cosine", Light::POINT, true, 30.0f, 0.0f, 20.0f, cos20},
        {"outside the cone", Light::POINT, true, 30.0f, 0.0f, 40.0f, 0.0f},
        {"behind the light", Light::POINT, true, 90.0f, 0.0f, 135.0f, 0.0f},
        {"area light: normalised by the cone", Light::RECT, true, 60.0f, 0.0f, 40.0f,
         cos40 / (1.0f - std::cos(60.0f * kDeg))},
        {"an angle above 90 acts as 90", Light::POINT, true, 120.0f, 0.0f, 80.0f, std::cos(80.0f * kDeg)},
        {"soft edge", Light::POINT, true, 30.0f, 0.5f, 20.0f, std::pow(cos20, 1.0f / 0.501f) / (0.5f / 1.5f)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<Light> light = Light::CreateLight("L");
        light->type = c.type;
        light->color = float4{1.0f, 0.5f, 0.25f, 0.0f};
        light->intensity = 4.0f;
        light->dir = float3{0.0f, 0.0f, -1.0f};
        light->spot = c.spot;
        light->spotAngle = c.angle;
        light->softness = c.softness;
        light->ApplyNode();
        // -I leaves the light at offAxis degrees from its (unit) axis.
        const float a = c.offAxis * kDeg;
        const float3 I = -float3{std::sin(a), 0.0f, -std::cos(a)};
        const ShaderGlobals q = MakeLightQuery(float3{0.0f}, I, 2.0f, float2{0.5f, 0.5f}, float3{0, 0, -1},
                                               float3{0, 1, 0});
        const float f = c.factor;
        const float3 r = Emission(*light, q);
        // The tolerance grows with factors above 1 but never falls below 1e-4, so the cases that
        // expect 0 can still pass.
        EXPECT_NEAR(r.x, 4.0f * f, 1e-4f * std::max(1.0f, f));
        EXPECT_NEAR(r.z, 1.0f * f, 1e-4f * std::max(1.0f, f));
    }
}

TEST_P(StandardLightNodeTest, OnlyALinkedMultiplierCounts) {
    std::shared_ptr<Light> light = Light::CreateLight("L");
    light->intensity = 2.0f;
    light->ApplyNode();
    // Stored after ApplyNode straight on the node, so nothing overwrites it. If the stored value
    // counted, the result would be 10 instead of 2.
    light->Node("L")->SetValue("light_multiplier", float3{5.0f, 5.0f, 5.0f}, false);
    const ShaderGlobals q = MakeLightQuery(float3{0.0f}, float3{0, 0, 1}, 3.0f, float2{}, float3{0, 0, -1},
                                           float3{0, 1, 0});
    EXPECT_TRUE(Same(Emission(*light, q), float3(2.0f))) << "set but not linked";
    light->CreateNode("constant_value", "m")->SetValue("in", float3{0.5f, 1.0f, 3.0f}, false);
    // The intensity 2 times the linked (0.5, 1, 3) gives (1, 2, 6); the stored 5s play no part.
    light->ConnectNodes("L", "light_multiplier", "m", "out");
    EXPECT_TRUE(Same(Emission(*light, q), float3{1.0f, 2.0f, 6.0f}));
}

// The three directions lie on the axis, about 0.0006 degrees off it, which is inside a 0.01 degree
// cone, and 45 degrees off it.
TEST_P(StandardLightNodeTest, ZeroSpotAngleIsClampedOnlyInTheEmission) {
    // In the emission 0 degrees acts as 0.01; the shape record keeps the 0.
    for (const float3 I : {float3{0, 0, -1}, compute::normalize(float3{1e-5f, 0, -1}), compute::normalize(float3{1, 0, -1})})
        EXPECT_EQ(SpotFactor(float3{0, 0, 1}, I, 0.0f, 0.0f, false), SpotFactor(float3{0, 0, 1}, I, 0.01f, 0.0f, false));
    std::shared_ptr<Light> light = Light::CreateLight("L");
    light->spot = true;
    light->spotAngle = 0.0f;
    light->ApplyNode();
    LightShapeClosure closure;
    Root(*light).FillShape(closure, nullptr);
    EXPECT_EQ(closure.size.z, 0.0f);
}

} // namespace
} // namespace orvane
