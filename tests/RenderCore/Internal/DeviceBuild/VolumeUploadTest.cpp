/*
 * Checks how volumes are placed on the device: bounds become boxes and instance records, dense
 * grids become 3D textures that share slot numbers with ordinary textures, and NanoVDB grids
 * become buffers found through the record's index. A test fills the fixture's scene and calls
 * Upload(), then reads the resource. That resource outlives a single upload, so a second call
 * shows which slots are kept, which data is replaced and when the accel is released. Volume meshes
 * need the mesh build to run first.
 */
#include "RenderCore/Internal/DeviceBuild/VolumeUpload.h"

#include "Internal/Utility/NanovdbAccessor.h"
#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"
#include "Scene/ShaderGraph/GraphVolumeMaterial.h"
#include "Scene/VolumeAsset.h"
#include "Scene/VolumeBound.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/BindlessArray.h>

#include <gtest/gtest.h>
#include <nanovdb/util/GridBuilder.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// x enters on its own and y and z as a product, so mixing up x with another axis changes the
// value: (-3, 2, 4) gives 0.5 - 0.75 - 1 = -1.25.
float GridValue(const nanovdb::Coord &c) { return 0.5f + 0.25f * float(c[0]) - 0.125f * float(c[1] * c[2]); }

// The box is inclusive, so values are set from -3 to 4 on each axis. The scale lets two grids of
// the same shape be told apart.
std::vector<uint8_t> NanovdbBytes(float scale) {
    nanovdb::GridBuilder<float> builder(0.0f);
    builder([&](const nanovdb::Coord &c) { return scale * GridValue(c); },
            nanovdb::CoordBBox(nanovdb::Coord(-3, -3, -3), nanovdb::Coord(4, 4, 4)));
    auto handle = builder.getHandle<>();
    // The bytes are copied because the handle owns the grid memory and releases it on return.
    return std::vector<uint8_t>(handle.data(), handle.data() + handle.size());
}

// The upper corner comes before the lower one in the parameters. The eight texels hold their own
// index, with x running fastest, so texel (1, 0, 0) reads 1 and (1, 1, 1) reads 7.
std::shared_ptr<VolumeAsset> Dense(const std::string &name, float4 hi, float4 lo) {
    auto asset = std::make_shared<VolumeAsset>(name);
    asset->kind = VolumeAsset::DENSE_FLOAT;
    asset->resolution = {2, 2, 2};
    asset->boundsMax = hi;
    asset->boundsMin = lo;
    std::vector<float> texels{0, 1, 2, 3, 4, 5, 6, 7};
    asset->data.resize(texels.size() * sizeof(float));
    std::memcpy(asset->data.data(), texels.data(), asset->data.size());
    return asset;
}

// The asset is the part of the name before the slash: a bound naming "fog" finds the grid
// "fog/density". The single transform at time 0 makes it a still volume.
std::shared_ptr<VolumeBound> Bound(const std::string &id, const std::string &asset, float3 move = float3{0.0f}) {
    auto bound = std::make_shared<VolumeBound>(id);
    bound->asset = asset;
    TransformMatrix t;
    t.matrix = compute::translation(move);
    bound->motionTransforms.emplace(0.0f, t);
    return bound;
}

