// Sub-scene merging: the placement product, mesh placement with one and many
// placements (with and without instances), and what else is merged.

#include "Scene/SceneTestSupport.h"

#include "Scene/Camera.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Textures/Texture.h"

namespace orvane {
namespace {

using compute::float3;
using compute::float4x4;

// Wraps a bare matrix and leaves the decomposed translation, rotation and scale at their defaults,
// so a test value is carried by the matrix alone.
TransformMatrix Of(const float4x4 &m) {
    TransformMatrix t;
    t.matrix = m;
    return t;
}
// These four are the building blocks of the expected values below. A shift and a doubling do not
// commute, so a product taken in the wrong order shows up as a different matrix.
const TransformMatrix kShiftX = Of(compute::translation(float3{1.0f, 0.0f, 0.0f}));
const TransformMatrix kDouble = Of(compute::scaling(2.0f));
const TransformMatrix kUp5 = Of(compute::translation(float3{0.0f, 5.0f, 0.0f}));
const TransformMatrix kForward3 = Of(compute::translation(float3{0.0f, 0.0f, 3.0f}));

// Exact comparison, without tolerance: the shifts and scales used here are small whole numbers,
// whose products floats hold exactly.
bool Same(const float4x4 &a, const float4x4 &b) { return a == b; }

// The product reads each matrix as 16 floats m[4r + c] in memory order and
// multiplies rows by columns; in the kernel layer's column-major terms the
// second factor is applied after the first.
TEST(Subscene, PlacementProductWorkedValues) {
    struct Case {
        const char *what;
        TransformMatrix a, b;
        float4x4 expected;
    };
    // Column 3 holds the translation. Doubling first and then moving up takes (1, 1, 1) to (2, 2,
    // 2) and on to (2, 7, 2), so the offset stays 5.
    float4x4 scaledThenUp5 = compute::scaling(2.0f);
    scaledThenUp5[3] = compute::float4{0.0f, 5.0f, 0.0f, 1.0f};
    // In the other order the offset is doubled too: (1, 1, 1) goes to (1, 6, 1) and then to (2,
    // 12, 2), hence 10.
    float4x4 up5ThenScaled = compute::scaling(2.0f);
    up5ThenScaled[3] = compute::float4{0.0f, 10.0f, 0.0f, 1.0f};
    const Case cases[] = {
        {"translations add", kShiftX, kUp5, compute::translation(float3{1.0f, 5.0f, 0.0f})},
        {"scale, then the translation", kDouble, kUp5, scaledThenUp5},
        {"translation, then the scale", kUp5, kDouble, up5ThenScaled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TransformMatrix a = c.a;
        a.translation = float3{9.0f, 9.0f, 9.0f}; // decomposed fields are not carried over
        const TransformMatrix r = mul(a, c.b);
        EXPECT_TRUE(Same(r.matrix, c.expected));
        // The product fills in only the matrix; its decomposed fields read as the identity, even
        // where the matrix itself moves or scales.
        EXPECT_TRUE(all(r.translation == float3{0.0f, 0.0f, 0.0f}));
        EXPECT_TRUE(all(r.rotation == compute::float4{0.0f, 0.0f, 0.0f, 1.0f}));
        EXPECT_TRUE(all(r.scale == float3{1.0f, 1.0f, 1.0f}));
    }
}

// Covers how the number of placements and the mesh's own instances decide where a placement lands:
// in the instance list, or in the time-0 motion sample when there is exactly one placement and no
// instance.
TEST(Subscene, MeshPlacementByCountAndInstances) {
    struct Case {
        const char *what;
        // May be empty; its size is the count passed to AddSubscene.
        std::vector<TransformMatrix> placements;
        std::vector<TransformMatrix> instances; // of the sub-scene's mesh
        bool withMotionSample;
        std::vector<float4x4> expectedInstances;
        // The time-0 sample after the merge. It changes only in the cases with one placement and
        // no instances; elsewhere it must still be t0.
        float4x4 expectedT0;
    };
    const float4x4 t0 = kUp5.matrix;
    const Case cases[] = {
        // The mesh's own transform (or instance) applies first, the placement after it.
        {"two placements, no instances", {kShiftX, kDouble}, {}, true,
         {mul(kUp5, kShiftX).matrix, mul(kUp5, kDouble).matrix}, t0},
        {"three placements, two instances: placement-major", {kShiftX, kDouble, kUp5}, {kForward3, kDouble}, true,
         {mul(kForward3, kShiftX).matrix, mul(kDouble, kShiftX).matrix, mul(kForward3, kDouble).matrix,
          mul(kDouble, kDouble).matrix, mul(kForward3, kUp5).matrix, mul(kDouble, kUp5).matrix},
         t0},
        {"one placement, no instances: the time-0 sample", {kDouble}, {}, true, {}, mul(kUp5, kDouble).matrix},
        {"one placement places every instance", {kShiftX}, {kForward3, kDouble}, true,
         {mul(kForward3, kShiftX).matrix, mul(kDouble, kShiftX).matrix}, t0},
        {"no placement empties the instances", {}, {kForward3}, true, {}, t0},
        {"no placement, no instances: unchanged", {}, {}, true, {}, t0},
        {"a missing sample starts as the identity", {kShiftX}, {}, false, {}, kShiftX.matrix},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, because the merge changes the mesh itself and a reused one
        // would carry over the previous placements.
        auto sub = std::make_shared<Scene>("sub", false);
        auto mesh = std::make_shared<Mesh>("m");
        if (c.withMotionSample) mesh->motionTransforms[0.0f] = kUp5;
        mesh->motionTransforms[1.0f] = kDouble; // other samples are never touched
        mesh->instanceTransforms = c.instances;
        sub->AddMesh(mesh);

        Scene scene("target", false);
        scene.ClearModifyFlags();
        scene.AddSubscene(sub, c.placements.data(), static_cast<unsigned>(c.placements.size()));
        EXPECT_EQ(scene.GetMesh("m"), mesh); // shared, changed in place
        // Must stop the test on a mismatch, since the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(mesh->instanceTransforms.size(), c.expectedInstances.size());
        for (size_t i = 0; i < c.expectedInstances.size(); ++i)
            EXPECT_TRUE(Same(mesh->instanceTransforms[i].matrix, c.expectedInstances[i])) << i;
        // at() throws when the key is absent, so the case without a time-0 sample also proves that
        // the merge created one.
        EXPECT_TRUE(Same(mesh->motionTransforms.at(0.0f).matrix, c.expectedT0));
        EXPECT_TRUE(Same(mesh->motionTransforms.at(1.0f).matrix, kDouble.matrix));
        // Holds for every case, including the one whose transforms come out unchanged: a merged
        // mesh is reported as wholly modified.
        EXPECT_EQ(scene.GeometryModifications().at("m").Value(), Scene::GEOM_ALL);
        EXPECT_EQ(scene.GetSubscene("sub"), sub.get());
    }
}

// Bounds computed before a merge must not survive it. The mesh spans 0 to 1 in x, so the shift by
// 1 gives 1 to 2 and the shift by -4 gives -4 to -3; together they reach from -4 to 2.
TEST(Subscene, MergedMeshBoundsFollowThePlacement) {
    auto sub = std::make_shared<Scene>("sub", false);
    auto mesh = std::make_shared<Mesh>("m");
    mesh->vertices = {float3{0.0f, 0.0f, 0.0f}, float3{1.0f, 1.0f, 1.0f}};
    sub->AddMesh(mesh);
    // This call has to come before AddSubscene: it puts the unplaced bounds in the cache that the
    // merge must then invalidate.
    EXPECT_FLOAT_EQ(std::get<1>(mesh->GetBounds()).x, 1.0f); // cached before the merge
    Scene scene("target", false);
    const TransformMatrix placements[] = {kShiftX, Of(compute::translation(float3{-4.0f, 0.0f, 0.0f}))};
    scene.AddSubscene(sub, placements, 2);
    const auto [lo, hi] = mesh->GetBounds();
    EXPECT_FLOAT_EQ(lo.x, -4.0f);
    EXPECT_FLOAT_EQ(hi.x, 2.0f);
}

TEST(Subscene, TexturesCamerasLightsAndMaterialsAreMerged) {
    test::RegisterTextureReaderNode();
    auto sub = std::make_shared<Scene>("sub", false);
    sub->AddTexture(Texture::CreatePlaceholder("loaded.png"), Scene::TEXTURE_PURPOSE_SURFACE);
    auto camera = std::make_shared<Camera>();
    camera->name = "shot";
    sub->AddCamera(camera);
    std::shared_ptr<Light> light = Light::CreateLight("key");
    sub->AddLight(light);
    std::shared_ptr<GraphMaterial> material = GraphMaterial::Create("paint");
    material->CreateNode("scene_test_texture", "t")->SetValue("file", "never-there.png", false);
    sub->AddMaterial(material);

    Scene scene("target", false);
    // Clears what the scene has flagged so far, so the exact comparison of flags further down sees
    // only what the merge raised.
    scene.ClearModifyFlags();
    // A null array is accepted with a count of 0, and everything other than meshes is merged
    // without any placement.
    scene.AddSubscene(sub, nullptr, 0);
    // The sub-scene held this texture for surfaces only; merging widens its purpose to all.
    EXPECT_EQ(scene.GetTexturePurpose("loaded.png"), Scene::TEXTURE_PURPOSE_ALL);
    EXPECT_EQ(scene.GetTexture("loaded.png"), sub->GetTexture("loaded.png"));
    EXPECT_EQ(scene.GetCamera("shot"), camera.get());
    EXPECT_EQ(scene.GetLight("key"), light);
    std::vector<std::shared_ptr<const Material>> materials;
    scene.GetAllMaterials(materials);
    EXPECT_EQ(materials.size(), 2u); // the sub-scene's "default" replaced ours, and "paint"
    EXPECT_EQ(scene.GetTexturePurpose("never-there.png"), Scene::TEXTURE_PURPOSE_SURFACE); // registered again
    // Equality rather than a bit test: the sub-scene has no mesh, so no further flag may be
    // raised.
    EXPECT_EQ(scene.GetModifyFlag(), Scene::MODIFY_TEXTURE | Scene::MODIFY_CAMERA | Scene::MODIFY_LIGHT |
                                         Scene::MODIFY_MATERIAL);

    // A second sub-scene of the same name is merged, but the first stays stored.
    auto other = std::make_shared<Scene>("sub", false);
    other->AddMesh(std::make_shared<Mesh>("late"));
    scene.AddSubscene(other, nullptr, 0);
    EXPECT_NE(scene.GetMesh("late"), nullptr);
    EXPECT_EQ(scene.GetSubscene("sub"), sub.get());
    scene.FinishLoading();
}

// A refused merge is recognised by the sub-scene not being stored under its name.
TEST(Subscene, RefusesItselfAndMissingPlacements) {
    auto scene = std::make_shared<Scene>("self", false);
    scene->AddMesh(std::make_shared<Mesh>("m"));
    scene->AddSubscene(scene, nullptr, 0);
    EXPECT_EQ(scene->GetSubscene("self"), nullptr);
    auto sub = std::make_shared<Scene>("sub", false);
    // A null array with a count of 2 is refused, unlike the null array with a count of 0 that the
    // merges above rely on.
    scene->AddSubscene(sub, nullptr, 2);
    EXPECT_EQ(scene->GetSubscene("sub"), nullptr);
}

} // namespace
} // namespace orvane
