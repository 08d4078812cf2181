#include "RenderCore/Internal/DeviceBuild/MeshUpload.h"

#include "Internal/Utility/MurmurHash3.h"
#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"

#include <orvane/compute/Accel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

TransformMatrix Moved(float3 t, float4 rotation = float4{0, 0, 0, 1}) {
    TransformMatrix m;
    m.matrix = compute::translation(t);
    m.translation = t;
    m.rotation = rotation;
    return m;
}

// A square of side s in z = 0 with its lower left corner at (x, y).
std::shared_ptr<Mesh> Square(const std::string &id, float x, float y, float s) {
    return MakeMesh(id, {{x, y, 0}, {x + s, y, 0}, {x + s, y + s, 0}, {x, y + s, 0}}, {4}, {0, 1, 2, 3});
}

class MeshUploadTest : public ::testing::Test, public GeometryFixture {
protected:
    // Rebuilds as the geometry rebuild does: instance accels emptied first.
    void Upload(bool motionBlur = false) {
        resource.geometry.accels.clear();
        volumeMeshes.clear();
        GeometryBuildTarget target = Target(motionBlur);
        RebuildMeshes(target, volumeMeshes);
    }

    // The hit of a ray from (x, y, -10) along +z at `time`.
    compute::CommittedHit Shoot(float x, float y, float time = 0.0f) const {
        return resource.geometry.accels.at(0)->trace_closest(compute::make_ray(float3{x, y, -10.0f}, float3{0, 0, 1}),
                                                             time);
    }
    // The id hash of the mesh an instance shows, through the two tables.
    uint32_t HashOfInstance(uint32_t instance) const {
        const uint32_t dataIdx = resource.geometry.instanceEntities->read(instance);
        return resource.geometry.meshEntities->read(dataIdx).idHash;
    }
    static uint32_t Hash(const std::string &id) {
        return MurmurHash3_x86_32(id.data(), static_cast<int>(id.size()), 0u);
    }

    std::vector<const Mesh *> volumeMeshes;
};