class VolumeUploadTest : public ::testing::Test, public GeometryFixture {
protected:
    VolumeUploadTest() {
        resource.textures.textureBindless =
            std::make_shared<compute::BindlessArray>(TestDevice().create_bindless_array(64));
    }
    // Without an argument no volume meshes take part, and the records come from the bounds alone.
    void Upload(const std::vector<const Mesh *> &meshes = {}) {
        GeometryBuildTarget target = Target();
        RebuildVolumes(target, meshes);
    }
    // The entry distance into the closest volume box along the ray.
    compute::CommittedHit Shoot(float3 origin, float3 direction) const {
        return resource.geometry.volumeAccel
            ->query_all(compute::make_ray(origin, direction))
            .on_procedural_candidate([&](compute::ProceduralCandidate &c) {
                const compute::AABB box = resource.geometry.volumeBoxes->read(c.hit().prim);
                // The box is stored in object space, so the ray has to be taken there as well.
                const float3 o = compute::ray_origin(c.object_ray()), d = compute::ray_direction(c.object_ray());
                float enter = 0.0f, leave = 1e30f;
                for (int i = 0; i < 3; ++i) {
                    // Distances at which the ray crosses the two planes of an axis. For a zero
                    // direction component the division gives infinities: of opposite sign between
                    // the planes, which limits nothing, and of equal sign outside them, which
                    // makes enter exceed leave. An origin exactly on such a plane would give NaN,
                    // so the rays below keep off the planes.
                    const float a = (box.packed_min[i] - o[i]) / d[i], b = (box.packed_max[i] - o[i]) / d[i];
                    enter = std::max(enter, std::min(a, b));
                    leave = std::min(leave, std::max(a, b));
                }
                // enter starts at 0, so a ray that begins inside a box is committed at distance 0.
                if (enter <= leave) c.commit(enter);
            })
            .trace();
    }
};

TEST_F(VolumeUploadTest, DenseGridIsBoundAndItsBoxIsHit) {
    // The corners are (-1, 0, 1) and (1, 2, 3), a box of size 2 centred at (0, 1, 2); the bounds,
    // the record and the hits below all follow from these numbers.
    scene.AddVolumeAsset(Dense("fog/density", float4{1, 2, 3, 0}, float4{-1, 0, 1, 0}));
    scene.AddVolumeBound(Bound("b", "fog"));
    Upload();

    ASSERT_TRUE(resource.geometry.volumeAccel);
    const uint32_t slot = resource.textures.textureSlots.at("fog/density");
    const compute::Tex3D texture = resource.textures.textureBindless->tex3d(slot);
    EXPECT_EQ(texture.read(compute::uint3{1, 0, 0}).x, 1.0f);
    EXPECT_EQ(texture.read(compute::uint3{1, 1, 1}).x, 7.0f);

    const compute::AABB box = resource.geometry.volumeBoxes->read(0);
    const float lo[3] = {-1, 0, 1}, hi[3] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(box.packed_min[i], lo[i], 1e-6f);
        EXPECT_NEAR(box.packed_max[i], hi[i], 1e-6f);
    }
    const VolumeInstance record = resource.geometry.volumeInstances->read(0);
    // The record refers to its own index, from which the slots of its NanoVDB grids would be
    // derived.
    EXPECT_EQ(record.resourceIdx, 0u);
    EXPECT_EQ(record.materialIdx & ~kVolumeMaterialTagMask, 0u); // no NanoVDB grids
    // The transform is stored by rows with the translation in w: the first row scales x by the
    // size 2, the second has the centre's y in w, and the inverse scales by 1 / 2.
    ExpectNear3(record.transform[0].xyz(), float3{2, 0, 0}, 1e-6f);
    EXPECT_NEAR(record.transform[1].w, 1.0f, 1e-6f); // centre y
    EXPECT_NEAR(record.invTransform[2].z, 0.5f, 1e-6f);
    EXPECT_EQ(resource.geometry.volumeAccel->instance_user_id(0), 2u);

    const compute::CommittedHit hit = Shoot(float3{0.0f, 1.0f, -10.0f}, float3{0, 0, 1});
    ASSERT_TRUE(hit.is_procedural());
    // From z = -10 to the near face at z = 1 is 11. The next ray, at y = 2.5, passes above the
    // box, which ends at y = 2.
    EXPECT_NEAR(hit.committed_ray_t, 11.0f, 1e-5f);
    EXPECT_TRUE(Shoot(float3{0.0f, 2.5f, -10.0f}, float3{0, 0, 1}).miss());
}

