// The gem node: the closure it fills (clamped reflection color, dispersion
// only before the first delta or transmission bounce) and the probe ray that
// hands the scatter color over only when there is geometry behind the
// entry point, traced against acceleration structures of the kernel layer.

#include "Scene/Internal/SurfaceTestNodes.h"

#include "Internal/Records/DeviceResource.h"
#include "Scene/Internal/GemSurfaceNode.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Mesh.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::SurfaceResult;
using test::SurfaceRunner;

// Shades hits with a material whose root is a single gem node and checks the closure that comes
// back. Tests set values on the node first and then build a SurfaceRunner, which runs the hits.
// Where it matters, the run starts from the closure of Prepared, whose marker values show what the
// node wrote and what it left alone. The derived GemProbeTest adds small traced scenes in a
// DeviceResource and passes it to the runner, so that the probe ray has something to hit.
class GemSurfaceNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShaderNode::SetGlobalSettings(nullptr);
        ShaderNode::ResetParameterBlock();
        material = GraphMaterial::Create("gem");
        node = material->CreateNode("gem", "g").get();
        material->SetRoot("g");
    }

    std::shared_ptr<GraphMaterial> material;
    GraphNode *node = nullptr;
};

// A camera ray hitting the top of a stone at (0.2, 0.1, 1) straight down.
ShaderGlobals TopHit() {
    ShaderGlobals sg;
    // Off the centre on purpose of the geometry: the scenes split their faces along the line x =
    // y, and (0.2, 0.1) keeps a straight ray away from that shared edge.
    sg.position = float3{0.2f, 0.1f, 1.0f};
    sg.geometricNormal = float3{0.0f, 0.0f, 1.0f};
    sg.normal = sg.geometricNormal;
    sg.rayDirection = float3{0.0f, 0.0f, -1.0f};
    return sg;
}

// What the caller hands over; the gem leaves these members alone.
SurfaceClosure Prepared() {
    SurfaceClosure c;
    c.normal = float3{0.0f, 1.0f, 0.0f};
    c.baseColor = float3{0.3f, 0.3f, 0.3f};
    c.specularBaseSubsurface = float3{0.1f, 0.2f, 0.3f};
    // A marker no scatter colour in these tests has; finding -7 after a run means the probe did
    // not hand the scatter colour over.
    c.subsurfaceRadius = float3{-7.0f, -7.0f, -7.0f};
    // Not zero, so that clearing can be seen: the defaults test expects 0 after the run.
    c.emission = float3{5.0f, 5.0f, 5.0f};
    return c;
}

TEST_F(GemSurfaceNodeTest, DefaultsFillTheGemClosure) {
    const SurfaceRunner runner{material};
    ASSERT_TRUE(runner.Valid());
    ShaderGlobals sg = TopHit();
    // Set to the opposite of a plain front hit, so that the flag in the closure must come from the
    // hit.
    sg.backFacing = true;
    const SurfaceResult r = runner.Run(sg, float2{}, Prepared());
    EXPECT_EQ(r.bsdf, BSDF_GEM);
    const SurfaceClosure &c = r.closure;
    EXPECT_EQ(c.emission.x, 0.0f);
    EXPECT_TRUE(c.backFacing);
    EXPECT_EQ(c.reflectionColor.x, 1.0f);
    EXPECT_EQ(c.transmissionColor.z, 1.0f);
    EXPECT_EQ(c.extraRoughness, 0.0f);
    EXPECT_EQ(c.transmissionDepth, 0.0f);
    EXPECT_TRUE(c.solid);
    EXPECT_EQ(c.transmissionIOR, 1.5f);
    EXPECT_EQ(c.dispersion, 0.0f);
    EXPECT_EQ(c.subsurfaceRadius.x, -7.0f) << "no probe without a transmission depth";
    // Still the prepared normal (0, 1, 0), although the hit's own normal is (0, 0, 1).
    EXPECT_EQ(c.normal.y, 1.0f);
    EXPECT_EQ(c.baseColor.x, 0.3f);
    EXPECT_EQ(c.specularBaseSubsurface.z, 0.3f);
    EXPECT_EQ(c.weight, 1.0f);
    EXPECT_EQ(r.opacity.x, 1.0f);
    EXPECT_EQ(r.opacity.z, 1.0f);
    EXPECT_EQ(r.transmission.transmissionIOR, 0.0f) << "no transmission record";
    EXPECT_TRUE(material->OpacityShader()) << "true although every hit is opaque";
    EXPECT_EQ(material->BSDFId(), BSDF_GEM);
}

