/*
 * Builds small meshes whose material displaces them by a constant height and compares the device
 * positions with positions worked out on the host. The fixture's setup puts the material into the
 * scene and ties the build context to it; Build then clears the mesh tables, uploads one mesh and
 * downloads its positions. The mesh entity and the device resource are fixture members, so a test
 * reads flags, triangles and normals of the latest build from them. Standard output is captured
 * around the builds, and some tests also require it to be empty.
 */
#include "RenderCore/Internal/DeviceBuild/Displacement.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"
#include "RenderCore/Internal/DeviceBuild/MeshBuildContext.h"
#include "RenderCore/Internal/DeviceBuild/MeshResource.h"
#include "Scene/ShaderGraph/GraphGeometryMaterial.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// A 3 x 3 grid of vertices in z = 0 making four quads, counter-clockwise from +z.
std::shared_ptr<Mesh> Grid() {
    // Vertices run row by row, so the vertex at (x, y) has index 3 * y + x.
    std::vector<float3> v;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) v.push_back(float3{static_cast<float>(x), static_cast<float>(y), 0.0f});
    std::vector<uint32_t> indices;
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x) {
            // The quad's lower left corner. For x = 1, y = 1 it is 4, and the quad is 4, 5, 8, 7.
            const uint32_t i = 3 * y + x;
            indices.insert(indices.end(), {i, i + 1, i + 4, i + 3});
        }
    auto mesh = MakeMesh("grid", v, {4, 4, 4, 4}, indices);
    mesh->materialId = "displaced";
    return mesh;
}

// The unit cube with outward faces.
std::shared_ptr<Mesh> Cube() {
    // Vertices 4 to 7 lie above 0 to 3 in the same order. The bottom face is listed as 0, 3, 2, 1
    // so that its normal points to -z, out of the cube; changing a winding would turn that face's
    // displacement inward.
    auto mesh = MakeMesh("cube", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                         {4, 4, 4, 4, 4, 4},
                         {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7});
    mesh->materialId = "displaced";
    return mesh;
}

class DisplacementTest : public ::testing::Test, public GeometryFixture {
protected:
    void SetUp() override {
        // A surface material carrying a displacement graph of constant height h along the normal.
        std::shared_ptr<GraphMaterial> surface = GraphMaterial::Create("displaced");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on the
        // material being there.
        ASSERT_TRUE(surface->CreateNode("standard_surface", "s").get());
        surface->SetRoot("s");
        std::shared_ptr<GraphGeometryMaterial> geometry = GraphGeometryMaterial::Create("height");
        GraphNode *node = geometry->CreateNode("displacement", "d").get();
        ASSERT_TRUE(node);
        node->SetValue("displacement", kHeight, false);
        geometry->SetRoot("d");
        ASSERT_TRUE(geometry->Valid());
        // Meshes name just the surface material; the displacement graph reaches them through this
        // attachment.
        surface->AttachGeometryMaterial(geometry);
        scene.AddMaterial(surface);
        ASSERT_TRUE(scene.GetMaterial("displaced"));

        context.scene = &scene;
        // The displacement step gets a device resource of its own, apart from the one that
        // receives the built mesh.
        context.deviceResource = &displacementResource;
    }

    // Builds the mesh as a subdivided copy (unrefined false) or as the
    // scene's own mesh, and returns its device positions.
    std::vector<float3> Build(const Mesh &mesh, bool unrefined = false) {
        GeometryBuildTarget target = Target();
        // One test builds the id "grid" several times, so the entries of the previous build have
        // to go first.
        ResetMeshTables(target);
        // A fresh entity keeps flags of an earlier mesh from satisfying a later check.
        entity = MeshEntity{};
        // ASSERT cannot be used in a function that returns a value, so a failed build goes on to
        // at() below, which throws if the mesh has no positions.
        EXPECT_TRUE(BuildMeshResource(stream, resource, meshData, entity, mesh, {scene.GetMaterial(mesh.materialId)},
                                      context, false, unrefined));
        return Download(resource.geometry.meshPositions.at(mesh.id)->view());
    }

