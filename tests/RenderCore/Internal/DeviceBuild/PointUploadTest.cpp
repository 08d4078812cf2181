/*
 * Uploads point sets into the fixture's scene resource and traces rays at them to check that each
 * point is hit as a sphere of its own radius. Upload fills the tables and the accel, and Shoot
 * then reads the same tables to turn a hit box into a sphere, so a wrong base, start or radius
 * shows up as a wrong hit. Upload must therefore run before Shoot. The last test runs the full
 * geometry rebuild instead, to check how instance ids are shared out among the kinds of geometry.
 */
#include "RenderCore/Internal/DeviceBuild/PointUpload.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"
#include "RenderCore/Internal/DeviceBuild/CurveUpload.h"
#include "RenderCore/Internal/DeviceBuild/DeviceSceneRebuild.h"
#include "RenderCore/Internal/DeviceBuild/SplatUpload.h"
#include "RenderCore/Internal/DeviceBuild/VolumeUpload.h"
#include "Scene/Curve.h"
#include "Scene/GaussianSplatting.h"
#include "Scene/Points.h"
#include "Scene/VolumeBound.h"

#include <orvane/compute/Accel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// The radius applies to the whole set unless the caller also fills radii. These tests leave w at 0
// in the positions; the radius gets into w only in the uploaded pointData.
std::shared_ptr<Points> MakePoints(const std::string &id, std::vector<float4> positions, float radius) {
    auto points = std::make_shared<Points>(id);
    points->points = std::move(positions);
    points->radius = radius;
    return points;
}

class PointUploadTest : public ::testing::Test, public GeometryFixture {
protected:
    // Meshes first, as the rebuild orders them, then the points.
    void Upload() {
        // Shoot and the instance checks look at accels[0], so accels of an earlier build must not
        // stay in front of the new one.
        resource.geometry.accels.clear();
        GeometryBuildTarget target = Target();
        std::vector<const Mesh *> volumes;
        if (scene.HasMesh()) RebuildMeshes(target, volumes);
        else ResetMeshTables(target);
        // Has to come after the mesh step: point instances are numbered from the count of mesh
        // instances, so one mesh gives a base of 1 and none gives 0.
        RebuildPoints(target);
    }

    // The closest sphere along the ray, as a kernel finds it: the hit box's
    // point (its radius in w) from the set's record, the sphere's entry
    // distance committed.
    compute::CommittedHit Shoot(float3 origin, float3 direction) const {
        // The direction must be of unit length, because the quadratic below leaves out the factor
        // dot(d, d).
        const compute::Ray ray = compute::make_ray(origin, direction);
        return resource.geometry.accels.at(0)
            ->query_all(ray)
            .on_procedural_candidate([&](compute::ProceduralCandidate &c) {
                // Instance ids count the whole accel while the records cover point sets only,
                // hence the subtraction. With a base of 1, instance 2 reads record 1.
                const PointsInstance record =
                    resource.geometry.pointsInstances->read(c.hit().inst - resource.geometry.pointsInstanceBase);
                // The primitive index counts within one set, and pointStart moves it to that set's
                // part of the shared buffer.
                const float4 point = resource.geometry.pointData->read(record.pointStart + c.hit().prim);
                // Origin and direction are taken in object space, where the stored points lie, so
                // an instance's transform needs no handling here.
                const float3 o = compute::ray_origin(c.object_ray()) - point.xyz();
                const float3 d = compute::ray_direction(c.object_ray());
                const float b = compute::dot(o, d), cc = compute::dot(o, o) - point.w * point.w;
                const float disc = b * b - cc;
                // A negative disc means that the ray crosses the box but passes beside the sphere;
                // nothing is committed and the search goes on. Otherwise the smaller root is the
                // entry point.
                if (disc >= 0.0f) c.commit(-b - std::sqrt(disc));
            })
            .trace();
    }
};

TEST_F(PointUploadTest, BoundsAreThePointsPlusMinusTheRadius) {
    // The values are exact in binary floating point, so the bounds can be compared with EXPECT_EQ:
    // 1 - 0.5 = 0.5 and 1 + 0.5 = 1.5 in x.
    const std::vector<compute::AABB> boxes = PointBounds(*MakePoints("p", {{1, 2, 3, 0}}, 0.5f));
    ASSERT_EQ(boxes.size(), 1u);
    const float lo[3] = {0.5f, 1.5f, 2.5f}, hi[3] = {1.5f, 2.5f, 3.5f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(boxes[0].packed_min[i], lo[i]);
        EXPECT_EQ(boxes[0].packed_max[i], hi[i]);
    }
}