TEST_F(GemSurfaceNodeTest, ValuesAndDispersionByDepth) {
    node->SetValue("specular_color", float3{1.5f, 0.5f, -1.0f}, false);
    node->SetValue("transmission_color", float3{2.0f, -0.5f, 0.25f}, false);
    node->SetValue("dispersion", 0.05f, false);
    node->SetValue("ior", 2.42f, false);
    // Built once, after the values are set. The depth record belongs to the hit, so one and the
    // same plan has to decide about dispersion at run time.
    const SurfaceRunner runner{material};
    struct Case {
        uint4 depth; // rough, delta, transmission, subsurface
        float dispersion;
    } cases[] = {
        {{0, 0, 0, 0}, 0.05f},     // a camera ray
        {{3, 0, 0, 2}, 0.05f},     // rough and subsurface bounces keep it
        {{0, 0, 1, 0}, 0.0f},      // after one refraction
        {{0, 1, 0, 0}, 0.0f},      // after a mirror bounce
        {{0, 0x100, 0, 0}, 0.05f}, // only the low 8 bits count delta bounces
    };
    for (const Case &c : cases) {
        ShaderGlobals sg = TopHit();
        sg.depthRecord = c.depth;
        const SurfaceResult r = runner.Run(sg);
        EXPECT_EQ(r.closure.dispersion, c.dispersion) << c.depth.x << c.depth.y << c.depth.z << c.depth.w;
        // The stored (1.5, 0.5, -1) comes out as (1, 0.5, 0): the reflection colour is clamped to
        // [0, 1] per channel, while the transmission colour below passes through.
        EXPECT_EQ(r.closure.reflectionColor.x, 1.0f);
        EXPECT_EQ(r.closure.reflectionColor.y, 0.5f);
        EXPECT_EQ(r.closure.reflectionColor.z, 0.0f);
        EXPECT_EQ(r.closure.transmissionColor.x, 2.0f) << "not clamped";
        EXPECT_EQ(r.closure.transmissionColor.y, -0.5f);
        EXPECT_EQ(r.closure.transmissionIOR, 2.42f);
    }
}

// The probe leaves the hit below the surface.
TEST_F(GemSurfaceNodeTest, ProbeRayStartsBelowTheEntryPoint) {
    for (int i = 0; i < test::kGridPoints; i += 3) {
        const ShaderGlobals sg = test::GridPoint(i);
        const compute::Ray ray = GemSurfaceNode::ProbeRay(sg);
        const float3 o = compute::ray_origin(ray);
        // The side is judged by the geometric normal. An origin on or above the surface could let
        // the probe hit the entry face itself and report geometry that is not behind it.
        EXPECT_LT(compute::dot(o - sg.position, sg.geometricNormal), 0.0f) << i;
        // The other bound: the shift stays tiny, so that the probe does not step over geometry
        // close behind the entry point.
        EXPECT_LT(compute::length(o - sg.position), 1e-3f) << i;
        EXPECT_TRUE(compute::all(compute::ray_direction(ray) == sg.rayDirection)) << i;
    }
}

// Scenes of the kernel layer: a closed cube [-1, 1]^3, a single face at
// z = 1 with nothing behind it, and that face with a second one off to the
// side below it.
class GemProbeTest : public GemSurfaceNodeTest {
protected:
    // Uploads the triangles, builds the mesh and then the acceleration structure over it, in that
    // order on one stream, because each step reads the result of the one before. The finished
    // structure is appended to the resource, so a caller that wants a single scene must clear the
    // list first.
    void Build(const std::vector<float3> &v, const std::vector<compute::Triangle> &t) {
        vertices = device.create_buffer<float3>(v.size());
        triangles = device.create_buffer<compute::Triangle>(t.size());
        stream << vertices.copy_from(v.data()) << triangles.copy_from(t.data());
        mesh = device.create_mesh(vertices, triangles);
        stream << mesh.build();
        auto accel = std::make_shared<compute::Accel>(device.create_accel());
        accel->emplace_back(mesh);
        // Waits for the whole queue: the uploads read from v and t, which belong to the callers
        // and may be gone after the return.
        stream << accel->build() << compute::synchronize();
        resource.geometry.accels.push_back(accel);
    }
    // Index triples for quads of four consecutive vertices, listed around the edge and cut from
    // the first corner to the third. Quad 1 starts at vertex 4 and gives (4, 5, 6) and (4, 6, 7).
    static std::vector<compute::Triangle> Quads(uint32_t count) {
        std::vector<compute::Triangle> t;
        for (uint32_t q = 0; q < count; ++q) {
            const uint32_t b = 4 * q;
            t.push_back({b, b + 1, b + 2});
            t.push_back({b, b + 2, b + 3});
        }
        return t;
    }
    void Cube() {
        std::vector<float3> v;
        auto quad = [&](float3 a, float3 b, float3 c, float3 d) { v.insert(v.end(), {a, b, c, d}); };
        // Each pass adds one face per axis, at -1 and then at 1: six quads with 24 vertices, since
        // corners are not shared between faces.
        for (float s : {-1.0f, 1.0f}) {
            quad({-1, -1, s}, {1, -1, s}, {1, 1, s}, {-1, 1, s});
            quad({s, -1, -1}, {s, 1, -1}, {s, 1, 1}, {s, -1, 1});
            quad({-1, s, -1}, {1, s, -1}, {1, s, 1}, {-1, s, 1});
        }
        Build(v, Quads(6));
    }
    void OpenFace(bool withNeighbour) {
        std::vector<float3> v = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
        if (withNeighbour) v.insert(v.end(), {{2, -1, 0}, {4, -1, 0}, {4, 1, 0}, {2, 1, 0}});
        Build(v, Quads(withNeighbour ? 2 : 1));
    }