    static constexpr float kHeight = 0.5f;
    DeviceResource displacementResource;
    MeshBuildContext context{TestDevice()};
    MeshEntity entity;
};

TEST_F(DisplacementTest, ConstantHeightMovesAlongTheNormal) {
    struct Case {
        float offset, scale, expectedZ;
    };
    // The expected height is (height - offset) * scale: 0.5 with scale 2 gives 1.0, and 0.5 with
    // offset 0.2 gives 0.3. The rows vary one of the two at a time.
    const Case cases[] = {{0.0f, 1.0f, kHeight}, {kHeight, 1.0f, 0.0f}, {0.0f, 2.0f, 2.0f * kHeight},
                          {0.0f, 0.0f, 0.0f}, {0.2f, 1.0f, kHeight - 0.2f}};
    for (const Case &c : cases) {
        auto mesh = Grid();
        mesh->displacementOffset = c.offset;
        mesh->displacementScale = c.scale;
        // gtest allows one capture of standard output at a time, so each capture has to be fetched
        // before the next begins.
        testing::internal::CaptureStdout();
        const std::vector<float3> p = Build(*mesh);
        const std::string printed = testing::internal::GetCapturedStdout();
        for (size_t v = 0; v < p.size(); ++v)
            ExpectNear3(p[v], mesh->vertices[v] + float3{0, 0, c.expectedZ}, 1e-6f,
                        "offset " + std::to_string(c.offset) + " scale " + std::to_string(c.scale));
        // The grid brings neither normals nor tangents, so these flags show that the build made
        // both. Comparing with the full mask demands both bits, where a test for non-zero would
        // accept one.
        EXPECT_EQ(entity.meshFlags & (MESH_ATTRIBUTE_NORMAL | MESH_ATTRIBUTE_TANGENT),
                  MESH_ATTRIBUTE_NORMAL | MESH_ATTRIBUTE_TANGENT);
        // The build reports through the logger only, never on standard output.
        EXPECT_EQ(printed, "");
    }
    // The scene's own mesh (not a subdivided copy) is not displaced.
    testing::internal::CaptureStdout();
    // Same material and height as above; just the flag differs.
    const std::vector<float3> unmoved = Build(*Grid(), true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (const float3 &q : unmoved) EXPECT_EQ(q.z, 0.0f);
}

TEST_F(DisplacementTest, CornersWithoutNormalsAverageTheFaceNormals) {
    auto cube = Cube();
    testing::internal::CaptureStdout();
    const std::vector<float3> p = Build(*cube);
    testing::internal::GetCapturedStdout();
    // Host reference: each vertex moves by h times the mean geometric normal
    // of the triangle corners that use it.
    const std::vector<Triangle> triangles = Download(resource.geometry.meshTriangles.at("cube")->view());
    std::vector<float3> sum(8, float3{0.0f});
    std::vector<float> count(8, 0.0f);
    for (const Triangle &t : triangles) {
        const float3 &a = cube->vertices[t.i0], &b = cube->vertices[t.i1], &c = cube->vertices[t.i2];
        // Normals are made unit length before they are summed, so a triangle's area has no weight.
        const float3 n = compute::normalize(compute::cross(b - a, c - a));
        for (const uint32_t v : {t.i0, t.i1, t.i2}) {
            sum[v] = sum[v] + n;
            count[v] += 1.0f;
        }
    }
    for (int v = 0; v < 8; ++v) {
        // The mean is not normalized again. A corner used by four triangles whose normals sum to
        // (2, 1, 1) moves by 0.5 / 4 of that, (0.25, 0.125, 0.125), which is shorter than the
        // height.
        const float3 expected = cube->vertices[v] + sum[v] * (kHeight / count[v]);
        ExpectNear3(p[v], expected, 1e-5f, "vertex " + std::to_string(v));
        // Every corner moves outward, away from the cube's centre.
        EXPECT_GT(compute::length(p[v] - float3{0.5f}), compute::length(cube->vertices[v] - float3{0.5f}));
    }
    // The regenerated normals point away from the moved cube's centre.
    const compute::BufferView<VertexAttribute> attributes = resource.geometry.meshVertexAttributes.at("cube")->view();
    for (size_t t = 0; t < triangles.size(); ++t) {
        // Attributes are stored per triangle corner, three in a row, so entry 3 * t belongs to
        // vertex i0 of triangle t.
        VertexAttribute a = attributes.read(3 * t);
        const float3 n = VertexAttributeAccessor{a}.decode_normal();
        EXPECT_GT(compute::dot(n, p[triangles[t].i0] - float3{0.5f}), 0.0f);
    }
}

TEST_F(DisplacementTest, GivenNormalsAreUsedPerCorner) {
    auto mesh = Grid();
    std::vector<float3> normals;
    // The normals fan out from the column x = 1: at x = 0 the normal is (-0.707, 0, 0.707) and the
    // vertex moves by (-0.354, 0, 0.354). Face normals would move the whole flat grid straight up,
    // so the two sources cannot be confused.
    for (const float3 &v : mesh->vertices) normals.push_back(compute::normalize(float3{v.x - 1.0f, 0.0f, 1.0f}));
    mesh->primvars["normal"] = MakePrimvar(PrimvarVaryingType::PerVertex, PrimvarDataType::Float3, normals);
    testing::internal::CaptureStdout();
    const std::vector<float3> p = Build(*mesh);
    testing::internal::GetCapturedStdout();
    for (size_t v = 0; v < p.size(); ++v) ExpectNear3(p[v], mesh->vertices[v] + normals[v] * kHeight, 1e-5f);
}

TEST_F(DisplacementTest, SubdividedMeshesOfTheUploadAreDisplaced) {
    auto quad = MakeMesh("quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {4}, {0, 1, 2, 3});
    quad->materialId = "displaced";
    // One level splits the quad into 2 x 2 quads with 3 x 3 vertices, the 9 positions expected
    // below.
    quad->subdivisionLevel = 1;
    scene.AddMesh(quad);
    std::vector<const Mesh *> volumes;
    GeometryBuildTarget target = Target();
    testing::internal::CaptureStdout();
    RebuildMeshes(target, volumes);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::vector<float3> p = Download(resource.geometry.meshPositions.at("quad")->view());
    EXPECT_EQ(p.size(), 9u) << "one level of refinement";
    for (const float3 &q : p) EXPECT_NEAR(q.z, kHeight, 1e-6f);
    // The hit distance shows that the accel was built from the displaced positions, 10 + 0.5. The
    // point (0.3, 0.6) keeps off the edges between the refined quads.
    const compute::CommittedHit hit =
        resource.geometry.accels.at(0)->trace_closest(compute::make_ray(float3{0.3f, 0.6f, -10.0f}, float3{0, 0, 1}));
    ASSERT_FALSE(hit.miss());
    EXPECT_NEAR(hit.committed_ray_t, 10.0f + kHeight, 1e-5f);
}

TEST_F(DisplacementTest, SettingsAreRestoredAfterTheStep) {
    ShaderSettings mine;
    mine.jit = false;
    mine.glossyFilter = 0.25f;
    ShaderNode::SetGlobalSettings(&mine);
    testing::internal::CaptureStdout();
    Build(*Grid());
    testing::internal::GetCapturedStdout();
    // Addresses are compared, not values: the caller's own settings object must be installed
    // again, not a copy of it.
    EXPECT_EQ(&ShaderNode::Settings(), &mine);
    EXPECT_FALSE(ShaderNode::Settings().jit);
    // The settings are held by pointer and mine is a local, so it has to be uninstalled before the
    // test returns.
    ShaderNode::SetGlobalSettings(nullptr);
}

} // namespace
} // namespace orvane::test