TEST_F(VolumeUploadTest, NanovdbGridsGoToTheSlotsOfTheirRecord) {
    auto density = std::make_shared<VolumeAsset>("smoke/density");
    density->data = NanovdbBytes(1.0f);
    density->boundsMax = float4{1, 1, 1, 0};
    density->boundsMin = float4{-1, -1, -1, 0};
    auto heat = std::make_shared<VolumeAsset>("smoke/heat");
    // Three times the density values, so a heat slot that held the density grid by mistake would
    // be noticed. No bounds are set on this asset.
    heat->data = NanovdbBytes(3.0f);
    scene.AddVolumeAsset(density);
    scene.AddVolumeAsset(heat);
    // No grid goes with this name, so its box is the unit cube moved to x = 10, from 9.5 to 10.5.
    // The ray at x = 10.2 further down enters it at z = -0.5, which is 9.5 from its start at z =
    // -10.
    scene.AddVolumeBound(Bound("a_plain", "none", float3{10, 0, 0}));
    scene.AddVolumeBound(Bound("b_smoke", "smoke"));
    scene.AddVolumeBound(Bound("c_uniform", ""));
    Upload();
    // A bound whose named grid is missing is empty; one that names no asset
    // (the fog volume) is a box of uniform density.
    EXPECT_EQ(resource.geometry.volumeInstances->read(0).materialIdx & ~kVolumeMaterialTagMask, 0u);
    EXPECT_EQ(resource.geometry.volumeInstances->read(2).materialIdx & ~kVolumeMaterialTagMask,
              kVolumeUniformDensity);

    // "b_smoke" gets record 1 between the other two bounds. An index other than 0 matters here, as
    // the grid slots are computed from it.
    const uint32_t r = resource.geometry.volumeIndices.at("b_smoke");
    EXPECT_EQ(r, 1u);
    EXPECT_EQ(resource.geometry.volumeIndices.at("a_plain"), 0u);
    const VolumeInstance record = resource.geometry.volumeInstances->read(r);
    EXPECT_EQ(record.materialIdx & ~kVolumeMaterialTagMask, kVolumeHasDensityGrid | kVolumeHasHeatGrid);
    EXPECT_EQ(record.resourceIdx, r);
    const compute::BindlessArrayView view = resource.textures.textureBindless->view();
    // The asset has no temperature grid, so that slot of the record must stay empty.
    EXPECT_FALSE(view.has_buffer(VolumeGridSlot(r, VOLUME_SLOT_TEMPERATURE)));
    const NanovdbAccessor densityGrid(view, VolumeGridSlot(r, VOLUME_SLOT_DENSITY)),
        heatGrid(view, VolumeGridSlot(r, VOLUME_SLOT_HEAT));
    // The points include -3 and 4, the first and last coordinates the grid builder fills.
    for (const compute::int3 ijk : {compute::int3{0, 0, 0}, compute::int3{-3, 2, 4}, compute::int3{4, -1, -2}}) {
        const nanovdb::Coord c(ijk.x, ijk.y, ijk.z);
        EXPECT_FLOAT_EQ(densityGrid.get_value(ijk), GridValue(c));
        EXPECT_FLOAT_EQ(heatGrid.get_value(ijk), 3.0f * GridValue(c));
    }
    // The bound without a density asset is the unit cube at its own origin.
    EXPECT_NEAR(Shoot(float3{10.2f, 0.0f, -10.0f}, float3{0, 0, 1}).committed_ray_t, 9.5f, 1e-5f);

    // An edited grid is uploaded again; a removed one leaves its slot.
    heat->data = NanovdbBytes(5.0f);
    // The scene still refers to the same heat asset, so the new bytes above are what this upload
    // sees.
    Upload();
    EXPECT_FLOAT_EQ(NanovdbAccessor(resource.textures.textureBindless->view(), VolumeGridSlot(r, VOLUME_SLOT_HEAT))
                        .get_value(compute::int3{1, 1, 1}),
                    5.0f * GridValue(nanovdb::Coord(1, 1, 1)));
}

