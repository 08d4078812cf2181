// The "ray_traced" node over small scenes of the kernel layer: ambient
// occlusion under a square roof converges to the roof's unoccluded fraction
// (the form factor of the square), fall-off, and curvature that tells a
// flat floor, a convex edge and a concave corner apart; plus the seed hash's
// golden values.

#include "Scene/Internal/RayTracedNode.h"
#include "Scene/Internal/PatternNodeTestSupport.h"

#include "Internal/Records/DeviceResource.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Mesh.h>
#include <orvane/compute/Stream.h>

#include <cmath>
#include <memory>
#include <vector>

namespace orvane {
namespace {

using test::PatternGraph;

class RayTracedNodeTest : public test::PatternNodeTest {
protected:
    // Axis-aligned quads, each given by its corner and two edges.
    struct Quad {
        float3 corner, u, v;
    };
    void Build(const std::vector<Quad> &quads) {
        std::vector<float3> vs;
        std::vector<compute::Triangle> ts;
        for (const Quad &q : quads) {
            const uint32_t b = static_cast<uint32_t>(vs.size());
            vs.insert(vs.end(), {q.corner, q.corner + q.u, q.corner + q.u + q.v, q.corner + q.v});
            ts.push_back(compute::Triangle{b, b + 1, b + 2});
            ts.push_back(compute::Triangle{b, b + 2, b + 3});
        }
        vertices = device.create_buffer<float3>(vs.size());
        triangles = device.create_buffer<compute::Triangle>(ts.size());
        stream << vertices.copy_from(vs.data()) << triangles.copy_from(ts.data());
        mesh = device.create_mesh(vertices, triangles);
        stream << mesh.build();
        auto accel = std::make_shared<compute::Accel>(device.create_accel());
        accel->emplace_back(mesh);
        stream << accel->build() << compute::synchronize();
        resource.geometry.accels.push_back(accel);
    }

    // The mean of "out" over `samples` evaluations at P on the floor z = 0.
    float3 Mean(PatternGraph &g, float3 P, int samples) {
        const ShaderPlan plan = g.Plan("r", "out", &resource);
        EXPECT_TRUE(plan.Valid());
        ShadingPoint point;
        point.resource = &resource;
        float3 sum{0.0f};
        for (int i = 0; i < samples; ++i) {
            ShaderGlobals sg;
            sg.position = P;
            sg.normal = sg.geometricNormal = float3{0.0f, 0.0f, 1.0f};
            sg.tangent = float3{1.0f, 0.0f, 0.0f};
            sg.hitDistance = 2.0f;
            sg.uv = float2{0.25f, 0.5f};
            sg.frameIndex = static_cast<uint32_t>(i);
            sum = sum + test::RunPlan(plan, sg, point).xyz();
        }
        return sum / static_cast<float>(samples);
    }

    compute::Device device{"cpu", compute::DeviceConfig{}};
    compute::Stream stream = device.create_stream();
    compute::Buffer<float3> vertices;
    compute::Buffer<compute::Triangle> triangles;
    compute::Mesh mesh;
    DeviceResource resource;
};
ORVANE_PATTERN_TEST_SUITE(RayTracedNodeTest);

TEST(HashPointToSeed, GoldenValues) {
    EXPECT_EQ(HashPointToSeed(0u, 0.0f, 0.0f, 0.0f), 4216856302u);
    EXPECT_EQ(HashPointToSeed(0u, 1.0f, 0.0f, 0.0f), 3435142894u);
}

// A square roof of side 2 at height 1 above the point: a cosine-weighted
// ray meets it with probability 4 F, F = (1/pi) atan(1/sqrt 2)/sqrt 2 the
// form factor of one quarter.
TEST_P(RayTracedNodeTest, AmbientOcclusionConverges) {
    Build({{{-1, -1, 1}, {2, 0, 0}, {0, 2, 0}}});
    const float covered = 4.0f * std::atan(1.0f / std::sqrt(2.0f)) / (std::sqrt(2.0f) * 3.14159265f);
    constexpr int kSamples = 4000;
    const float sigma = std::sqrt(covered * (1.0f - covered) / kSamples);
    PatternGraph g;
    g.Add("ray_traced", "r").SetValue("negative", float3{0.0f, 0.5f, 0.0f}, false);
    const float3 m = Mean(g, float3{0.0f}, kSamples);
    EXPECT_NEAR(m.x, 1.0f - covered, 4.0f * sigma) << "escapes give positive, hits negative";
    EXPECT_NEAR(m.y, 1.0f - 0.5f * covered, 2.0f * sigma);
    // A steep fall-off lifts hits at distance >= 1 to (nearly) positive.
    ShaderNode::ResetParameterBlock();
    PatternGraph steep;
    steep.Add("ray_traced", "r").SetValue("fall_off", 50.0f, false);
    EXPECT_NEAR(Mean(steep, float3{0.0f}, 200).x, 1.0f, 1e-6f);
    // Nothing to hit: always positive.
    resource.geometry.accels.clear();
    EXPECT_NEAR(Mean(g, float3{0.0f}, 50).x, 1.0f, 0.0f);
}

// Curvature with output mode 2 (convex red, concave green): a floor far from
// its edges is neither; at its edge probes fall off the floor (convex); next
// to a wall probes hit it (concave).
TEST_P(RayTracedNodeTest, CurvatureClassifies) {
    Build({{{-1, -1, 0}, {2, 0, 0}, {0, 2, 0}},       // the floor
           {{-0.5f, -1, 0}, {0, 2, 0}, {0, 0, 1}}});  // a wall at x = -0.5
    struct Case {
        const char *what;
        float3 P;
        int mode, outputMode;
        bool convex, concave;
    } cases[] = {
        {"flat", {0.2f, 0, 0}, 1, 2, false, false},
        {"convex edge", {0.995f, 0, 0}, 1, 2, true, false},
        {"concave corner", {-0.495f, 0, 0}, 1, 2, false, true},
        {"mode 5 is curvature", {-0.495f, 0, 0}, 5, 2, false, true},
        {"output mode 1 paints concave only", {0.995f, 0, 0}, 1, 1, false, false},
        {"output mode 3 paints nothing", {-0.495f, 0, 0}, 1, 3, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &r = g.Add("ray_traced", "r");
        r.SetValue("mode", c.mode, false);
        r.SetValue("output_mode", c.outputMode, false);
        const float3 m = Mean(g, c.P, 400);
        EXPECT_EQ(m.x > 0.05f, c.convex) << m.x;
        EXPECT_EQ(m.y > 0.05f, c.concave) << m.y;
        EXPECT_EQ(m.z, 0.0f);
    }
}

} // namespace
} // namespace orvane