TEST_F(MeshUploadTest, TriangleAndPolygonMeshesAreTracedThroughTheAccel) {
    // "poly": an L-shaped hexagon (starting next to its reflex corner, so a
    // fan would cover the notch) and a quad, lifted to z = 2.
    auto poly = MakeMesh("poly",
                         {{2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0},
                          {5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}},
                         {6, 4}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    poly->motionTransforms[0.0f] = Moved({0, 0, 2});
    auto tri = MakeMesh("tri", {{-3, -3, 0}, {-1, -3, 0}, {-3, -1, 0}}, {3}, {0, 1, 2});
    tri->leftHanded = true; // the scene's default winding
    scene.AddMesh(poly);
    scene.AddMesh(tri);
    Upload();

    ASSERT_EQ(resource.geometry.meshEntityCount, 2u);
    EXPECT_EQ(TotalAccelInstances(resource), 2u);
    struct Ray {
        float x, y;
        const char *mesh; // null: miss
        float t;
    };
    const Ray rays[] = {
        {0.5f, 1.5f, "poly", 12.0f}, {1.5f, 0.5f, "poly", 12.0f}, {1.3f, 1.3f, nullptr, 0.0f}, // the notch
        {5.5f, 0.5f, "poly", 12.0f}, {-2.5f, -2.5f, "tri", 10.0f}, {-1.2f, -1.2f, nullptr, 0.0f},
    };
    for (const Ray &r : rays) {
        const compute::CommittedHit hit = Shoot(r.x, r.y);
        if (!r.mesh) {
            EXPECT_TRUE(hit.miss()) << r.x << "," << r.y;
            continue;
        }
        ASSERT_FALSE(hit.miss()) << r.x << "," << r.y;
        EXPECT_EQ(HashOfInstance(hit.inst), Hash(r.mesh)) << r.x << "," << r.y;
        EXPECT_NEAR(hit.committed_ray_t, r.t, 1e-5f);
    }
    // The quad of "poly" is its last face: triangles 4 and 5 after the
    // hexagon's four ears.
    EXPECT_GE(Shoot(5.5f, 0.5f).prim, 4u);
    EXPECT_LT(Shoot(0.5f, 1.5f).prim, 4u);
    EXPECT_EQ(Shoot(-2.5f, -2.5f).prim, 0u);
}

TEST_F(MeshUploadTest, RecordsFollowTheIdOrder) {
    auto b = Square("b", 0, 0, 1);
    auto a = Square("a", 2, 0, 1);
    auto c = Square("c", 4, 0, 1);
    b->auxiliaryName = "key";
    c->auxiliaryName = "rim";
    c->flags = 0x80u;
    scene.AddMesh(b);
    scene.AddMesh(a);
    scene.AddMesh(c);
    Upload();

    const std::pair<const char *, uint32_t> order[] = {{"a", 0u}, {"b", 1u}, {"c", 2u}};
    for (const auto &[id, dataIdx] : order) {
        const MeshEntity &e = meshData.meshEntityRecords.at(id);
        EXPECT_EQ(e.dataIdx, dataIdx) << id;
        EXPECT_EQ(e.idHash, Hash(id)) << id;
        EXPECT_EQ(resource.geometry.meshEntities->read(dataIdx).idHash, Hash(id)) << id;
        EXPECT_EQ(resource.geometry.meshInstanceIds.at(id).x, dataIdx) << "one instance each, in id order";
    }
    // Light-link sets numbered by first appearance: a "default", b "key", c "rim".
    EXPECT_EQ(meshData.meshEntityRecords.at("a").meshFlags >> 16, 0u);
    EXPECT_EQ(meshData.meshEntityRecords.at("b").meshFlags >> 16, 1u);
    EXPECT_EQ(meshData.meshEntityRecords.at("c").meshFlags >> 16, 2u);
    EXPECT_EQ(meshData.meshEntityRecords.at("c").meshFlags & 0xFFFFu, 0x80u | MESH_ATTRIBUTE_NORMAL | MESH_ATTRIBUTE_TANGENT);
    EXPECT_EQ(resource.shading.materialUsage.at(0u), 1u);
    EXPECT_EQ(resource.geometry.geometryBindless->view().has_buffer(kTestGeometrySlots - 1u), true);
    EXPECT_EQ(resource.geometry.geometryBindless->view().has_buffer(kTestGeometrySlots - 2u), true);
    EXPECT_FLOAT_EQ(resource.geometry.sceneLower.x, 0.0f);
    EXPECT_FLOAT_EQ(resource.geometry.sceneUpper.x, 5.0f);
}

TEST_F(MeshUploadTest, InstanceTransformsPlaceNumberedInstances) {
    auto m = Square("m", -0.25f, -0.25f, 0.5f);
    for (int j = 0; j < 3; ++j) m->instanceTransforms.push_back(Moved({3.0f * j, 0, 1.0f * j}));
    scene.AddMesh(Square("first", 20, 20, 1)); // ids sort "first" < "m"
    scene.AddMesh(m);
    Upload();

    const compute::uint2 range = resource.geometry.meshInstanceIds.at("m");
    EXPECT_EQ(range.x, 1u);
    EXPECT_EQ(range.y, 3u);
    const compute::Accel &accel = *resource.geometry.accels.at(0);
    for (uint32_t j = 0; j < 3; ++j) {
        const uint32_t id = 1u + j;
        EXPECT_EQ(accel.instance_transform(id)[0].w, static_cast<float>(j)) << "the instance's number";
        EXPECT_EQ(accel.instance_user_id(id), 0u);
        EXPECT_EQ(resource.geometry.instanceEntities->read(id), 1u);
        const compute::CommittedHit hit = Shoot(3.0f * j, 0.0f);
        ASSERT_FALSE(hit.miss());
        EXPECT_EQ(hit.inst, id);
        EXPECT_NEAR(hit.committed_ray_t, 10.0f + j, 1e-5f);
    }
}

TEST_F(MeshUploadTest, TransformMotionFollowsTheShutter) {
    // A square right of the origin moving by 2 in x while turning a quarter
    // about z; the second sample's quaternion is given negated (the same
    // orientation), so blending must take the short way.
    auto m = Square("m", 0.0f, -0.25f, 0.5f);
    const float h = std::sqrt(0.5f);
    m->motionTransforms[0.0f] = Moved({0, 0, 0}, float4{0, 0, 0, 1});
    m->motionTransforms[1.0f] = Moved({2, 0, 0}, float4{0, 0, -h, -h});
    scene.AddMesh(m);

    Upload(true);
    ASSERT_EQ(resource.geometry.motionInstances.size(), 1u);
    EXPECT_EQ(resource.geometry.accels.at(0)->instance_user_id(0), 2u);
    // Where the square's centre (0.25, 0) is at a time: turned by 90 t degrees, then moved by 2 t.
    auto centre = [](float t) {
        const float a = 0.5f * compute::pi * t;
        return float2{0.25f * std::cos(a) + 2.0f * t, 0.25f * std::sin(a)};
    };
    for (const float t : {0.0f, 0.5f, 1.0f}) {
        const float2 c = centre(t);
        EXPECT_FALSE(Shoot(c.x, c.y, t).miss()) << "centre at t " << t;
        // The point the long way round (-270 t degrees) would put it.
        const float a = -1.5f * compute::pi * t;
        if (t == 0.5f) {
            EXPECT_TRUE(Shoot(0.25f * std::cos(a) + 1.0f, 0.25f * std::sin(a), t).miss());
        }
    }
    EXPECT_TRUE(Shoot(0.25f, 0.0f, 1.0f).miss());

    // Without motion blur the square stays at its time-0 place.
    Upload(false);
    EXPECT_TRUE(resource.geometry.motionInstances.empty());
    EXPECT_EQ(resource.geometry.accels.at(0)->instance_user_id(0), 0u);
    EXPECT_FALSE(Shoot(0.25f, 0.0f, 1.0f).miss());
    EXPECT_TRUE(Shoot(centre(1.0f).x, centre(1.0f).y, 1.0f).miss());
}

TEST_F(MeshUploadTest, VelocityDeformsOverTheShutter) {
    auto m = Square("m", 0.0f, -0.25f, 0.5f);
    m->primvars["velocity"] = MakePrimvar(PrimvarVaryingType::PerVertex, PrimvarDataType::Float3,
                                          std::vector<float3>(4, float3{2, 0, 0}));
    scene.AddMesh(m);
    Upload(true);
    EXPECT_EQ(resource.geometry.accels.at(0)->instance_user_id(0), 1u);
    for (const float t : {0.0f, 0.5f, 1.0f}) {
        EXPECT_FALSE(Shoot(0.25f + 2.0f * t, 0.0f, t).miss()) << t;
        EXPECT_TRUE(Shoot(0.25f + 2.0f * t - 0.6f, 0.0f, t).miss()) << t;
    }
}

TEST_F(MeshUploadTest, MeshThatDoesNotFitIsNamedAndSkipped) {
    auto a = Square("a", 0, 0, 1);
    auto b = MakeMesh("b", std::vector<float3>(400, float3{5, 5, 0}), {3}, {0, 1, 2}); // a big estimate
    auto c = Square("c", 2, 0, 1);
    auto broken = MakeMesh("d_broken", {{0, 0, 0}}, {3}, {0, 0, 7});
    for (const auto &m : {a, b, c, broken}) scene.AddMesh(m);
    const uint64_t ea = ApproximateMeshMemory(*a), eb = ApproximateMeshMemory(*b), ec = ApproximateMeshMemory(*c);
    EXPECT_EQ(ea, 2u * (4u * 16u + 96u + 2u * 72u)); // four vertices, one face, its two triangles' frames
    ASSERT_GT(eb, ea + ec);

    // The device answers with exactly what a and c need.
    OverrideDeviceFreeMemory(std::to_string(ea + ec));
    ResetBuildBudget(budget, GetDeviceFreeMemory(TestDevice()));
    OverrideDeviceFreeMemory(std::nullopt);
    Upload();

    EXPECT_FALSE(budget.success);
    EXPECT_EQ(budget.failedAssets, (std::vector<std::string>{"b"}));
    EXPECT_EQ(budget.freeMemory, ea + ec);
    EXPECT_EQ(budget.geometryMemory, ea + ec);
    EXPECT_EQ(budget.remainingMemory, 0u);
    EXPECT_EQ(resource.geometry.meshEntityCount, 2u);
    EXPECT_EQ(resource.geometry.meshInstanceIds.count("b") + resource.geometry.meshInstanceIds.count("d_broken"), 0u);
    EXPECT_EQ(meshData.meshEntityRecords.at("c").dataIdx, 1u);
    EXPECT_FALSE(Shoot(0.5f, 0.5f).miss());
    EXPECT_FALSE(Shoot(2.5f, 0.5f).miss());
    EXPECT_EQ(TotalAccelInstances(resource), 2u);
}

TEST_F(MeshUploadTest, VolumeMeshesAreHiddenFromRays) {
    auto v = Square("v", 0, 0, 1);
    v->treatAsVolume = true;
    scene.AddMesh(v);
    Upload();
    ASSERT_EQ(volumeMeshes.size(), 1u);
    EXPECT_EQ(volumeMeshes[0]->id, "v");
    EXPECT_EQ(resource.geometry.accels.at(0)->instance_visibility_mask(0), 0u);
    EXPECT_TRUE(Shoot(0.5f, 0.5f).miss());
}

TEST(AccelHelpersTest, InstanceIdsAddressAccelsByTheirTopByte) {
    DeviceResource resource;
    compute::Accel &second = AccelForInstance(resource, TestDevice(), GlobalInstanceId(1u, 0u));
    ASSERT_EQ(resource.geometry.accels.size(), 2u);
    EXPECT_EQ(&second, resource.geometry.accels[1].get());
    compute::Accel &fourth = AccelForInstance(resource, TestDevice(), GlobalInstanceId(3u, 5u));
    EXPECT_EQ(resource.geometry.accels.size(), 4u);
    EXPECT_EQ(&fourth, resource.geometry.accels[3].get());
    EXPECT_EQ(TotalAccelInstances(resource), 0u);

    const compute::float4x4 m = compute::translation(float3{7, 8, 9}) * compute::scaling(float3{2, 3, 4});
    float4 rows[3];
    Load4x4To4x3(m, rows);
    EXPECT_EQ(rows[0].x, 2.0f);
    EXPECT_EQ(rows[0].w, 7.0f);
    EXPECT_EQ(rows[1].y, 3.0f);
    EXPECT_EQ(rows[1].w, 8.0f);
    EXPECT_EQ(rows[2].z, 4.0f);
    EXPECT_EQ(rows[2].w, 9.0f);
}

} // namespace
} // namespace orvane::test
