/*
 * Checks the path that moves an already built mesh without rebuilding its geometry, and the
 * decision on when that path may be used. QuadScene holds a scene and a DeviceResource that agree
 * on one quad, in the state that a rebuild would leave. A test edits the mesh, marks the edit on
 * the scene, asks CanUpdateGeometryInPlace, and for a real move calls IncrementalMeshUpdate and
 * traces rays to see where the instance went. The decision test runs a table of edits, each on a
 * scene of its own, and compares the answers.
 */
#include "RenderCore/Internal/DeviceBuild/IncrementalMeshUpdate.h"

#include "Internal/Records/DeviceResource.h"
#include "Scene/Curve.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Mesh.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane {
namespace {

using compute::float3;

// Sets the matrix and the separate translation field from the same vector, so that code reading
// either one sees the same move.
TransformMatrix Translate(float3 t) {
    TransformMatrix m;
    m.matrix = compute::translation(t);
    m.translation = t;
    return m;
}

// A unit quad in the z = 0 plane around the origin, built into accel 0 as the
// mesh's single instance, the way the mesh rebuild leaves it.
struct QuadScene {
    QuadScene() {
        const std::vector<float3> v = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        const std::vector<compute::Triangle> t = {{0, 1, 2}, {0, 2, 3}};
        vertices = device.create_buffer<float3>(v.size());
        triangles = device.create_buffer<compute::Triangle>(t.size());
        // The copy commands take raw pointers into v and t, so both vectors have to outlive the
        // synchronize further down.
        stream << vertices.copy_from(v.data()) << triangles.copy_from(t.data());
        geometry = device.create_mesh(vertices, triangles);
        stream << geometry.build();

        auto accel = std::make_shared<compute::Accel>(device.create_accel());
        // The order of the emplace_back calls below fixes the instance indices that HitAt reports.
        resource.geometry.accels.push_back(accel);
        // A second instance in front of the mesh's, so its index is not 0.
        accel->emplace_back(geometry, compute::translation(float3{0, 0, 50}));
        accel->emplace_back(geometry, compute::make_float4x4(1.0f));
        stream << accel->build() << compute::synchronize();
        // Has to name the quad's slot in the accel: it was added second, so its index is 1. An
        // update that ignored this entry and wrote to slot 0 would move the wrong instance.
        resource.geometry.meshInstanceIds["quad"] = compute::uint2{1u, 1u};

        mesh = std::make_shared<Mesh>("quad");
        mesh->vertices = v;
        // One face of four corners, the same surface as the two device triangles 0-1-2 and 0-2-3.
        mesh->faceVertexCounts = {4};
        mesh->faceVertexIndices = {0, 1, 2, 3};
        // One sample at time 0 is the form of a mesh that does not move during the exposure; the
        // decision cases below depart from it.
        mesh->motionTransforms[0.0f] = Translate({0, 0, 0});
        scene.AddMesh(mesh);
        // Starts each test with nothing pending, so that the marks a test sets itself are what the
        // decision sees.
        scene.ClearModifyFlags();
    }

    // The instance a ray from z = -10 straight along +z at (x, y) hits first,
    // -1 for none.
    int HitAt(float x, float y) const {
        // The nearest hit wins: at (0, 0) the quad at z = 0 is 10 away and the helper instance at
        // z = 50 is 60 away, so the result is 1 until the quad moves aside.
        const compute::CommittedHit hit =
            resource.geometry.accels[0]->trace_closest(compute::make_ray(float3{x, y, -10.0f}, float3{0, 0, 1}));
        // The instance index means something just for a hit, so the miss is tested first.
        return hit.miss() ? -1 : static_cast<int>(hit.inst);
    }

