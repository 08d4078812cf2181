#include "Integrator/Internal/Kernels/Hit/ShadingRecordTable.h"

#include "Integrator/Internal/Kernels/Hit/ShadingRecord.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"

#include <orvane/compute/Accel.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace orvane::test {
namespace {

using compute::CommittedHit;
using compute::float3x3;
using compute::Ray;

bool SameBits(const float3 &a, const float3 &b) { return std::memcmp(&a.x, &b.x, 3 * sizeof(float)) == 0; }

class ShadingRecordTableTest : public ::testing::Test, public GeometryFixture {
protected:
    // Two quads under different sheared, scaled and moved placements, one
    // with vertex normals that differ per vertex.
    void Upload() {
        auto a = MakeMesh("a", {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {4}, {0, 1, 2, 3});
        TransformMatrix ta;
        ta.matrix = compute::translation(float3{0, 0, 2}) * compute::scaling(float3{3.0f, 0.5f, 2.0f});
        ta.matrix[1][0] = 0.7f; // shear: the normal matrix is not the matrix itself
        a->motionTransforms[0.0f] = ta;
        a->primvars["normal"] = MakePrimvar(PrimvarVaryingType::PerVertex, PrimvarDataType::Float3,
                                            std::vector<float3>{compute::normalize(float3{0.2f, 0.1f, 1.0f}),
                                                                compute::normalize(float3{-0.3f, 0.0f, 1.0f}),
                                                                compute::normalize(float3{0.0f, 0.4f, 1.0f}),
                                                                float3{0, 0, 1}});
        scene.AddMesh(a);
        auto b = MakeMesh("b", {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {4}, {0, 1, 2, 3});
        TransformMatrix tb;
        tb.matrix = compute::translation(float3{0, 0, -3}) * compute::scaling(float3{1.5f, 4.0f, 1.0f});
        b->motionTransforms[0.0f] = tb;
        scene.AddMesh(b);
        GeometryBuildTarget target = Target();
        std::vector<const Mesh *> volumes;
        RebuildMeshes(target, volumes);
    }

    ShaderGlobals Fill(const Ray &ray, const CommittedHit &hit, const ShadingRecordTable *table) {
        ShaderGlobals sg;
        compute::uint material = 0u;
        FillShaderGlobal(&resource, sg, hit, material, ray, compute::uint4{1, 2, 3, 4}, 5u, 6u, ~0u, table);
        return sg;
    }
};

// The record is the same, bit for bit, with the prepared table and without.
TEST_F(ShadingRecordTableTest, PreparedNormalMatricesGiveTheSameRecord) {
    Upload();
    const ShadingRecordTable table{&resource.geometry};
    int hits = 0;
    for (int i = 0; i < 64; ++i) {
        const float x = -0.9f + 0.028f * static_cast<float>(i), y = 0.45f - 0.013f * static_cast<float>(i);
        // From above and below: the first quad from both sides, the second
        // from below.
        for (float side : {1.0f, -1.0f}) {
            const Ray ray = compute::make_ray(float3{x, y, 10.0f * side}, float3{0.05f, -0.02f, -side});
            const CommittedHit hit = resource.geometry.accels.at(0)->trace_closest(ray, 0.0f);
            if (!hit.is_triangle()) continue;
            ++hits;
            const ShaderGlobals plain = Fill(ray, hit, nullptr), prepared = Fill(ray, hit, &table);
            EXPECT_TRUE(SameBits(plain.position, prepared.position)) << i;
            EXPECT_TRUE(SameBits(plain.normal, prepared.normal)) << i;
            EXPECT_TRUE(SameBits(plain.geometricNormal, prepared.geometricNormal)) << i;
            EXPECT_TRUE(SameBits(plain.tangent, prepared.tangent)) << i;
            EXPECT_EQ(plain.backFacing, prepared.backFacing) << i;
        }
    }
    EXPECT_GT(hits, 64);
}

// A matrix other than the one the table was made from (an instance moved
// after the kernel was built), or an instance the table does not hold, gets
// no prepared matrix.
TEST_F(ShadingRecordTableTest, OnlyTheMatrixTheEntryWasMadeFromIsAnswered) {
    Upload();
    const ShadingRecordTable table{&resource.geometry};
    const float3x3 m3 = compute::make_float3x3(resource.geometry.accels.at(0)->instance_transform(0u));
    const float3x3 *prepared = table.NormalMatrix(0u, m3);
    ASSERT_NE(prepared, nullptr);
    const float3x3 expected = compute::transpose(compute::inverse(m3));
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(SameBits((*prepared)[c], expected[c])) << c;

    float3x3 moved = m3;
    moved[2].z = std::nextafter(moved[2].z, 10.0f);
    EXPECT_EQ(table.NormalMatrix(0u, moved), nullptr);
    EXPECT_EQ(table.NormalMatrix(2u, m3), nullptr) << "only two instances";
    EXPECT_EQ(table.NormalMatrix(GlobalInstanceId(1u, 0u), m3), nullptr) << "no second accel";
    EXPECT_EQ(ShadingRecordTable{}.NormalMatrix(0u, m3), nullptr);
    EXPECT_EQ(ShadingRecordTable{nullptr}.NormalMatrix(0u, m3), nullptr);
}

// The slot views are answered for the array they were taken from while no
// update has run on it since; a later update (a mesh placed again) or another
// array reads the slots themselves, and the record stays the same.
TEST_F(ShadingRecordTableTest, SlotViewsAreAnsweredOnlyWhileTheArrayIsUnchanged) {
    Upload();
    const ShadingRecordTable table{&resource.geometry};
    compute::BindlessArray &bindless = *resource.geometry.geometryBindless;
    const ShadingRecordTable::GeometryViews *views = table.Views(bindless.view());
    ASSERT_NE(views, nullptr);
    ASSERT_EQ(views->meshes.size(), 2u);
    EXPECT_EQ(views->meshes[0].triangles.size(), 2u);
    EXPECT_EQ(views->meshes[1].positions.size(), 4u);
    EXPECT_EQ(views->meshes[1].frames.size(), 2u);
    EXPECT_EQ(table.Views(compute::BindlessArray{16}.view()), nullptr);
    EXPECT_EQ(ShadingRecordTable{}.Views(bindless.view()), nullptr);

    const Ray ray = compute::make_ray(float3{0.1f, 0.2f, 10.0f}, float3{0.0f, 0.0f, -1.0f});
    const CommittedHit hit = resource.geometry.accels.at(0)->trace_closest(ray, 0.0f);
    ASSERT_TRUE(hit.is_triangle());
    const ShaderGlobals before = Fill(ray, hit, &table);
    // The first quad's positions placed again, moved: a stale table must
    // not answer with the old slot.
    compute::Stream stream = TestDevice().create_stream();
    std::vector<float3> moved{{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    compute::Buffer<float3> positions = UploadBuffer(stream, moved);
    bindless.emplace_on_update(MeshSlot(0u, MESH_SLOT_POSITIONS), positions);
    stream << bindless.update() << compute::synchronize();
    EXPECT_EQ(table.Views(bindless.view()), nullptr);
    const ShaderGlobals after = Fill(ray, hit, &table), plain = Fill(ray, hit, nullptr);
    EXPECT_TRUE(SameBits(after.position, plain.position));
    EXPECT_FALSE(SameBits(after.position, before.position));
}

} // namespace
} // namespace orvane::test
