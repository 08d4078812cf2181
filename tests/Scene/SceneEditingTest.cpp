// What every kind of edit does to the scene-wide modification bits and the
// per-geometry masks (one table), the bounds invalidation that marking a mesh
// brings, the editing guard across threads and moves, and the compression
// switch.

#include "Scene/SceneTestSupport.h"

#include "Scene/Camera.h"
#include "Scene/Curve.h"
#include "Scene/GaussianSplatting.h"
#include "Scene/ShaderGraph/GraphGeometryMaterial.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/GraphVolumeMaterial.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Points.h"
#include "Scene/Textures/Texture.h"
#include "Scene/VolumeAsset.h"
#include "Scene/VolumeBound.h"

#include <atomic>
#include <barrier>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace orvane {
namespace {

using S = Scene;
// A mask equal to this means the geometry counts as changed in every respect, as after an add.
constexpr uint32_t ALL = S::GEOM_ALL;

// The material is linked by name only, so the mesh can refer to one the scene doesn't hold yet.
// The AddMaterial rows depend on this: they add the users first and the material second.
std::shared_ptr<Mesh> MeshUsing(const std::string &id, const std::string &material) {
    auto mesh = std::make_shared<Mesh>(id);
    mesh->materialId = material;
    return mesh;
}

std::shared_ptr<VolumeBound> BoundUsing(const std::string &id, const std::string &material) {
    auto bound = std::make_shared<VolumeBound>(id);
    bound->materialId = material;
    return bound;
}

// The attached geometry material is what makes AddMaterial touch geometry as well; a plain
// GraphMaterial raises only the material bit.
std::shared_ptr<Material> WithGeometryMaterial(const std::string &name) {
    std::shared_ptr<GraphMaterial> material = GraphMaterial::Create(name);
    material->AttachGeometryMaterial(GraphGeometryMaterial::Create(name + "_disp"));
    return material;
}

// One row of the table below. The loop gives each row its own scene, so rows can reuse ids such as
// "m" and can't affect one another.
struct EditCase {
    const char *what;
    std::function<void(Scene &)> setup; // runs before the flags are cleared
    std::function<void(Scene &)> edit;
    // Compared for equality with the scene-wide bits, so an extra bit fails the row just as a
    // missing one does; 0 means the edit must leave no trace.
    uint32_t flags;
    std::map<std::string, uint32_t> masks; // exact, unless `oneOf` is given
    // For edits where the scene may pick any one of several users. The "*" key in `masks` is then
    // only a slot for the expected value, not a geometry id.
    std::set<std::string> oneOf = {};      // exactly one entry, keyed by one of these, holding masks.at("*")
};

// Some rows pin down differences that are easy to lose in a refactoring. Removing an unknown mesh
// or curve still raises the geometry bit and records the id with GEOM_ALL, while removing an
// unknown volume bound or light records nothing. AddVolumeMaterial raises the geometry bit only if
// some bound uses the material, and it marks all such bounds, whereas AddMaterial marks a single
// mesh.
TEST(SceneEditing, EachEditSetsItsBitsAndMasks) {
    const auto none = [](Scene &) {};
    const EditCase cases[] = {
        {"AddMesh", none, [](S &s) { s.AddMesh(std::make_shared<Mesh>("m")); }, S::MODIFY_GEOMETRY, {{"m", ALL}}},
        {"AddMesh without id", none, [](S &s) { s.AddMesh(std::make_shared<Mesh>("")); }, 0, {}},
        {"AddCurve", none, [](S &s) { s.AddCurve(std::make_shared<Curve>("c")); }, S::MODIFY_GEOMETRY, {{"c", ALL}}},
        {"AddPoints", none, [](S &s) { s.AddPoints(std::make_shared<Points>("p")); }, S::MODIFY_GEOMETRY, {{"p", ALL}}},
        {"AddVolumeBound", none, [](S &s) { s.AddVolumeBound(std::make_shared<VolumeBound>("v")); },
         S::MODIFY_GEOMETRY, {{"v", ALL}}},
        {"AddGaussianSplatting", none,
         [](S &s) { s.AddGaussianSplatting(std::make_shared<GaussianSplatting>("g")); }, S::MODIFY_GEOMETRY,
         {{"g", ALL}}},
        {"AddLight", none, [](S &s) { s.AddLight(Light::CreateLight("l")); }, S::MODIFY_LIGHT, {}},
        {"AddMaterial", [](S &s) { s.AddMesh(MeshUsing("m", "x")); },
         [](S &s) { s.AddMaterial(std::shared_ptr<Material>(GraphMaterial::Create("x"))); }, S::MODIFY_MATERIAL, {}},
        {"AddMaterial with a geometry material marks one user",
         [](S &s) {
             // Three users make "exactly one is marked" a real check, as a single user couldn't
             // tell one from all. The mesh using "y" must stay unmarked.
             for (const char *id : {"a", "b", "c"}) s.AddMesh(MeshUsing(id, "x"));
             s.AddMesh(MeshUsing("other", "y"));
         },
         [](S &s) { s.AddMaterial(WithGeometryMaterial("x")); }, S::MODIFY_MATERIAL | S::MODIFY_GEOMETRY,
         {{"*", S::GEOM_DATA}}, {"a", "b", "c"}},
        {"AddMaterial with a geometry material and no user", [](S &s) { s.AddMesh(MeshUsing("m", "y")); },
         [](S &s) { s.AddMaterial(WithGeometryMaterial("x")); }, S::MODIFY_MATERIAL, {}},
        {"AddVolumeMaterial marks every user",
         [](S &s) {
             s.AddVolumeBound(BoundUsing("b1", "fog"));
             s.AddVolumeBound(BoundUsing("b2", "fog"));
             // Uses another material, so its absence from the expected masks shows that bounds are
             // matched by material name.
             s.AddVolumeBound(BoundUsing("b3", "smoke"));
         },
         [](S &s) { s.AddVolumeMaterial(GraphVolumeMaterial::Create("fog")); }, S::MODIFY_GEOMETRY,
         {{"b1", S::GEOM_VOLUME_MATERIAL}, {"b2", S::GEOM_VOLUME_MATERIAL}}},
        {"AddVolumeMaterial without users", none,
         [](S &s) { s.AddVolumeMaterial(GraphVolumeMaterial::Create("fog")); }, 0, {}},
        {"AddVolumeAsset", none, [](S &s) { s.AddVolumeAsset(std::make_shared<VolumeAsset>("a/density")); },
         S::MODIFY_MATERIAL | S::MODIFY_TEXTURE, {}},
        {"AddCamera with an empty name", none, [](S &s) { s.AddCamera(std::make_shared<Camera>()); },
         S::MODIFY_CAMERA, {}},
        {"AddTexture", none, [](S &s) { s.AddTexture(Texture::CreatePlaceholder("t.png"), S::TEXTURE_PURPOSE_SURFACE); },
         S::MODIFY_TEXTURE, {}},
        {"AddTexture null", none, [](S &s) { s.AddTexture(nullptr, S::TEXTURE_PURPOSE_SURFACE); }, 0, {}},
        {"RemoveMesh stored", [](S &s) { s.AddMesh(std::make_shared<Mesh>("m")); }, [](S &s) { s.RemoveMesh("m"); },
         S::MODIFY_GEOMETRY, {{"m", ALL}}},
        {"RemoveMesh unknown", none, [](S &s) { s.RemoveMesh("ghost"); }, S::MODIFY_GEOMETRY, {{"ghost", ALL}}},
        {"RemoveCurve unknown", none, [](S &s) { s.RemoveCurve("ghost"); }, S::MODIFY_GEOMETRY, {{"ghost", ALL}}},
        {"RemoveVolumeBound stored", [](S &s) { s.AddVolumeBound(std::make_shared<VolumeBound>("v")); },
         [](S &s) { s.RemoveVolumeBound("v"); }, S::MODIFY_GEOMETRY, {{"v", ALL}}},
        {"RemoveVolumeBound unknown", none, [](S &s) { s.RemoveVolumeBound("ghost"); }, 0, {}},
        {"RemoveLight stored", [](S &s) { s.AddLight(Light::CreateLight("l")); }, [](S &s) { s.RemoveLight("l"); },
         S::MODIFY_LIGHT, {}},
        {"RemoveLight unknown", none, [](S &s) { s.RemoveLight("ghost"); }, 0, {}},
        {"RemoveMaterial", none, [](S &s) { s.RemoveMaterial("default"); }, 0, {}},
        {"MarkGeometryModified after AddMesh keeps GEOM_ALL", none,
         [](S &s) {
             s.AddMesh(std::make_shared<Mesh>("m"));
             // Marks are ORed into the existing entry, so a narrower mark can't shrink the
             // GEOM_ALL left by the add.
             s.MarkGeometryModified("m", S::GEOM_TRANSFORM);
         },
         S::MODIFY_GEOMETRY, {{"m", ALL}}},
        {"MarkGeometryModified transform", [](S &s) { s.AddMesh(std::make_shared<Mesh>("m")); },
         [](S &s) { s.MarkGeometryModified("m", S::GEOM_TRANSFORM); }, S::MODIFY_GEOMETRY, {{"m", S::GEOM_TRANSFORM}}},
        {"MarkGeometryModified ORs", none,
         [](S &s) {
             // The id was never added to the scene, yet its mask is recorded and keeps
             // accumulating.
             s.MarkGeometryModified("unstored", S::GEOM_DATA);
             s.MarkGeometryModified("unstored", S::GEOM_MATERIAL);
         },
         S::MODIFY_GEOMETRY, {{"unstored", S::GEOM_DATA | S::GEOM_MATERIAL}}},
        {"ClearModifyFlags", none,
         [](S &s) {
             s.AddMesh(std::make_shared<Mesh>("m"));
             s.AddLight(Light::CreateLight("l"));
             // Called without a sequence number, it drops the scene-wide bits and the per-geometry
             // masks unconditionally.
             s.ClearModifyFlags();
         },
         0, {}},
    };
    for (const EditCase &c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene("edits", false);
        c.setup(scene);
        // Removes the marks left by the setup and also the material bit a new scene starts with;
        // otherwise the rows expecting 0 would fail.
        scene.ClearModifyFlags();
        c.edit(scene);
        EXPECT_EQ(static_cast<uint32_t>(scene.GetModifyFlag()), c.flags);
        // Copied into an ordered map of plain integers so that it can be compared with the
        // expected map in one step.
        std::map<std::string, uint32_t> masks;
        for (const auto &[id, mask] : scene.GeometryModifications()) masks[id] = mask.Value();
        if (c.oneOf.empty()) {
            EXPECT_EQ(masks, c.masks);
        } else {
            // Has to be an ASSERT, because the next lines dereference begin(), which is invalid on
            // an empty map.
            ASSERT_EQ(masks.size(), 1u);
            EXPECT_EQ(c.oneOf.count(masks.begin()->first), 1u) << masks.begin()->first;
            EXPECT_EQ(masks.begin()->second, c.masks.at("*"));
        }
    }
}

// The default material is added during construction and counts as an edit, so a test that wants a
// clean start must call ClearModifyFlags first.
TEST(SceneEditing, NewSceneReportsOnlyTheDefaultMaterial) {
    Scene scene("fresh", true);
    EXPECT_EQ(scene.GetModifyFlag(), Scene::MODIFY_MATERIAL);
    EXPECT_TRUE(scene.GeometryModifications().empty());
}

// Marking a transform or data change drops the mesh's bounds cache; a
// material change does not touch it.
TEST(SceneEditing, MarkingTransformOrDataRecomputesMeshBounds) {
    struct Case {
        Scene::GEOM_MODIFICATION_FLAG mark;
        // 11 is the recomputed box, vertex 1 plus the offset of 10; 1 is the old box still served
        // from the cache.
        float expectedMaxX;
    };
    for (const Case c : {Case{Scene::GEOM_TRANSFORM, 11.0f}, Case{Scene::GEOM_DATA, 11.0f},
                         Case{Scene::GEOM_MATERIAL, 1.0f}}) {
        SCOPED_TRACE(c.mark);
        Scene scene("bounds", false);
        auto mesh = std::make_shared<Mesh>("m");
        mesh->vertices = {compute::float3{0.0f, 0.0f, 0.0f}, compute::float3{1.0f, 1.0f, 1.0f}};
        scene.AddMesh(mesh);
        // This query also fills the cache. Without it the GEOM_MATERIAL case would compute its
        // bounds for the first time after the move and get 11 instead of 1.
        EXPECT_FLOAT_EQ(std::get<1>(mesh->GetBounds()).x, 1.0f);
        // The index operator creates the time-0 sample, which is the one the bounds use. Writing
        // to the mesh directly doesn't invalidate anything; only the mark below does.
        mesh->motionTransforms[0.0f].matrix = compute::translation(compute::float3{10.0f, 0.0f, 0.0f});
        scene.MarkGeometryModified("m", c.mark);
        EXPECT_FLOAT_EQ(std::get<1>(mesh->GetBounds()).x, c.expectedMaxX);
    }
}

// Each thread first churns through short-lived guards, then keeps one. Two barriers frame the
// moment at which the main thread reads the count, so the expected value is exact and doesn't
// depend on timing.
TEST(SceneEditing, GuardsCountAcrossThreadsAndMoves) {
    test::ProbeScene scene;
    constexpr int kThreads = 8;
    // The extra participant is the main thread, which waits on both barriers too; a wrong number
    // here would hang the test.
    std::barrier allHolding{kThreads + 1};
    std::barrier released{kThreads + 1};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                Scene::SceneEditingGuard a = scene.BeginEditing();
                Scene::SceneEditingGuard b{std::move(a)};
                // Ownership goes from a to b and back, so at the end of the iteration only a
                // releases. A move that copied the count or released it twice would leave a drift
                // after 16000 rounds.
                a = std::move(b); // back again: still one count
            }
            Scene::SceneEditingGuard held = scene.BeginEditing();
            allHolding.arrive_and_wait();
            released.arrive_and_wait(); // `held` is destroyed after this
        });
    }
    allHolding.arrive_and_wait();
    // At this point each thread holds just `held`, which gives 8. These checks must stay EXPECTs:
    // an ASSERT would return while the threads are still joinable, and destroying them would
    // terminate the program.
    EXPECT_EQ(scene.EditCount(), kThreads);
    EXPECT_TRUE(scene.IsEditing());
    released.arrive_and_wait();
    // Joining comes before the final check because the guards are destroyed only after the second
    // barrier. It also keeps the scene and barriers, captured by reference, alive long enough.
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(scene.EditCount(), 0);
    EXPECT_FALSE(scene.IsEditing());
}