    // Declared ahead of the stream, whose initializer uses it; members are also destroyed in
    // reverse order, so the device goes last.
    compute::Device device{"cpu", compute::DeviceConfig{}};
    compute::Stream stream = device.create_stream();
    compute::Buffer<float3> vertices;
    compute::Buffer<compute::Triangle> triangles;
    compute::Mesh geometry;
    DeviceResource resource;
    Scene scene{"in_place", false};
    std::shared_ptr<Mesh> mesh;
};

// GoogleTest constructs a new fixture for each test, so an edit to the scene cannot reach another
// test.
class InPlaceUpdateTest : public ::testing::Test, public QuadScene {};

TEST_F(InPlaceUpdateTest, MovesTheInstanceAndRefits) {
    ASSERT_EQ(HitAt(0, 0), 1);
    mesh->motionTransforms[0.0f] = Translate({3, 0, 0});
    scene.MarkGeometryModified("quad", Scene::GEOM_TRANSFORM);
    ASSERT_TRUE(CanUpdateGeometryInPlace(scene, resource));
    // The rays below are traced with no synchronize in between, so the refit has to be complete
    // when this call returns.
    IncrementalMeshUpdate(scene, resource, stream);
    // The quad now covers x from 2.5 to 3.5, which contains 3 but no longer 0.
    EXPECT_EQ(HitAt(3, 0), 1);
    EXPECT_EQ(HitAt(0, 0), 0) << "the ray now reaches the other instance behind";

    // Without transform samples the instance goes back to the identity.
    mesh->motionTransforms.clear();
    IncrementalMeshUpdate(scene, resource, stream);
    EXPECT_EQ(HitAt(0, 0), 1);
}

// An update in place is right for one situation, so each refused case changes a single condition
// of the accepted one.
TEST(InPlaceUpdateDecisionTest, OnlyPlainMeshTransformEditsQualify) {
    struct Case {
        const char *name;
        std::function<void(QuadScene &)> edit;
        bool inPlace;
    };
    const std::vector<Case> cases = {
        {"nothing pending", [](QuadScene &) {}, true},
        {"transform of the mesh",
         [](QuadScene &t) { t.scene.MarkGeometryModified("quad", Scene::GEOM_TRANSFORM); }, true},
        {"transform and data",
         [](QuadScene &t) {
             t.scene.MarkGeometryModified("quad", Scene::GEOM_TRANSFORM);
             t.scene.MarkGeometryModified("quad", Scene::GEOM_DATA);
         },
         false},
        {"transform of the mesh, data of another",
         [](QuadScene &t) {
             t.scene.MarkGeometryModified("quad", Scene::GEOM_TRANSFORM);
             // No geometry called "other" is in the scene; a pending data mark on another name is
             // enough to refuse.
             t.scene.MarkGeometryModified("other", Scene::GEOM_DATA);
         },
         false},
        {"transform of a curve set",
         [](QuadScene &t) {
             t.scene.AddCurve(std::make_shared<Curve>("hair"));
             // Drops any mark left by AddCurve, so the refusal comes from the transform mark on
             // the curve.
             t.scene.ClearModifyFlags();
             t.scene.MarkGeometryModified("hair", Scene::GEOM_TRANSFORM);
         },
         false},
        {"instanced mesh",
         [](QuadScene &t) {
             t.mesh->instanceTransforms = {Translate({1, 0, 0}), Translate({2, 0, 0})};
             t.scene.MarkGeometryModified("quad", Scene::GEOM_TRANSFORM);
         },
         false},
        {"moving mesh",
         [](QuadScene &t) {
             // Joins the sample at time 0 from the constructor, which gives the mesh two samples.
             t.mesh->motionTransforms[1.0f] = Translate({1, 0, 0});
             t.scene.MarkGeometryModified("quad", Scene::GEOM_TRANSFORM);
         },
         false},
        {"single sample not at time 0",
         [](QuadScene &t) {
             t.mesh->motionTransforms.clear();
             t.mesh->motionTransforms[0.5f] = Translate({1, 0, 0});
             t.scene.MarkGeometryModified("quad", Scene::GEOM_TRANSFORM);
         },
         false},
        {"mesh the last rebuild did not build",
         [](QuadScene &t) {
             // Without an entry here there is no known accel slot to write the transform to.
             t.resource.geometry.meshInstanceIds.clear();
             t.scene.MarkGeometryModified("quad", Scene::GEOM_TRANSFORM);
         },
         false},
        {"mesh light",
         [](QuadScene &t) {
             auto light = Light::CreateLight("glow");
             light->type = Light::MESH;
             // Makes the quad the source of a light, so the same transform edit that was accepted
             // above is now refused.
             light->sourceId = "quad";
             t.scene.AddLight(light);
             t.scene.MarkGeometryModified("quad", Scene::GEOM_TRANSFORM);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Edits change both the scene and the resource, so each case needs its own copy.
        QuadScene fresh;
        c.edit(fresh);
        EXPECT_EQ(CanUpdateGeometryInPlace(fresh.scene, fresh.resource), c.inPlace);
    }
}

} // namespace
} // namespace orvane
