/*
 * Pins down how a level of detail is chosen for meshes and handed on to their materials and
 * textures, where level 0 is full resolution. Three table tests take the steps apart: the screen
 * share of a box, the level for that share, and the clamp to a mesh's own range. Two scene tests
 * then run the whole computation with the same camera, so coverages worked out in the tables come
 * back as levels in the resulting map.
 */
#include "RenderCore/Internal/DeviceBuild/ResourceImportance.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Support/LogCapture.h"
#include "Scene/ShaderGraph/BSDFNode.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/Textures/Texture.h"

#include "RenderCore/Support/TexturedSurface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace orvane {
namespace {

using compute::float3;


// At the origin looking down +z, focal length 1 and a 2 x 2 film: a point
// (x, y, z) lands on the screen at (x / z, y / z), the screen being [-1, 1]^2.
KernelCamera TestCamera() {
    KernelCamera camera;
    camera.focalLength = 1.0f;
    // A film 2 wide at focal length 1 reaches 1 to either side of the axis, which gives the 90
    // degree view the boxes below are laid out for.
    camera.apertureSize = compute::float2{2.0f, 2.0f};
    camera.position[0] = float3{0.0f, 0.0f, 0.0f};
    camera.forward[0] = float3{0.0f, 0.0f, 1.0f};
    camera.right[0] = float3{1.0f, 0.0f, 0.0f};
    camera.up[0] = float3{0.0f, 1.0f, 0.0f};
    return camera;
}

// Coverage is the square root of the covered share of the screen area, so a box filling a quarter
// of each side gives sqrt(1/16) = 0.25. A box with depth counts by its nearest face, and one that
// touches both sides of the camera plane counts as 1, since its projection has no bounds there.
// The clipped row keeps x from 0.5 to 1 and y from -1 to 1, an area of 1 out of 4, hence 0.5.
TEST(ResourceImportanceTest, ScreenCoverageOfBoxes) {
    struct Case {
        const char *name;
        float3 lower, upper;
        float coverage;
    };
    const std::vector<Case> cases = {
        {"camera inside (on the boundary)", {0, -1, -1}, {1, 1, 1}, 1.0f},
        {"quarter of each side: 1/16 of the screen", {-0.25f, -0.25f, 1}, {0.25f, 0.25f, 1}, 0.25f},
        {"half of each side, depth spread", {-0.5f, -0.5f, 1}, {0.5f, 0.5f, 2}, 0.5f},
        {"off to the side, clipped to the screen", {0.5f, -2, 1}, {4, 2, 1}, std::sqrt(0.5f * 2 * 0.25f)},
        {"entirely behind", {-1, -1, -3}, {1, 1, -2}, 0.0f},
        {"straddling the camera plane", {2, 2, -1}, {3, 3, 1}, 1.0f},
        {"outside the view", {5, 5, 1}, {6, 6, 1}, 0.0f},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(BoxScreenCoverage(TestCamera(), c.lower, c.upper), c.coverage, 1e-6f) << c.name;
}

// The rows follow a threshold T = 0.1 * (L + 1) and, below it, the level L * (T - c) / T rounded
// to the nearest, halves upwards. With L = 3 and c = 0.2, T is 0.4 and 3 * 0.5 = 1.5 becomes 2. At
// or above T the level is 0.
TEST(ResourceImportanceTest, LevelFromCoverage) {
    struct Case {
        uint32_t level;
        float coverage;
        uint32_t expected;
    };
    const std::vector<Case> cases = {
        {4, 0.25f, 2}, {4, 0.0f, 4}, {4, 0.5f, 0}, {4, 0.9f, 0}, {4, 0.49f, 0}, // 4 * 0.02 + 0.5 rounds to 0
        {10, 1.0f, 1}, // T = 1.1: even a surrounding mesh is lowered
        {1, 0.0f, 1},  {1, 0.1f, 1}, {1, 0.2f, 0}, {3, 0.2f, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LevelOfDetailFor(c.coverage, c.level), c.expected) << "L=" << c.level << " c=" << c.coverage;
}

// The lower bound is applied first and the upper bound second, so a reversed range ends at its
// second value: for {3, 1} an input of 0 is raised to 3, then cut to 1. A range of two zeros means
// no limit, while {2, 0} does limit and forces level 0.
TEST(ResourceImportanceTest, LodRangeClamp) {
    struct Case {
        std::pair<int32_t, int32_t> range;
        uint32_t in, out;
    };
    const std::vector<Case> cases = {
        {{0, 0}, 7, 7}, {{1, 3}, 0, 1}, {{1, 3}, 2, 2}, {{1, 3}, 9, 3},
        {{3, 1}, 0, 1}, {{3, 1}, 2, 1}, {{3, 1}, 9, 1},
        {{2, 0}, 0, 0}, {{2, 0}, 5, 0},
        {{-1, 2}, 0, 2}, // compared unsigned: -1 is the largest value
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClampToLODRange(c.in, c.range), c.out) << c.range.first << "," << c.range.second << " " << c.in;
}

// One triangle is enough: lo and hi are opposite corners, so they alone fix the bounds, and the
// third vertex stays inside them.
std::shared_ptr<Mesh> BoxMesh(const std::string &id, float3 lo, float3 hi, const std::string &material) {
    auto mesh = std::make_shared<Mesh>(id);
    mesh->vertices = {lo, hi, float3{lo.x, hi.y, lo.z}};
    mesh->faceVertexCounts = {3};
    mesh->faceVertexIndices = {0, 1, 2};
    mesh->materialId = material;
    return mesh;
}

std::shared_ptr<GraphMaterial> Material(const std::string &name, std::vector<std::string> textures) {
    std::shared_ptr<GraphMaterial> material = GraphMaterial::Create(name);
    auto *root = dynamic_cast<test::TexturedSurface *>(material->CreateNode(test::TexturedSurface::kToken, "root").get());
    root->textures = std::move(textures);
    material->SetRoot("root");
    return material;
}

// A material takes the lowest level among its meshes and a texture the lowest among its materials.
// wood.png is named by "shared" (level 2) and "lonely" (level 4) and must end at 2.
TEST(ResourceImportanceTest, TexturesTakeTheFinestLevelOfTheirMeshes) {
    Scene scene{"importance", false};
    // L = 4: the far mesh covers 1/16 of the screen (c = 0.25, level 2), the
    // invisible one nothing (level 4), the near one surrounds the camera.
    scene.AddMesh(BoxMesh("far", {-0.25f, -0.25f, 1}, {0.25f, 0.25f, 1}, "shared"));
    scene.AddMesh(BoxMesh("hidden", {-1, -1, -3}, {1, 1, -2}, "shared"));
    scene.AddMesh(BoxMesh("hidden_only", {-1, -1, -3}, {1, 1, -2}, "lonely"));
    auto clamped = BoxMesh("clamped", {-1, -1, -3}, {1, 1, -2}, "capped");
    // Reversed on purpose in the manner of the clamp table: the unseen mesh starts at level 4,
    // which the range {3, 1} cuts to 1.
    clamped->lodRange = {3, 1};
    scene.AddMesh(clamped);
    auto faceSets = BoxMesh("face_sets", {-1, -1, -3}, {1, 1, -2}, "");
    faceSets->materialIds = {"set_material"};
    scene.AddMesh(faceSets);
    scene.AddMaterial(Material("shared", {"wood.png", "tiles.<UDIM>.png"}));
    scene.AddMaterial(Material("lonely", {"moss.png", "wood.png"}));
    scene.AddMaterial(Material("capped", {"cap.png"}));
    scene.AddMaterial(Material("set_material", {"set.png"}));
    for (const char *tile : {"tiles.1001.png", "tiles.1100.png", "tiles.1101.png", "tiles.1990.png", "tiles.1991.png"}) {
        std::shared_ptr<Texture> texture{Texture::CreatePlaceholder(tile)};
        scene.AddTexture(texture, Scene::TEXTURE_PURPOSE_SURFACE);
    }

    // The leftover entry must be gone afterwards, which the comparison of the whole map below
    // would reveal.
    ResourceLOD lod{{"stale", 9}};
    test::LogCapture log;
    ComputeResourceImportance(scene, TestCamera(), 4, lod);
    const ResourceLOD expected = {
        {"far", 2}, {"hidden", 4}, {"hidden_only", 4}, {"clamped", 1}, {"face_sets", 4},
        {"shared", 2}, {"lonely", 4}, {"capped", 1}, {"", 4}, {"set_material", 4},
        {"wood.png", 2}, {"moss.png", 4}, {"cap.png", 1}, {"set.png", 4},
        // Every tile the texture build loads (1001 to 1990); 1991 is none.
        {"tiles.1001.png", 2}, {"tiles.1100.png", 2}, {"tiles.1101.png", 2}, {"tiles.1990.png", 2},
    };
    EXPECT_EQ(lod, expected);
    EXPECT_NE(log.Text().find("ComputeResourceImportance: 5 meshes, optimizationLevel=4, threshold=0.50, maxLOD=4"),
              std::string::npos)
        << log.Text();
    EXPECT_NE(log.Text().find("max LOD level=4, 0 meshes at full res"), std::string::npos) << log.Text();

    // Off: the map ends empty and nothing is logged.
    log.Clear();
    // The map still holds the previous run's entries here, so finding it empty shows that level 0
    // clears it.
    ComputeResourceImportance(scene, TestCamera(), 0, lod);
    EXPECT_TRUE(lod.empty());
    EXPECT_EQ(log.Text(), "");
}

// The instance at z = 1 has coverage 0.25 and level 2, the one behind the camera level 4, and the
// lower level wins. The untransformed box contains the camera and would give level 0, so the
// instance transforms have to be applied.
TEST(ResourceImportanceTest, InstancedMeshesUseTheirMostVisibleInstance) {
    Scene scene{"instances", false};
    auto mesh = BoxMesh("inst", {-0.25f, -0.25f, 0}, {0.25f, 0.25f, 0}, "none");
    TransformMatrix behind, ahead;
    behind.matrix[3] = compute::float4{0, 0, -5, 1};
    ahead.matrix[3] = compute::float4{0, 0, 1, 1};
    mesh->instanceTransforms = {behind, ahead};
    scene.AddMesh(mesh);
    ResourceLOD lod;
    ComputeResourceImportance(scene, TestCamera(), 4, lod);
    EXPECT_EQ(lod.at("inst"), 2u);
}

} // namespace
} // namespace orvane