// Tags count the materials in the order the bounds first use them: fire gets 0 and smoke 1
// although the scene received smoke first. "c" reuses 0 instead of adding another entry.
TEST_F(VolumeUploadTest, MaterialsAreTaggedInTheOrderTheBoundsMeetThem) {
    for (const char *name : {"smoke", "fire"}) {
        std::shared_ptr<GraphVolumeMaterial> material = GraphVolumeMaterial::Create(name);
        ASSERT_TRUE(material->CreateNode("standard_volume", "s"));
        material->SetRoot("s");
        ASSERT_TRUE(material->Valid());
        scene.AddVolumeMaterial(std::move(material));
    }
    const char *materials[][2] = {{"a", "fire"}, {"b", "smoke"}, {"c", "fire"}, {"d", "unknown"}};
    for (const auto &[id, material] : materials) {
        auto bound = Bound(id, "none");
        bound->materialId = material;
        scene.AddVolumeBound(bound);
    }
    Upload();
    // An unknown id gets the scene's fallback "defaultVol", kept third.
    ASSERT_EQ(resource.geometry.volumeMaterials->size(), 3u);
    const uint32_t expected[] = {0u, 1u, 0u, 2u};
    // The whole field is compared, not just its tag bits. That works because the named grid is
    // missing, so no grid flags are set.
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(resource.geometry.volumeInstances->read(i).materialIdx, expected[i]) << i;
}

// Dense grids are given slots even though no bound uses them. The slots must avoid the one held by
// a texture and must not move on a rebuild, since lookups go by slot number.
TEST_F(VolumeUploadTest, DenseSlotsStayDistinctAndStableAcrossRebuilds) {
    scene.AddVolumeAsset(Dense("a/density", float4{1, 1, 1, 0}, float4{0, 0, 0, 0}));
    scene.AddVolumeAsset(Dense("b/density", float4{1, 1, 1, 0}, float4{0, 0, 0, 0}));
    resource.textures.textureSlots["some texture"] = 0u; // a texture holds slot 0
    Upload();
    const uint32_t a = resource.textures.textureSlots.at("a/density"),
                   b = resource.textures.textureSlots.at("b/density");
    EXPECT_NE(a, b);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    // Nothing has changed in the scene, so this run has to find the slots already assigned and
    // keep them.
    Upload();
    EXPECT_EQ(resource.textures.textureSlots.at("a/density"), a);
    EXPECT_EQ(resource.textures.textureSlots.at("b/density"), b);
    // No bound: nothing placed, the volume accel is released.
    EXPECT_FALSE(resource.geometry.volumeAccel);
}

