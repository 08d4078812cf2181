// The IES light node: the angles of the emission direction in the light's
// frame, the colour scaled by the profile texture there, and the colour
// passed through when the texture is not bound.

#include "Scene/Internal/PatternNodeTestSupport.h"

#include "Internal/Records/DeviceResource.h"
#include "Scene/Internal/LightNodes/LightIESNode.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Image.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

class LightIESNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(LightIESNodeTest);

constexpr float3 kAxis{0.0f, 0.0f, -1.0f}, kUp{0.0f, 1.0f, 0.0f};

ShaderGlobals Query(float3 w) { // w: from the light towards the lit point
    ShaderGlobals q{SHADER_GLOBAL_LIGHT};
    q.tangent = kAxis;
    q.geometricNormal = kUp;
    q.rayDirection = -w;
    return q;
}

TEST(IESTextureCoordinates, VerticalAngleFromTheAxis) {
    EXPECT_NEAR(IESTextureCoordinates(kAxis, kUp, kAxis).y, 0.0f, 1e-6f) << "along the axis: the top row";
    EXPECT_NEAR(IESTextureCoordinates(kAxis, kUp, -kAxis).y, 1.0f, 1e-6f) << "opposite: the bottom edge";
    EXPECT_NEAR(IESTextureCoordinates(kAxis, kUp, float3{1, 0, 0}).y, 0.5f, 1e-6f);
    // Horizontal angles go round the axis once: eight directions an eighth
    // of a turn apart give u an eighth apart.
    std::vector<float> us;
    for (int k = 0; k < 8; ++k) {
        const float a = 0.7853982f * static_cast<float>(k) + 0.1f;
        const float u = IESTextureCoordinates(kAxis, kUp, float3{std::cos(a), std::sin(a), -1.0f} * 0.7071068f).x;
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
        us.push_back(u);
    }
    std::sort(us.begin(), us.end());
    for (size_t k = 1; k < us.size(); ++k) EXPECT_NEAR(us[k] - us[k - 1], 0.125f, 1e-5f) << k;
}

// The angle scale s reads the profile at theta (1 + s) for s > 0, at
// theta / (1 - s) for s < 0, never past 180 degrees; the horizontal angle
// stays.
TEST(IESTextureCoordinates, AngleScaleScalesTheVerticalAngle) {
    const float theta = 0.5f; // radians off the axis
    const float3 w{std::sin(theta), 0.0f, -std::cos(theta)};
    const struct {
        float scale, vertical;
    } cases[] = {{0.0f, theta}, {0.5f, 1.5f * theta}, {3.0f, 4.0f * theta}, {9.0f, 3.14159265f},
                 {-1.0f, 0.5f * theta}, {-3.0f, 0.25f * theta}};
    const float u = IESTextureCoordinates(kAxis, kUp, w).x;
    for (const auto &c : cases) {
        const float2 uv = IESTextureCoordinates(kAxis, kUp, w, c.scale);
        EXPECT_NEAR(uv.y, c.vertical / 3.14159265f, 1e-6f) << c.scale;
        EXPECT_EQ(uv.x, u) << c.scale;
    }
}

TEST_P(LightIESNodeTest, ScalesTheColorByTheProfile) {
    // A 4 x 2 profile texture read with point sampling: each direction
    // reads the texel its angles fall into.
    compute::Image<float> image{compute::PixelStorage::FLOAT1, 4u, 2u, 1u};
    DeviceResource resource;
    resource.textures.textureBindless = std::make_shared<compute::BindlessArray>(256u);
    const float texels[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    for (uint32_t i = 0; i < 8; ++i) image.write(compute::uint2{i % 4u, i / 4u}, compute::float4{texels[i]});
    compute::Stream stream;
    resource.textures.textureBindless->emplace_on_update(3u, image, compute::TextureSampler::point_edge());
    stream << resource.textures.textureBindless->update();
    stream.synchronize();
    resource.textures.textureSlots["beam.ies"] = 3u;

    PatternGraph g;
    GraphNode &ies = g.Add("light_ies", "ies");
    ies.SetValue("color", float3{2.0f, 1.0f, 0.5f}, false);
    ies.SetValue("ies_texture", "beam.ies", false);
    const ShaderPlan plan = BuildOutputPlan(g.nodes, "ies", "out", g.diagnostics, &resource);
    for (const float3 w : {compute::normalize(float3{0.3f, 0.2f, -1.0f}), compute::normalize(float3{-0.4f, 0.9f, 0.3f}),
                           compute::normalize(float3{0.1f, -0.8f, 0.5f})}) {
        const float2 uv = IESTextureCoordinates(kAxis, kUp, w);
        const float t = texels[std::min(1, static_cast<int>(uv.y * 2.0f)) * 4 + std::min(3, static_cast<int>(uv.x * 4.0f))];
        ShadingPoint point;
        point.resource = &resource;
        EXPECT_TRUE(SameColor(test::RunPlan(plan, Query(w), point), float3{2.0f * t, t, 0.5f * t}));
    }

    // Another name is not bound: the colour passes through.
    ies.SetValue("ies_texture", "other.ies", false);
    const ShaderPlan unbound = BuildOutputPlan(g.nodes, "ies", "out", g.diagnostics, &resource);
    EXPECT_TRUE(SameColor(test::RunPlan(unbound, Query(kAxis)), float3{2.0f, 1.0f, 0.5f}));
    std::vector<std::string> list;
    g["ies"].GetTextureList(list);
    EXPECT_EQ(list, std::vector<std::string>{"other.ies"});
}

} // namespace
} // namespace orvane
