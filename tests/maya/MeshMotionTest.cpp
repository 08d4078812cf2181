// The shutter-end sample of the mesh pass (a second transform for a rigid
// mesh that moved, per-point velocities for a skinned one) and interactive
// edits of meshes, applied at Maya's idle time with per-mesh marks.

#include "Support/MayaMeshes.h"
#include "Support/MayaPluginFixture.h"

#include "translator/SceneDelegate.h"

#include "Scene/Mesh.h"

namespace orvane::test {
namespace {

using orvane_maya::SceneDelegate;

// The tests key matrices or points at frames 0 and 1, run the mesh pass and the shutter-end pass
// through OpenAndClose, and read the core meshes back by their Maya path. Tests that loop over
// cases build a scene and a delegate per case instead of using the member, so the meshes and
// motion records of one case cannot reach the next.
class MeshMotion : public MayaPluginTest {
protected:
    Scene scene{"target", true};

    // The pass at frame 0, the shutter-end pass at frame 1.
    static void OpenAndClose(SceneDelegate &delegate) {
        // The current frame decides which keys a pass reads, so it is set before each pass. With
        // both passes at frame 0, a keyed mesh would look as if it stood still.
        fakemaya::SetCurrentFrame(0.0);
        delegate.ParseSets();
        // This has to come before ParseMeshMotion: it creates the core meshes and the motion
        // records, and the later pass only adds an end sample to meshes that exist.
        delegate.ParseMeshes();
        fakemaya::SetCurrentFrame(1.0);
        delegate.ParseMeshMotion();
        fakemaya::SetCurrentFrame(0.0);
    }
    MObject Skinned(const std::string &name) {
        MObject shape = AddMesh(name, TiltedQuadData());
        // This connection into inMesh is what makes the shape count as skinned, and so get
        // velocities in place of a second transform.
        fakemaya::Connect(fakemaya::CreateNode("skinCluster", name + "Skin"), "outputGeometry[0]", shape, "inMesh");
        return shape;
    }
    static std::vector<compute::float3> Velocities(const Mesh &mesh) {
        // at() throws when the mesh has no velocity, so callers assert that the primvar exists
        // first.
        const Primvar &v = mesh.primvars.at("velocity");
        return std::vector<compute::float3>(v.Elements<compute::float3>(), v.Elements<compute::float3>() + v.numElements);
    }
};

TEST_F(MeshMotion, RigidMeshesGetASecondTransformOnlyWhenTheyMove) {
    struct Case {
        const char *name;
        double moveX;
        float offsetZ;
    };
    for (const Case c : {Case{"still", 0.0, 0.0f}, Case{"moving", 2.0, 0.0f}, Case{"centred", 2.0, -4.0f}}) {
        SCOPED_TRACE(c.name);
        Scene target{"target", true};
        SceneDelegate delegate{&target, false};
        // The offset has to reach both samples. If only the opening one had it, the "centred" mesh
        // would seem to travel 4 units in z during the shutter.
        delegate.originOffset = {0.0f, 0.0f, c.offsetZ};
        MObject shape = AddMesh(c.name, CubeData());
        const MObject transform = fakemaya::PathOf(shape).transform();
        fakemaya::SetMatrixKey(transform, 0.0, Translation(0, 0, 0));
        fakemaya::SetMatrixKey(transform, 1.0, Translation(c.moveX, 0, 0));
        OpenAndClose(delegate);
        auto mesh = target.GetMesh(std::string("/") + c.name + "/" + c.name + "Shape");
        ASSERT_TRUE(mesh);
        // A rigid mesh carries its motion in the transforms alone; velocities as well would
        // describe the same motion twice.
        EXPECT_FALSE(mesh->primvars.count("velocity"));
        if (c.moveX == 0.0) {
            // The one entry is the shutter-open placement. An end placement equal to it is not
            // stored.
            EXPECT_EQ(mesh->motionTransforms.size(), 1u);
            EXPECT_TRUE(mesh->instanceMotionTransforms.empty());
            continue;
        }
        // Checked before the lookup below, because operator[] would insert a default transform for
        // a missing key and hide the failure.
        ASSERT_EQ(mesh->motionTransforms.count(1.0f), 1u);
        ASSERT_EQ(mesh->instanceMotionTransforms.size(), 1u);
        const TransformMatrix &end = mesh->motionTransforms[1.0f];
        EXPECT_FLOAT_EQ(end.matrix[3].x, 2.0f);
        // The offset must show in the matrix and in the decomposed translation alike: for
        // "centred" both hold 0 + -4 = -4.
        EXPECT_FLOAT_EQ(end.matrix[3].z, c.offsetZ);
        EXPECT_FLOAT_EQ(end.translation.z, c.offsetZ);
        EXPECT_FLOAT_EQ(mesh->instanceMotionTransforms[0].matrix[3].x, 2.0f);
    }
}

TEST_F(MeshMotion, SkinnedMeshesGetAVelocityPerPointInTheirOpeningSpace) {
    struct Case {
        const char *name;
        double moveX;   // of the transform
        double raiseY;  // of point 0
        float offsetZ;
    };
    // In "both", point 0 goes 2 in x with the transform and 1 in y by deformation, giving (2, 1,
    // 0), while point 1 only follows the transform, giving (2, 0, 0). The offset of -4 is in both
    // samples and cancels, so z stays 0.
    for (const Case c : {Case{"still", 0, 0, -4.0f}, Case{"deformed", 0, 1, 0.0f}, Case{"both", 2, 1, -4.0f}}) {
        SCOPED_TRACE(c.name);
        Scene target{"target", true};
        SceneDelegate delegate{&target, false};
        delegate.originOffset = {0.0f, 0.0f, c.offsetZ};
        MObject shape = Skinned(c.name);
        fakemaya::SetMatrixKey(fakemaya::PathOf(shape).transform(), 1.0, Translation(c.moveX, 0, 0));
        std::vector<MPoint> moved = TiltedQuadData().points;
        moved[0].y += c.raiseY;
        // Both frames are keyed with the same points except for point 0, so the deformation is
        // exactly raiseY.
        fakemaya::SetMeshPointsKey(shape, 0.0, TiltedQuadData().points);
        fakemaya::SetMeshPointsKey(shape, 1.0, moved);
        OpenAndClose(delegate);
        auto mesh = target.GetMesh(std::string("/") + c.name + "/" + c.name + "Shape");
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh->motionTransforms.size(), 1u) << "no second transform";
        // This holds for "still" too: a skinned mesh at rest gets a velocity of zeros, whereas a
        // rigid one at rest gets no second sample.
        ASSERT_TRUE(mesh->primvars.count("velocity"));
        EXPECT_EQ(mesh->primvars.at("velocity").varyingType, PrimvarVaryingType::PerVertex);
        const auto v = Velocities(*mesh);
        ASSERT_EQ(v.size(), 4u);
        EXPECT_FLOAT_EQ(v[0].x, float(c.moveX));
        EXPECT_FLOAT_EQ(v[0].y, float(c.raiseY));
        EXPECT_FLOAT_EQ(v[0].z, 0.0f);
        EXPECT_FLOAT_EQ(v[1].x, float(c.moveX));
        EXPECT_FLOAT_EQ(v[1].y, 0.0f);
    }
}

TEST_F(MeshMotion, InstancedShapesGetNoSecondSample) {
    SceneDelegate delegate{&scene, false};
    MObject shape = AddMesh("left", CubeData());
    fakemaya::SetMatrixKey(fakemaya::PathOf(shape).transform(), 1.0, Translation(3, 0, 0));
    // The second parent gives the shape two paths, which rules out a motion sample even though the
    // left transform moves by 3.
    fakemaya::AddParent(shape, fakemaya::CreateNode("transform", "right"));
    OpenAndClose(delegate);
    auto mesh = scene.GetMesh("/left/leftShape");
    ASSERT_TRUE(mesh);
    // Not even the opening sample is here, because the placements of an instanced shape are kept
    // in instanceTransforms.
    EXPECT_TRUE(mesh->motionTransforms.empty());
    EXPECT_TRUE(mesh->instanceMotionTransforms.empty());
}

TEST_F(MeshMotion, SelectionPassTranslatesMeshesBelowASelectedAncestorOnly) {
    MObject picked = AddMesh("picked", CubeData());
    MObject shapeOnly = AddMesh("shapeOnly", CubeData());
    AddMesh("other", CubeData());
    // One entry is a transform above its shape, the other a shape itself, so the two ways of
    // selecting a mesh are told apart.
    fakemaya::SetActiveSelection({fakemaya::PathOf(picked).transform(), shapeOnly});
    SceneDelegate delegate{&scene, false};
    delegate.ParseMeshesForSelected();
    EXPECT_TRUE(scene.GetMesh("/picked/pickedShape"));
    EXPECT_FALSE(scene.GetMesh("/shapeOnly/shapeOnlyShape")) << "the shape itself is not an ancestor";
    EXPECT_FALSE(scene.GetMesh("/other/otherShape"));
    EXPECT_EQ(delegate.meshMotionRecords.size(), 1u);
}

TEST_F(MeshMotion, InteractiveEditsMarkWhatChanged) {
    SceneDelegate delegate{&scene, true};
    MObject shape = AddMesh("edited", CubeData());
    AddMesh("other", CubeData());
    delegate.ParseSets();
    delegate.ParseMeshes();
    // The mesh pass registers these callbacks; without them no edit below would reach the core
    // scene.
    ASSERT_EQ(delegate.meshCallbacks.at("/edited/editedShape").size(), 3u);
    const std::string id = "/edited/editedShape";
    auto mesh = scene.GetMesh(id);
    ASSERT_TRUE(mesh);

    // Returns the marks that one edit leaves on the mesh, or 0 for none. The flags are cleared
    // first so that earlier edits do not show, and the idle tasks run before the marks are read
    // because an edit is applied only then.
    auto apply = [&](const std::function<void()> &edit) -> uint32_t {
        scene.ClearModifyFlags();
        edit();
        fakemaya::RunIdleTasks();
        const auto &marks = scene.GeometryModifications();
        EXPECT_FALSE(marks.count("/other/otherShape")) << "only the edited mesh is marked";
        auto it = marks.find(id);
        return it == marks.end() ? 0u : static_cast<uint32_t>(static_cast<Scene::GEOM_MODIFICATION_FLAG>(it->second));
    };
    // Moving the transform: its mesh's placement only.
    EXPECT_EQ(apply([&] { fakemaya::SetMatrix(fakemaya::PathOf(shape).transform(), Translation(0, 5, 0)); }), 1u);
    // Read through the pointer fetched before the edit, so an edit has to update the existing Mesh
    // and not put a new one in its place.
    EXPECT_FLOAT_EQ(mesh->motionTransforms[0.0f].matrix[3].y, 5.0f);
    // New points: the mesh's data.
    fakemaya::MeshData bigger = CubeData();
    for (MPoint &p : bigger.points) p.x *= 2.0;
    EXPECT_EQ(apply([&] { fakemaya::SetMeshData(shape, bigger); }), 2u);
    // Doubling x took this vertex from 0.5 to 1.
    EXPECT_FLOAT_EQ(mesh->vertices[1].x, 1.0f);
    // A shading engine whose shader has another name: data and material.
    MObject first = AddShadingEngine("firstSG", "first");
    // The marks are bits that add up: 2 for the data and 4 for the material make 6.
    EXPECT_EQ(apply([&] { fakemaya::AssignShadingGroup(shape, first); }), 6u);
    EXPECT_EQ(mesh->materialId, "first");
    // The instance's first set still gives the same shader: data only.
    MObject second = AddShadingEngine("secondSG", "second");
    EXPECT_EQ(apply([&] { fakemaya::AssignShadingGroup(shape, second); }), 2u);
    EXPECT_EQ(mesh->materialId, "first");
}

} // namespace
} // namespace orvane::test