// The mesh takes record 0 and the visible bound record 1. A bound with an empty visibility mask
// gets neither a record nor an index, so the later ones close up.
TEST_F(VolumeUploadTest, VolumeMeshesComeFirstAndInvisibleVolumesAreLeftOut) {
    auto mesh = MakeMesh("cloud", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {3}, {0, 1, 2});
    mesh->treatAsVolume = true;
    scene.AddMesh(mesh);
    auto hidden = Bound("hidden", "none");
    hidden->visibilityMask = RAY_MASK_NONE;
    scene.AddVolumeBound(hidden);
    scene.AddVolumeBound(Bound("shown", "none"));
    GeometryBuildTarget target = Target();
    std::vector<const Mesh *> volumeMeshes;
    // Has to precede the volume upload: it collects the volume meshes and creates the mesh records
    // whose dataIdx the volume record points to.
    RebuildMeshes(target, volumeMeshes);
    ASSERT_EQ(volumeMeshes.size(), 1u);
    Upload(volumeMeshes);

    ASSERT_EQ(resource.geometry.volumeInstances->size(), 2u);
    const VolumeInstance meshRecord = resource.geometry.volumeInstances->read(0);
    // A volume bounded by a mesh has no box of its own, and this component carries a tag in place
    // of a translation.
    EXPECT_EQ(meshRecord.transform[2].w, kMeshBoundedVolumeTag);
    EXPECT_EQ(meshRecord.resourceIdx, meshData.meshEntityRecords.at("cloud").dataIdx);
    EXPECT_EQ(resource.geometry.volumeIndices.at("shown"), 1u);
    EXPECT_FALSE(resource.geometry.volumeIndices.count("hidden"));
    EXPECT_EQ(resource.geometry.volumeAccel->size(), 2u);
    // The mesh is present in the accel as triangles, so of the two instances just the bound
    // contributes a box.
    EXPECT_EQ(resource.geometry.volumeBoxes->size(), 1u);
    // Instance 0 is the volume mesh (a triangle hit), instance 1 the shown
    // bound (a box hit): whichever is nearer along the ray is reported.
    const compute::CommittedHit hit =
        resource.geometry.volumeAccel->trace_closest(compute::make_ray(float3{0.2f, 0.2f, -5.0f}, float3{0, 0, 1}));
    ASSERT_FALSE(hit.miss());
    EXPECT_EQ(hit.inst, hit.is_triangle() ? 0u : 1u);
    EXPECT_TRUE(hit.is_triangle() || hit.is_procedural());

    // With both masks cleared nothing visible is left, and the accel must go even though the mesh
    // is still passed in.
    scene.GetVolumeBound("shown")->visibilityMask = RAY_MASK_NONE;
    mesh->visibilityMask = RAY_MASK_NONE;
    Upload(volumeMeshes);
    EXPECT_FALSE(resource.geometry.volumeAccel);
}

// Volume meshes, still or moving, are never opaque: ray queries see their
// triangles as candidates and decide on each (a commit-nothing query then
// passes through them to the boxes beyond).
TEST_F(VolumeUploadTest, VolumeMeshesStillOrMovingAreCandidates) {
    for (const bool moving : {false, true}) {
        // The triangle lies across the z axis and contains the origin in x and y, so the ray below
        // crosses it once.
        auto mesh = MakeMesh(moving ? "moving" : "still", {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}, {3}, {0, 1, 2});
        mesh->treatAsVolume = true;
        if (moving) {
            TransformMatrix t;
            t.matrix = compute::translation(float3{0.0f, 0.0f, 1.0f});
            // Gives the mesh a motion key, which makes it a moving one. It shifts the triangle to
            // z = 1, still in front of the box that starts at z = 3.5.
            mesh->motionTransforms.emplace(0.0f, t);
        }
        scene.AddMesh(mesh);
        scene.AddVolumeBound(Bound("behind", "none", float3{0.0f, 0.0f, 4.0f}));
        GeometryBuildTarget target = Target();
        std::vector<const Mesh *> volumeMeshes;
        RebuildMeshes(target, volumeMeshes);
        Upload(volumeMeshes);
        int triangles = 0, boxes = 0;
        const compute::CommittedHit hit =
            resource.geometry.volumeAccel->query_all(compute::make_ray(float3{0.0f, 0.0f, -5.0f}, float3{0, 0, 1}))
                .on_surface_candidate([&](compute::SurfaceCandidate &) { ++triangles; })
                .on_procedural_candidate([&](compute::ProceduralCandidate &) { ++boxes; })
                .trace();
        EXPECT_EQ(triangles, 1) << (moving ? "moving" : "still");
        EXPECT_EQ(boxes, 1) << "the box beyond the mesh is reached";
        EXPECT_TRUE(hit.miss()) << "nothing committed";
        // Both are removed so that the second round again meets a single triangle and a single
        // box.
        scene.RemoveMesh(mesh->id);
        scene.RemoveVolumeBound("behind");
    }
}

} // namespace
} // namespace orvane::test
