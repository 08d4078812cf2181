/*
 * Runs the steps of a device scene rebuild against a small host scene and reads the results back
 * from the scene and the device records: the fog volume, the proxy lights of splat sets, the
 * geometry uploads and transform edits. Scene and resource come from the fixture and keep their
 * state through a test, so a step starts from what the step before it left. Modify flags are
 * cleared ahead of a step whose own flags are then read. The upload callbacks are recorders, which
 * lets the upload order be checked without building curves, points or splats.
 */
#include "RenderCore/Internal/DeviceBuild/DeviceSceneRebuild.h"

#include "Internal/Support/LogCapture.h"
#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"
#include "Scene/Curve.h"
#include "Scene/GaussianSplatting.h"
#include "Scene/ShaderGraph/GraphVolumeMaterial.h"
#include "Scene/Light.h"
#include "Scene/Points.h"
#include "Scene/VolumeBound.h"

#include <orvane/compute/Accel.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::test {
namespace {

// A unit square in z = 0 with its left edge at x. Squares at 0, 2 and 4 leave gaps one unit wide,
// so a ray at x + 0.5 can meet just one of them.
std::shared_ptr<Mesh> Square(const std::string &id, float x) {
    return MakeMesh(id, {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}}, {4}, {0, 1, 2, 3});
}

class DeviceSceneRebuildTest : public ::testing::Test, public GeometryFixture {};

TEST_F(DeviceSceneRebuildTest, FogVolumeIsAddedOnceAndRemovedWhenOff) {
    // The second round starts with the bound already in the scene: the geometry flag must rise
    // again, while the count below must still be one.
    for (int round = 0; round < 2; ++round) {
        scene.ClearModifyFlags();
        UpdateFogVolume(scene, true, 0.35f, 0.5f);
        EXPECT_TRUE(scene.GetModifyFlag() & Scene::MODIFY_GEOMETRY) << "fog on rebuilds the geometry every time";
    }
    std::vector<const VolumeBound *> bounds;
    scene.GetAllVolumeBounds(bounds);
    ASSERT_EQ(bounds.size(), 1u);
    const VolumeBound &fog = *bounds[0];
    EXPECT_EQ(fog.id, kFogBoundId);
    EXPECT_EQ(fog.materialId, kFogMaterialId);
    EXPECT_EQ(fog.boundScale.x, 1.0f);
    // The size sits in the matrix alone: 1e10 on the diagonal, with boundScale and the transform's
    // own scale left at 1, so it is not applied twice.
    ASSERT_EQ(fog.motionTransforms.count(0.0f), 1u);
    const TransformMatrix &t = fog.motionTransforms.at(0.0f);
    EXPECT_EQ(t.matrix[0].x, 1e10f);
    EXPECT_EQ(t.matrix[2].z, 1e10f);
    EXPECT_EQ(t.matrix[3].w, 1.0f);
    EXPECT_EQ(t.scale.x, 1.0f);
    EXPECT_EQ(t.rotation.w, 1.0f);

    const GraphVolumeMaterial *material = scene.GetVolumeMaterial(kFogMaterialId);
    ASSERT_TRUE(material);
    EXPECT_EQ(material->Name(), kFogMaterialId);
    const GraphNode *root = material->RootNode().get();
    ASSERT_TRUE(root);
    // The two numbers come back in the order they were passed, density before phase. A root
    // without an input of that name makes at() throw.
    EXPECT_EQ(root->Inputs().at("density_scale").floatValue, 0.35f);
    EXPECT_EQ(root->Inputs().at("phase").floatValue, 0.5f);

    // Fog off: the bound goes (and the geometry is rebuilt without it), the material stays.
    scene.ClearModifyFlags();
    UpdateFogVolume(scene, false, 0.35f, 0.5f);
    // The list still holds the pointer gathered while the fog was on, so it is emptied before it
    // is filled again.
    bounds.clear();
    scene.GetAllVolumeBounds(bounds);
    EXPECT_TRUE(bounds.empty());
    EXPECT_TRUE(scene.GetModifyFlag() & Scene::MODIFY_GEOMETRY);
    EXPECT_EQ(scene.GetVolumeMaterial(kFogMaterialId)->Name(), kFogMaterialId);
    // A host's own bound is never touched by the fog switch, and switching
    // fog off again (every rebuild does) is no error.
    scene.AddVolumeBound(std::make_shared<VolumeBound>("a"));
    // Capture starts here, after the earlier switches, so an empty text speaks for this one call.
    LogCapture log;
    UpdateFogVolume(scene, false, 0.0f, 0.0f);
    EXPECT_TRUE(scene.GetVolumeBound("a"));
    EXPECT_EQ(log.Text(), "");
}