TEST_F(PointUploadTest, SetsFollowTheMeshInstancesAndAreHitAsSpheres) {
    // The mesh only takes up instance 0; at x = 100 it is out of the way of the rays below.
    scene.AddMesh(MakeMesh("m", {{100, 0, 0}, {101, 0, 0}, {100, 1, 0}}, {3}, {0, 1, 2}));
    std::vector<float4> five;
    for (int i = 0; i < 5; ++i) five.push_back(float4{float(i), 4.0f, 0.0f, 0.0f});
    auto a = MakePoints("a", {{0, 0, 0, 0}, {2, 0, 0, 0}, {4, 0, 0, 0}}, 0.5f);
    auto b = MakePoints("b", five, 0.25f);
    // An unknown material id must resolve to the index of "default", which is checked further
    // down.
    b->materialId = "no such material";
    scene.AddPoints(a);
    scene.AddPoints(b);
    Upload();

    EXPECT_EQ(resource.geometry.pointsInstanceBase, 1u);
    ASSERT_EQ(resource.geometry.pointsInstances->size(), 2u);
    ASSERT_EQ(resource.geometry.pointData->size(), 8u);
    std::vector<const Points *> order;
    // The test does not assume in which order the scene returns the sets. It asks for the order
    // and adds up the expected starts from it: 0 then 3 if "a" comes first, 0 then 5 if "b" does.
    scene.GetAllPoints(order);
    uint32_t start = 0;
    for (uint32_t k = 0; k < order.size(); ++k) {
        const PointsInstance record = resource.geometry.pointsInstances->read(k);
        EXPECT_EQ(record.pointStart, start);
        EXPECT_EQ(record.radius, order[k]->radius);
        EXPECT_EQ(record.flags, 0u);
        EXPECT_EQ(resource.geometry.accels[0]->instance_user_id(1u + k), 1u);
        start += static_cast<uint32_t>(order[k]->points.size());
    }
    // Instance 0 is the mesh, so the first set is instance 1 and its record has index 0.
    const uint32_t instanceOfB = order[0] == b.get() ? 1u : 2u;
    EXPECT_EQ(resource.geometry.pointsInstances->read(instanceOfB - 1u).materialIdx,
              resource.shading.materialIndices.at("default"));

    // A ray down -z onto point 1 of "a" (centre (2, 0, 0), radius 0.5), off its
    // centre by 0.3: the sphere is entered at 10 - sqrt(0.25 - 0.09).
    compute::CommittedHit hit = Shoot(float3{2.3f, 0.0f, 10.0f}, float3{0, 0, -1});
    ASSERT_TRUE(hit.is_procedural());
    EXPECT_EQ(hit.inst, instanceOfB == 1u ? 2u : 1u);
    EXPECT_EQ(hit.prim, 1u);
    EXPECT_NEAR(hit.committed_ray_t, 10.0f - 0.4f, 1e-5f);
    // Through the corner of a box but outside its sphere: no hit.
    EXPECT_TRUE(Shoot(float3{2.45f, 0.45f, 10.0f}, float3{0, 0, -1}).miss());
    // Aimed at the centre of point 3 of "b", (3, 4, 0) with radius 0.25, so the entry is at 10 -
    // 0.25.
    hit = Shoot(float3{3.0f, 4.0f, 10.0f}, float3{0, 0, -1});
    EXPECT_EQ(hit.inst, instanceOfB);
    EXPECT_EQ(hit.prim, 3u);
    EXPECT_NEAR(hit.committed_ray_t, 9.75f, 1e-5f);
}

// A set of a radius per point placed twice: each instance has its record
// (the same points), and each point is the sphere of its own radius where
// the instance puts it.
TEST_F(PointUploadTest, EachPointHasItsRadiusAndEachInstanceItsPlace) {
    auto set = MakePoints("p", {{0, 0, 0, 0}, {2, 0, 0, 0}}, 0.01f);
    // Values per point take the place of the set's radius, here 0.01, which would make the
    // off-centre rays below miss.
    set->radii = {0.2f, 0.5f};
    TransformMatrix moved;
    // matrix[3] holds the translation, so the second instance sits 5 higher in y.
    moved.matrix[3] = float4{0.0f, 5.0f, 0.0f, 1.0f};
    set->instanceTransforms = {TransformMatrix{}, moved};
    scene.AddPoints(set);
    Upload();
    ASSERT_EQ(resource.geometry.pointsInstances->size(), 2u);
    EXPECT_EQ(resource.geometry.pointsInstances->read(1).pointStart, 0u);
    EXPECT_EQ(resource.geometry.pointData->read(1).w, 0.5f);
    // With radius 0.2, a ray 0.1 off centre enters at 10 - sqrt(0.04 - 0.01). The second ray is
    // 0.3 off point 0: outside its 0.2 but inside the 0.5 of point 1, so it would hit if the radii
    // were mixed up.
    const struct {
        float3 origin;
        uint32_t inst, prim;
        float t; // 0: a miss
    } rays[] = {{{0.1f, 0.0f, 10.0f}, 0u, 0u, 10.0f - std::sqrt(0.03f)},
                {{0.3f, 0.0f, 10.0f}, 0u, 0u, 0.0f},
                {{2.3f, 5.0f, 10.0f}, 1u, 1u, 10.0f - 0.4f},
                {{0.1f, 5.0f, 10.0f}, 1u, 0u, 10.0f - std::sqrt(0.03f)}};
    for (const auto &r : rays) {
        const compute::CommittedHit hit = Shoot(r.origin, float3{0, 0, -1});
        if (r.t == 0.0f) {
            EXPECT_TRUE(hit.miss()) << r.origin.x << ", " << r.origin.y;
            continue;
        }
        ASSERT_TRUE(hit.is_procedural()) << r.origin.x << ", " << r.origin.y;
        EXPECT_EQ(hit.inst, r.inst);
        EXPECT_EQ(hit.prim, r.prim);
        EXPECT_NEAR(hit.committed_ray_t, r.t, 1e-5f);
    }
}