TEST(SceneEditing, MoveAssignmentReleasesTheTargetsOwnCount) {
    test::ProbeScene first, second;
    {
        Scene::SceneEditingGuard a = first.BeginEditing();
        Scene::SceneEditingGuard b = second.BeginEditing();
        // The target gives up its count on `second` before it takes over the one on `first`; the
        // moved-from guard owns nothing.
        b = std::move(a);
        EXPECT_EQ(first.EditCount(), 1);
        EXPECT_EQ(second.EditCount(), 0);
    }
    // Only b releases at the end of the block. If the moved-from a released as well, the count
    // would end at -1.
    EXPECT_EQ(first.EditCount(), 0);
    EXPECT_EQ(second.EditCount(), 0);
}

TEST(SceneEditing, CompressionSwitchRespectsForcedOff) {
    struct Case {
        // `allow` is the constructor argument, `request` the later call to the setter. The last
        // case shows that a scene built without compression ignores a request to turn it on.
        bool allow, request, expected;
    };
    for (const Case c : {Case{true, false, false}, Case{true, true, true}, Case{false, true, false}}) {
        Scene scene("compression", c.allow);
        EXPECT_EQ(scene.ForceNoCompression(), !c.allow);
        // Before any request, the switch starts in the state the constructor allowed.
        EXPECT_EQ(scene.TextureCompression(), c.allow);
        scene.SetTextureCompression(c.request);
        EXPECT_EQ(scene.TextureCompression(), c.expected);
    }
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

// Plays through a rebuild that reads the sequence number first, does its work, and then clears
// with that number. Edits raised in between have to survive for the next rebuild.
TEST(SceneEditing, ARebuildClearsOnlyWhenNothingWasRaisedMeanwhile) {
    Scene scene("rebuild", false);
    scene.ClearModifyFlags(); // the default materials
    scene.MarkGeometryModified("a", Scene::GEOM_TRANSFORM);
    // Must be read before the work starts; a number taken later would already cover the edit to
    // "b", and the clear would lose it.
    const uint64_t consumed = scene.ModifySequence();
    // An edit while the rebuild runs: both its bits and the consumed ones stay.
    scene.MarkGeometryModified("b", Scene::GEOM_DATA);
    // The sequence has moved on since `consumed`, so this call clears nothing at all rather than
    // only the older marks.
    scene.ClearModifyFlags(consumed);
    EXPECT_EQ(scene.GetModifyFlag(), Scene::MODIFY_GEOMETRY);
    EXPECT_EQ(scene.GeometryModifications().count("b"), 1u);
    // The next rebuild sees no edit in between and clears everything.
    scene.ClearModifyFlags(scene.ModifySequence());
    // Here the number was read right before the call and still matches, so bits and masks both go.
    EXPECT_EQ(scene.GetModifyFlag(), Scene::MODIFY_NONE);
    EXPECT_TRUE(scene.GeometryModifications().empty());
}

} // namespace
} // namespace orvane