    // Declared before the stream, buffers and mesh: the stream's initialiser uses the device, and
    // members are destroyed in reverse order, so the device goes last.
    compute::Device device{"cpu", compute::DeviceConfig{}};
    compute::Stream stream = device.create_stream();
    compute::Buffer<float3> vertices;
    compute::Buffer<compute::Triangle> triangles;
    compute::Mesh mesh;
    DeviceResource resource;
};

TEST_F(GemProbeTest, ScatterOnlyWithGeometryBehind) {
    node->SetValue("transmission_scatter", float3{0.2f, 0.4f, 0.6f}, false);
    node->SetValue("transmission_depth", 1.0f, false);
    // From (0.2, 0.1, 1) this direction reaches z = 0 at x = 0.2 + 2 = 2.2, y = 0.1, inside the
    // neighbour, which spans x from 2 to 4. Straight down, the ray stays at x = 0.2 and misses it.
    const float3 oblique = compute::normalize(float3{1.0f, 0.0f, -0.5f});
    struct Case {
        const char *scene;
        float3 direction;
        float depth;
        bool scatter;
    } cases[] = {
        {"cube", {0, 0, -1}, 1.0f, true},    // the probe meets the bottom face
        {"cube", {0, 0, -1}, 0.0f, false},   // the probe is off
        {"cube", {0, 0, -1}, -1.0f, false},
        {"open", {0, 0, -1}, 1.0f, false},   // nothing behind the face (nor the face itself)
        {"side", oblique, 1.0f, true},       // along the ray, not the normal: the neighbour
        {"side", {0, 0, -1}, 1.0f, false},
        {"none", {0, 0, -1}, 1.0f, false},   // no structures at all
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.scene << " depth " << c.depth << " dir " << c.direction.x);
        // Drops the previous scene before Build replaces the mesh and buffers it was made from;
        // for "none" the list simply stays empty.
        resource.geometry.accels.clear();
        const std::string scene = c.scene;
        if (scene == "cube") Cube();
        else if (scene == "open") OpenFace(false);
        else if (scene == "side") OpenFace(true);
        node->SetValue("transmission_depth", c.depth, false);
        ShaderNode::ResetParameterBlock();
        // Comes after the scene, the depth value and the reset, so that the runner is built from
        // this case's state.
        const SurfaceRunner runner{material, &resource};
        ShaderGlobals sg = TopHit();
        sg.rayDirection = c.direction;
        const SurfaceResult r = runner.Run(sg, float2{}, Prepared());
        // The depth is passed on unchanged, even the -1 that keeps the probe off.
        EXPECT_EQ(r.closure.transmissionDepth, c.depth);
        if (c.scatter) {
            // On a hit the scatter colour arrives in subsurfaceRadius, replacing the marker.
            EXPECT_EQ(r.closure.subsurfaceRadius.x, 0.2f);
            EXPECT_EQ(r.closure.subsurfaceRadius.z, 0.6f);
        } else {
            EXPECT_EQ(r.closure.subsurfaceRadius.x, -7.0f) << "the caller's value stays";
        }
    }
    // Without a resource the probe misses.
    Cube();
    EXPECT_FALSE(GemSurfaceNode::ProbeHits(nullptr, GemSurfaceNode::ProbeRay(TopHit())));
    // The same ray and the same cube as in the call above; only the resource differs. The last
    // case left the list empty, so the cube is the only structure in it.
    EXPECT_TRUE(GemSurfaceNode::ProbeHits(&resource, GemSurfaceNode::ProbeRay(TopHit())));
}

// Needs neither a material nor a scene: it checks what the registry creates for "gem" and the
// defaults it declares.
TEST(GemSurfaceNodeDeclarationTest, ParametersAndRegistration) {
    std::unique_ptr<ShaderNode> node{node_registry::CreateNode("gem", "g")};
    ASSERT_TRUE(dynamic_cast<GemSurfaceNode *>(node.get()));
    EXPECT_EQ(node->TypeToken(), "gem");
    ASSERT_EQ(node->Inputs().size(), 6u);
    for (const char *name : {"specular_color", "transmission_color", "transmission_scatter"}) {
        EXPECT_EQ(node->ValueType(name), GRAPH_DATA_FLOAT3) << name;
        EXPECT_EQ(node->Inputs().at(name).vectorValue.y, 1.0f) << name;
    }
    EXPECT_EQ(node->Inputs().at("dispersion").floatValue, 0.0f);
    EXPECT_EQ(node->Inputs().at("transmission_depth").floatValue, 0.0f);
    EXPECT_EQ(node->Inputs().at("ior").floatValue, 1.5f);
    EXPECT_EQ(node->Outputs().at("surface").type, GRAPH_DATA_CLOSURE);
}

} // namespace
} // namespace orvane