// A set without points gets no record, no accel instance and no entry in pointsPrimitives. The
// other set is then instance 0 whichever order the scene returns them in.
TEST_F(PointUploadTest, AnEmptySetIsSkipped) {
    scene.AddPoints(MakePoints("empty", {}, 1.0f));
    scene.AddPoints(MakePoints("one", {{0, 0, 0, 0}}, 1.0f));
    Upload();
    EXPECT_EQ(resource.geometry.pointsInstances->size(), 1u);
    EXPECT_EQ(TotalAccelInstances(resource), 1u);
    EXPECT_FALSE(resource.geometry.pointsPrimitives.count("empty"));
    EXPECT_NEAR(Shoot(float3{0, 0, 10}, float3{0, 0, -1}).committed_ray_t, 9.0f, 1e-5f);
}

// The whole geometry rebuild with every upload given: meshes, then curves,
// then points take consecutive instance ids; splats and volumes have accels
// of their own.
TEST_F(PointUploadTest, GeometryRebuildNumbersMeshesCurvesThenPoints) {
    scene.AddMesh(MakeMesh("m", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {3}, {0, 1, 2}));
    auto curve = std::make_shared<Curve>("c");
    // The strand runs along x at y = 5 and the point lies at y = 9, so the two rays at the end can
    // each reach only one of them.
    curve->controlPoints = {{-1, 5, 0, 0.1f}, {1, 5, 0, 0.1f}};
    curve->strandSizes = {2};
    scene.AddCurve(curve);
    scene.AddPoints(MakePoints("p", {{0, 9, 0, 0}}, 0.5f));
    auto splats = std::make_shared<GaussianSplatting>("gs");
    splats->splats.resize(2);
    scene.AddGaussianSplatting(splats);
    auto bound = std::make_shared<VolumeBound>("v");
    bound->motionTransforms.emplace(0.0f, TransformMatrix{});
    scene.AddVolumeBound(bound);
    resource.textures.textureBindless =
        std::make_shared<compute::BindlessArray>(TestDevice().create_bindless_array(64));

    GeometryUploaders uploaders;
    uploaders.cubicCurves = RebuildCubicCurves;
    uploaders.linearCurves = RebuildLinearCurves;
    uploaders.points = RebuildPoints;
    uploaders.gaussianSplats = RebuildGaussianSplats;
    uploaders.volumes = RebuildVolumes;
    GeometryBuildTarget target = Target();
    RebuildGeometry(target, uploaders);

    // One mesh, one curve and one point set give ids 0, 1 and 2. The splats and the volume must
    // not add to this count.
    EXPECT_EQ(TotalAccelInstances(resource), 3u);
    EXPECT_EQ(resource.geometry.curveInstanceIds.at("c").x, 1u);
    EXPECT_EQ(resource.geometry.pointsInstanceBase, 2u);
    EXPECT_EQ(resource.geometry.accels[0]->instance_user_id(2), 1u);
    EXPECT_EQ(resource.geometry.splatAccels.at("gs").size(), 2u);
    ASSERT_TRUE(resource.geometry.volumeAccel);
    EXPECT_EQ(resource.geometry.volumeAccel->size(), 1u);
    EXPECT_EQ(Shoot(float3{0.0f, 9.0f, 10.0f}, float3{0, 0, -1}).inst, 2u);
    // The curve is traced with trace_closest, because the handler in Shoot treats a candidate's
    // instance as a point set.
    EXPECT_EQ(resource.geometry.accels[0]->trace_closest(compute::make_ray(float3{0, 5, -10}, float3{0, 0, 1})).inst,
              1u);
}

} // namespace
} // namespace orvane::test