TEST_F(DeviceSceneRebuildTest, EmittingSplatSetsGetProxyLights) {
    // The middle set emits nothing. Proxy names follow the position in the scene's list, not a
    // running count of lights: a dark set at position 1 leaves lights 0 and 2, and no light 1.
    const float intensities[] = {2.0f, 0.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        auto set = std::make_shared<GaussianSplatting>("splats" + std::to_string(i));
        set->splats.resize(1);
        set->intensity = intensities[i];
        scene.AddGaussianSplatting(set);
    }
    AddSplatProxyLights(scene);
    std::vector<const GaussianSplatting *> listed;
    scene.GetAllGaussianSplattings(listed);
    ASSERT_EQ(listed.size(), 3u);
    int lights = 0;
    for (size_t i = 0; i < listed.size(); ++i) {
        const std::shared_ptr<Light> light = scene.GetLight(kSplatLightPrefix + std::to_string(i));
        if (listed[i]->intensity == 0.0f) {
            EXPECT_FALSE(light) << i;
            continue;
        }
        ASSERT_TRUE(light) << i;
        ++lights;
        EXPECT_EQ(light->type, Light::GAUSSIAN_SPLAT);
        EXPECT_EQ(light->sourceId, listed[i]->id);
        // The proxy's intensity is pi / 2 times the set's: 2 gives 3.1415927 and 1 gives
        // 1.5707964.
        EXPECT_EQ(light->intensity, listed[i]->intensity == 2.0f ? 3.1415927f : 1.5707964f);
    }
    EXPECT_EQ(lights, 2);

    // A set that stops emitting loses its proxy; other lights stay.
    scene.AddLight(Light::CreateLight("key"));
    // The listed pointers are const, so the sets are fetched again by id to be changed.
    for (const GaussianSplatting *set : listed) scene.GetGaussianSplatting(set->id)->intensity = 0.0f;
    scene.ClearModifyFlags();
    AddSplatProxyLights(scene);
    std::vector<std::shared_ptr<const Light>> all;
    scene.GetAllLights(all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->name, "key");
    EXPECT_TRUE(scene.GetModifyFlag() & Scene::MODIFY_LIGHT);
}

TEST_F(DeviceSceneRebuildTest, UploadsRunInOrderAndSetThePointsBase) {
    GeometryUploaders uploaders;
    std::vector<std::string> calls;
    // The recorder also asks for the accel of the next free instance, as the comment on its call
    // says, because no real curve upload runs here to do it.
    uploaders.cubicCurves = [&](GeometryBuildTarget &t) {
        calls.push_back("curves");
        AccelForInstance(t.resource, t.device, TotalAccelInstances(t.resource)); // the accel exists
    };
    uploaders.linearCurves = [&](GeometryBuildTarget &) { calls.push_back("linear"); };
    // The base is read during the upload itself, so the recorded text shows that it was set before
    // the points are uploaded.
    uploaders.points = [&](GeometryBuildTarget &t) {
        calls.push_back("points at " + std::to_string(t.resource.geometry.pointsInstanceBase));
    };
    uploaders.gaussianSplats = [&](GeometryBuildTarget &) { calls.push_back("splats"); };
    uploaders.volumes = [&](GeometryBuildTarget &, const std::vector<const Mesh *> &meshes) {
        calls.push_back("volumes of " + std::to_string(meshes.size()));
    };

    // No geometry at all.
    GeometryBuildTarget target = Target();
    RebuildGeometry(target, uploaders);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(resource.geometry.pointsInstanceBase, kNoPointsInstanceBase);
    EXPECT_TRUE(resource.geometry.geometryBindless);
    EXPECT_FALSE(scene.SceneLocked());

    // Meshes only: above every instance.
    scene.AddMesh(Square("a", 0));
    scene.AddMesh(Square("b", 2));
    RebuildGeometry(target, uploaders);
    // Two meshes take two instances. Without point sets the margin is added on top; with one,
    // further down, the base is the plain instance count, 3.
    EXPECT_EQ(resource.geometry.pointsInstanceBase, 2u + kPointsInstanceBaseMargin);
    EXPECT_TRUE(calls.empty());

    // Every kind, with a volume mesh: the order of the uploads.
    auto volume = Square("v", 4);
    volume->treatAsVolume = true;
    scene.AddMesh(volume);
    auto curve = std::make_shared<Curve>("c");
    curve->controlPoints = {{0, 0, 0, 0.1f}, {0, 1, 0, 0.1f}, {0, 2, 0, 0.1f}, {0, 3, 0, 0.1f}};
    // All four control points form one strand, the fewest that make a cubic segment.
    curve->strandSizes = {4};
    scene.AddCurve(curve);
    auto points = std::make_shared<Points>("p");
    points->points = {{0, 0, 0, 1}};
    scene.AddPoints(points);
    auto splats = std::make_shared<GaussianSplatting>("g");
    splats->splats.resize(1);
    scene.AddGaussianSplatting(splats);
    // The rebuild of the empty scene ended unlocked. Starting from a locked scene shows that the
    // rebuild puts back the state it found instead of simply unlocking.
    scene.SetLock(true);
    RebuildGeometry(target, uploaders);
    EXPECT_TRUE(scene.SceneLocked()) << "a lock set by the caller stays";
    scene.SetLock(false);
    // The list was still empty after the meshes-only rebuild, so these entries all come from this
    // one. The base of 3 counts the meshes a, b and v, and just v, the one marked as a volume, is
    // handed to the volume upload.
    EXPECT_EQ(calls, (std::vector<std::string>{"curves", "points at 3", "splats", "volumes of 1"}));
    EXPECT_FALSE(resource.geometry.linearCurveMode);

    // "linearCurve" picks the linear upload; a missing upload is reported.
    calls.clear();
    target.options.linearCurve = true;
    // With no callback for the point set in the scene, the rebuild must skip that upload, log it
    // and carry on with the splats and volumes. The base stays at 3 without the margin, since the
    // point set is still there.
    uploaders.points = nullptr;
    LogCapture log;
    RebuildGeometry(target, uploaders);
    EXPECT_EQ(calls, (std::vector<std::string>{"linear", "splats", "volumes of 1"}));
    EXPECT_TRUE(resource.geometry.linearCurveMode);
    EXPECT_NE(log.Text().find("point sets"), std::string::npos) << log.Text();
    EXPECT_EQ(resource.geometry.pointsInstanceBase, 3u);
}

TEST_F(DeviceSceneRebuildTest, TransformEditsAreAppliedInPlace) {
    auto a = Square("a", 0);
    scene.AddMesh(a);
    scene.AddMesh(Square("b", 2));
    // The scene of this test holds plain meshes, so no upload callback is needed.
    const GeometryUploaders none;
    GeometryBuildTarget target = Target();
    EXPECT_TRUE(ApplyGeometryChanges(target, none)) << "added meshes need the rebuild";
    scene.ClearModifyFlags();
    // Shoots along +z from z = -10, so a square in z = 0 is hit at 10, and a miss gives -1. The
    // accel is looked up at each call, which keeps the helper valid after a rebuild.
    const auto shoot = [&](float x) {
        const compute::CommittedHit hit =
            resource.geometry.accels.at(0)->trace_closest(compute::make_ray(float3{x, 0.5f, -10.0f}, float3{0, 0, 1}));
        return hit.miss() ? -1.0f : hit.committed_ray_t;
    };
    EXPECT_NEAR(shoot(0.5f), 10.0f, 1e-5f);

    // Only a's transform changes: its instance moves, nothing is rebuilt.
    TransformMatrix lifted;
    lifted.matrix = compute::translation(float3{0, 0, 3});
    // The scene shares this mesh object, so the edit reaches it directly; the mark on the next
    // line is what tells the rebuild that something changed.
    a->motionTransforms[0.0f] = lifted;
    scene.MarkGeometryModified("a", Scene::GEOM_TRANSFORM);
    // The address of the device mesh is kept to tell an in-place update, which returns false and
    // leaves the object alone, from a rebuild, which returns true.
    const auto *meshObject = resource.geometry.meshes.at("a").get();
    EXPECT_FALSE(ApplyGeometryChanges(target, none));
    EXPECT_EQ(resource.geometry.meshes.at("a").get(), meshObject);
    // The square was lifted by 3 away from the ray's start: 10 + 3 = 13.
    EXPECT_NEAR(shoot(0.5f), 13.0f, 1e-5f);
    scene.ClearModifyFlags();

    // A data change rebuilds.
    scene.MarkGeometryModified("b", Scene::GEOM_DATA);
    EXPECT_TRUE(ApplyGeometryChanges(target, none));
    // The rebuild was asked for by b, yet a must keep its lifted position, so the stored
    // transforms have to be applied again.
    EXPECT_NEAR(shoot(0.5f), 13.0f, 1e-5f);
    EXPECT_NEAR(shoot(2.5f), 10.0f, 1e-5f);
}

} // namespace
} // namespace orvane::test
