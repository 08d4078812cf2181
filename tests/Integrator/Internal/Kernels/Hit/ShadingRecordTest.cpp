/*
 * Traces rays against small uploaded scenes and checks the shading record that FillShaderGlobal
 * makes from each hit. A test adds meshes, curves, points or volume bounds to the fixture's scene,
 * uploads them, traces a ray and fills a record with or without a ray time. The geometry has to be
 * uploaded before tracing, and the fill must get the same ray, hit and time as the trace. Expected
 * values are worked out by hand from the placements, or come from a second fill that has to agree.
 */
#include "Integrator/Internal/Kernels/Hit/ShadingRecord.h"

#include "Internal/Records/VolumeInstance.h"
#include "Internal/Utility/MurmurHash3.h"
#include "RenderCore/Internal/DeviceBuild/CurveUpload.h"
#include "RenderCore/Internal/DeviceBuild/PointUpload.h"
#include "RenderCore/Internal/DeviceBuild/VolumeUpload.h"
#include "Scene/Curve.h"
#include "Scene/Points.h"
#include "Scene/VolumeAsset.h"
#include "Scene/VolumeBound.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/BindlessArray.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using compute::CommittedHit;
using compute::Ray;
using compute::uint;

// Differs from the material indices the tests expect, so finding it after a fill shows that the
// fill wrote no material.
constexpr uint kSentinel = 0xABCDu;

// Hashes the characters of the id with seed 0, without a terminating null. Tests combine the
// result with an index through hash_instance_id to predict idHash.
uint Hash(const std::string &id) { return MurmurHash3_x86_32(id.data(), static_cast<int>(id.size()), 0u); }

// Sets the matrix alone. A test that interpolates between key frames also has to set rotation and
// translation itself, as the moving mesh below does.
TransformMatrix Placement(const compute::float4x4 &m) {
    TransformMatrix t;
    t.matrix = m;
    return t;
}

// The square [x, x + s] x [y, y + s] in z = 0, corners counter-clockwise seen
// from +z (object-space normal +z).
std::shared_ptr<Mesh> Square(const std::string &id, float x, float y, float s) {
    return MakeMesh(id, {{x, y, 0}, {x + s, y, 0}, {x + s, y + s, 0}, {x, y + s, 0}}, {4}, {0, 1, 2, 3});
}

// Holds the steps shared by the tests: Upload builds the geometry, Trace finds the closest hit and
// Fill makes the record. Material names are mapped in resource.shading before Upload where a test
// needs particular indices.
class ShadingRecordTest : public ::testing::Test, public GeometryFixture {
protected:
    // The geometry uploads in the rebuild's order: meshes, curves, points.
    void Upload(bool motionBlur = false, bool linearCurves = false) {
        // Some tests upload several times in one fixture. Clearing first drops the accels of the
        // previous pass, since Trace reads accel 0.
        resource.geometry.accels.clear();
        GeometryBuildTarget target = Target(motionBlur);
        std::vector<const Mesh *> volumes;
        RebuildMeshes(target, volumes);
        // The flag is set next to the choice of rebuild so that it agrees with the kind of
        // segments uploaded.
        resource.geometry.linearCurveMode = linearCurves;
        if (linearCurves) RebuildLinearCurves(target);
        else RebuildCubicCurves(target);
        RebuildPoints(target);
    }

    // The hit distance comes back in units of the ray direction's length, which several tests
    // leave different from 1.
    CommittedHit Trace(const Ray &ray, float time = 0.0f) const {
        return resource.geometry.accels.at(0)->trace_closest(ray, time);
    }

    // The record of a hit, filled with time when `time` >= 0; materialIdx
    // starts at kSentinel.
    ShaderGlobals Fill(const Ray &ray, const CommittedHit &hit, float time = -1.0f, unsigned fillMask = ~0u) {
        ShaderGlobals sg;
        material = kSentinel;
        // Distinct small numbers show which argument ended up where: path.w is 4, the visibility
        // mask 5 and the frame index 6.
        const compute::uint4 path{1, 2, 3, 4};
        // A time of 0 still takes the timed overload and only a negative one the untimed, so the
        // two can be compared at time 0.
        if (time >= 0.0f) FillShaderGlobal(&resource, sg, hit, material, ray, path, 5u, 6u, time, fillMask);
        else FillShaderGlobal(&resource, sg, hit, material, ray, path, 5u, 6u, fillMask);
        return sg;
    }

    // Written by each Fill, so a test that compares two fills must copy it before the second.
    uint material = kSentinel;
};

TEST(HashInstanceId, WorkedValues) {
    struct Case {
        uint seed, value, expected;
    };
    // All four rows fit seed ^ (value + 0x9e3779b9 + (value << 6) + (value >> 2)) in 32 bits. For
    // seed 1 and value 1 the sum is 0x9e3779fa, and the xor with the seed gives 0x9e3779fb.
    const Case cases[] = {
        {0u, 0u, 0x9e3779b9u},
        {1u, 1u, 0x9e3779fbu},
        {0u, 0xFFFFFFFFu, 0xde377977u}, // every sum wraps
        {0xdeadbeefu, 12345u, 0x40ee7aafu},
    };
    for (const Case &c : cases) EXPECT_EQ(hash_instance_id(c.seed, c.value), c.expected) << c.seed << " " << c.value;
}

// A triangle on the plane z = x (object normal (-1, 0, 1)) under the scale
// (2, 1, 1) and a move to z = 5: the world plane has normal (-1, 0, 2)/sqrt 5,
// which a plain transform of the object normal would miss.
TEST_F(ShadingRecordTest, TriangleNormalsStayPerpendicularAndFaceTheRay) {
    auto mesh = MakeMesh("tilted", {{0, 0, 0}, {1, 0, 1}, {0, 1, 0}}, {3}, {0, 1, 2});
    // The scale applies first, then the move. Normals need the inverse transpose: (-1, 0, 1)
    // becomes (-0.5, 0, 1), parallel to (-1, 0, 2), while the matrix itself would give (-2, 0, 1).
    mesh->motionTransforms[0.0f] =
        Placement(compute::translation(float3{0, 0, 5}) * compute::scaling(float3{2.0f, 1.0f, 1.0f}));
    scene.AddMesh(mesh);
    Upload();

    // The placement doubles x and adds 5 to z, taking this point to (0.5, 0.25, 5.25).
    const float3 objectPoint{0.25f, 0.25f, 0.25f};
    const float3 world{0.5f, 0.25f, 5.25f};
    const float3 n = compute::normalize(float3{-1, 0, 2});
    struct Case {
        const char *name;
        float side; // +1: the ray comes from the side the normal points to
        bool backFacing;
    };
    const Case cases[] = {{"front", 1.0f, false}, {"back", -1.0f, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An unnormalized direction: distances are in its units.
        const Ray ray = compute::make_ray(world + n * (3.0f * c.side), n * (-2.0f * c.side));
        const CommittedHit hit = Trace(ray);
        ASSERT_TRUE(hit.is_triangle());
        const ShaderGlobals sg = Fill(ray, hit);
        EXPECT_EQ(sg.backFacing, c.backFacing);
        ExpectNear3(sg.position, world, 1e-4f, "position");
        ExpectNear3(sg.objectPosition, objectPoint, 1e-4f, "objectPosition");
        ExpectNear3(sg.rayDirection, n * -c.side, 1e-6f, "unit incident");
        // The origin is 3 world units away and the direction has length 2, so the distance is 3 /
        // 2 = 1.5. It stays in ray units although rayDirection is normalized.
        EXPECT_NEAR(sg.hitDistance, 1.5f, 1e-4f);
        ExpectNear3(sg.geometricNormal, n * c.side, 1e-5f, "Ng faces the ray");
        // The computed vertex normals of a flat triangle are its face normal,
        // turned with Ng.
        ExpectNear3(sg.normal, n * c.side, 2e-3f, "N faces the ray");
        EXPECT_NEAR(compute::length(sg.tangent), 1.0f, 1e-5f);
        EXPECT_EQ(material, 0u) << "the mesh's material (\"default\")";
        // Both bits are expected although the test supplies neither normals nor tangents with the
        // mesh.
        EXPECT_EQ(sg.objectFlags, MESH_ATTRIBUTE_NORMAL | MESH_ATTRIBUTE_TANGENT);
        EXPECT_EQ(sg.instanceIndex, 0u);
        EXPECT_EQ(sg.primitiveIndex, 0u);
        EXPECT_EQ(sg.depthRecord.w, 4u);
        EXPECT_EQ(sg.visibilityMask, 5u);
        EXPECT_EQ(sg.frameIndex, 6u);
        ExpectNear3(float3{sg.uv.x, sg.uv.y, 0.0f}, float3{0.5f, 0.5f, 0.0f}, 0.0f, "no uvs");
    }
}

TEST_F(ShadingRecordTest, VertexNormalAgainstTheGeometricNormalIsTurnedToItsSide) {
    auto mesh = Square("s", -1, -1, 2);
    // Every vertex normal points below the square (object Ng is +z).
    const float3 down = compute::normalize(float3{-0.3f, 0.0f, -0.954f});
    mesh->primvars["normal"] =
        MakePrimvar(PrimvarVaryingType::PerVertex, PrimvarDataType::Float3, std::vector<float3>(4, down));
    scene.AddMesh(mesh);
    Upload();
    const Ray ray = compute::make_ray(float3{0.2f, 0.1f, 4.0f}, float3{0, 0, -1});
    const CommittedHit hit = Trace(ray);
    ASSERT_TRUE(hit.is_triangle());
    const ShaderGlobals sg = Fill(ray, hit);
    // The ray arrives from the side of the geometric normal. backFacing follows that normal and
    // not the vertex normals, which point away from the ray.
    EXPECT_FALSE(sg.backFacing);
    ExpectNear3(sg.geometricNormal, float3{0, 0, 1}, 1e-6f, "Ng");
    // Flipped to (0.3, 0, 0.954): its mirror direction stays above the
    // surface, so the bias correction leaves it.
    ExpectNear3(sg.normal, -down, 2e-3f, "N");
}

TEST_F(ShadingRecordTest, UvsAndPerFaceMaterials) {
    // The indices are neither consecutive nor equal to positions in materialIds, so an index
    // returned without the lookup by name would fail.
    resource.shading.materialIndices = {{"default", 0u}, {"red", 3u}, {"blue", 7u}};
    // Two quads side by side: face 0 "blue", face 1 "red".
    auto faces = MakeMesh("faces", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}}, {4, 4},
                          {0, 1, 4, 3, 1, 2, 5, 4});
    // The material of a face takes two steps. Face 0 holds 1 in material_id, which selects
    // materialIds[1], \"blue\", and that name maps to 7. Face 1 holds 0, hence \"red\" and 3.
    faces->materialIds = {"red", "blue"};
    faces->primvars["material_id"] =
        MakePrimvar(PrimvarVaryingType::Uniform, PrimvarDataType::UInt, std::vector<uint32_t>{1, 0});
    auto plain = Square("plain", 5, 0, 1);
    plain->materialId = "red";
    plain->primvars["uv"] = MakePrimvar(PrimvarVaryingType::PerVertex, PrimvarDataType::Float2,
                                        std::vector<float2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    scene.AddMesh(faces);
    scene.AddMesh(plain);
    Upload();

    struct Case {
        float x, y;
        uint material;
        float2 uv;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 7u, {0.5f, 0.5f}},  // face 0 of "faces", no uvs
        {1.5f, 0.25f, 3u, {0.5f, 0.5f}}, // face 1
        {5.25f, 0.75f, 3u, {0.25f, 0.75f}}, // "plain": its own material, interpolated uv
    };
    for (const Case &c : cases) {
        const Ray ray = compute::make_ray(float3{c.x, c.y, 3.0f}, float3{0, 0, -1});
        const CommittedHit hit = Trace(ray);
        ASSERT_TRUE(hit.is_triangle()) << c.x;
        const ShaderGlobals sg = Fill(ray, hit);
        EXPECT_EQ(material, c.material) << c.x;
        EXPECT_NEAR(sg.uv.x, c.uv.x, 1e-5f) << c.x;
        EXPECT_NEAR(sg.uv.y, c.uv.y, 1e-5f) << c.x;
    }
}

// Texture coordinates per world unit: sqrt(uv area / world area) of the
// face after the instance transform, so that a ray cone's width becomes a
// texture footprint whatever the scene's units; 0 without uvs.
TEST_F(ShadingRecordTest, TextureCoordinatesPerWorldUnitFollowTheUvsAndTheInstance) {
    struct Case {
        const char *what;
        float side;               // of the square, in object space
        float scale;              // of its instance, uniform
        std::vector<float2> uvs; // per corner; none: no uvs
        float expected;
    };
    const std::vector<float2> unit{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The first row spreads a uv area of 1 over a world area of 4, giving sqrt(1 / 4) = 0.5. With
    // the instance scaled by 4 the side is 8 and the result sqrt(1 / 64) = 0.125. In the stretched
    // row the uv area is 3 over a world area of 1.
    const Case cases[] = {
        {"unit uvs over a side of 2", 2.0f, 1.0f, unit, 0.5f},
        {"and an instance 4 times as large", 2.0f, 4.0f, unit, 0.125f},
        {"a millimetre scene", 1.0f, 1000.0f, unit, 0.001f},
        {"u three times as long as v", 1.0f, 1.0f, {{0, 0}, {3, 0}, {3, 1}, {0, 1}}, std::sqrt(3.0f)},
        {"no uvs", 1.0f, 1.0f, {}, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case reuses the id \"m\", so the mesh of the previous case has to go before the
        // next one is added.
        if (scene.GetMesh("m")) scene.RemoveMesh("m");
        auto mesh = Square("m", -0.5f * c.side, -0.5f * c.side, c.side);
        if (!c.uvs.empty())
            mesh->primvars["uv"] = MakePrimvar(PrimvarVaryingType::PerVertex, PrimvarDataType::Float2, c.uvs);
        mesh->instanceTransforms.push_back(Placement(compute::scaling(c.scale)));
        scene.AddMesh(mesh);
        Upload();
        // The ray scales with the instance, so each case hits the same object point (0.1, 0.2),
        // inside even the smallest square, whose half side is 0.5.
        const Ray ray = compute::make_ray(float3{0.1f * c.scale, 0.2f * c.scale, 3.0f * c.scale}, float3{0, 0, -1});
        const CommittedHit hit = Trace(ray);
        ASSERT_TRUE(hit.is_triangle());
        const ShaderGlobals sg = Fill(ray, hit);
        // The tolerance is relative because the expected values span several orders of magnitude.
        // Without uvs it becomes 0, so the result must be exactly 0.
        EXPECT_NEAR(sg.uvPerWorld, c.expected, 1e-4f * c.expected);
        EXPECT_EQ(sg.coneWidth, 0.0f) << "the fill leaves the footprint to the kernels that follow a cone";
        // The footprint is the given width times uvPerWorld. For the instance scaled by 4 that is
        // 8 * 0.125 = 1.
        EXPECT_NEAR(TextureFootprint(sg, 2.0f * c.scale), 2.0f * c.scale * c.expected, 1e-4f * c.scale * c.expected);
    }
}

TEST_F(ShadingRecordTest, InstanceIdsDifferPerInstanceAndAreStable) {
    auto mesh = Square("m", -0.5f, -0.5f, 1);
    mesh->auxiliaryName = "key";
    // The squares have side 1 and stand 3 apart, so the ray at 3j can meet instance j and no
    // other.
    for (int j = 0; j < 3; ++j) mesh->instanceTransforms.push_back(Placement(compute::translation(float3{3.0f * j, 0, 0})));
    scene.AddMesh(mesh);
    Upload();
    std::vector<uint> ids;
    for (int j = 0; j < 3; ++j) {
        const Ray ray = compute::make_ray(float3{3.0f * j, 0, 2}, float3{0, 0, -1});
        const CommittedHit hit = Trace(ray);
        ASSERT_EQ(hit.inst, uint(j));
        const ShaderGlobals sg = Fill(ray, hit);
        // The hash starts from the mesh id \"m\". The auxiliary name \"key\" has no part in it and
        // selects the light-link set checked below.
        EXPECT_EQ(sg.idHash, hash_instance_id(Hash("m"), hit.inst));
        ExpectNear3(sg.position, float3{3.0f * j, 0, 0}, 1e-5f);
        EXPECT_EQ(sg.lightingSet, resource.geometry.lightLinkSets.at("key"));
        ids.push_back(sg.idHash);
        EXPECT_EQ(Fill(ray, hit).idHash, sg.idHash) << "the same id on every fill";
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_NE(ids[0], ids[2]);
}

TEST_F(ShadingRecordTest, ClearFillMaskLeavesATriangleHitWithTheCommonPart) {
    scene.AddMesh(Square("m", -1, -1, 2));
    Upload();
    const Ray ray = compute::make_ray(float3{0.1f, 0.2f, 2}, float3{0, 0, -4});
    const CommittedHit hit = Trace(ray);
    // Fill starts from a fresh record, so this test calls FillShaderGlobal itself: the normal set
    // beforehand has to survive for the check to mean anything.
    ShaderGlobals sg;
    sg.normal = float3{7, 7, 7};
    material = kSentinel;
    FillShaderGlobal(&resource, sg, hit, material, ray, compute::uint4{1, 2, 3, 4}, 5u, 6u, 0u);
    EXPECT_EQ(material, kSentinel);
    EXPECT_EQ(sg.idHash, hit.inst) << "the raw instance index";
    // A height of 2 at direction length 4 gives 0.5. Distance and unit direction belong to the
    // common part, which is written even with an empty mask.
    EXPECT_FLOAT_EQ(sg.hitDistance, 0.5f);
    ExpectNear3(sg.rayDirection, float3{0, 0, -1}, 0.0f);
    ExpectNear3(sg.normal, float3{7, 7, 7}, 0.0f, "untouched");
    ExpectNear3(sg.position, float3{0.0f}, 0.0f, "untouched");
    EXPECT_EQ(sg.frameIndex, 6u);
}

// A fill without kRecordUV writes what a mesh without uvs gives there and
// every other member bit for bit as the whole fill does, timed or not, on an
// instanced mesh with uvs and with loaded normals and tangents.
TEST_F(ShadingRecordTest, AFillWithoutTheUvsChangesNothingElse) {
    auto mesh = Square("m", -1, -1, 2);
    mesh->primvars["uv"] = MakePrimvar(PrimvarVaryingType::PerVertex, PrimvarDataType::Float2,
                                       std::vector<float2>{{0, 0}, {3, 0}, {3, 1}, {0, 1}});
    mesh->primvars["normal"] = MakePrimvar(PrimvarVaryingType::PerVertex, PrimvarDataType::Float3,
                                           std::vector<float3>{{0.1f, 0, 1}, {0, 0.2f, 1}, {-0.1f, 0, 1}, {0, 0, 1}});
    mesh->instanceTransforms.push_back(Placement(compute::scaling(float3{2.0f, 1.0f, 0.5f})));
    scene.AddMesh(mesh);
    Upload();
    // Clears the uv bit and keeps every other part of the full mask.
    const unsigned withoutUV = kRecordAll & ~unsigned{kRecordUV};
    // The negative time runs the untimed overload and 0.25 the timed one, so both must honour the
    // mask.
    for (const float time : {-1.0f, 0.25f}) {
        SCOPED_TRACE(testing::Message() << "time " << time);
        const Ray ray = compute::make_ray(float3{0.3f, 0.2f, 2}, compute::normalize(float3{0.1f, -0.05f, -1}));
        const CommittedHit hit = Trace(ray);
        ASSERT_TRUE(hit.is_triangle());
        const ShaderGlobals whole = Fill(ray, hit, time);
        const uint wholeMaterial = material;
        // Makes sure the whole fill really computed uv data. Otherwise the zero expected of the
        // partial fill would prove nothing.
        ASSERT_GT(whole.uvPerWorld, 0.0f);
        ShaderGlobals part = Fill(ray, hit, time, withoutUV);
        EXPECT_EQ(material, wholeMaterial);
        EXPECT_EQ(part.uv.x, 0.5f);
        EXPECT_EQ(part.uv.y, 0.5f);
        EXPECT_EQ(part.uvPerWorld, 0.0f);
        // Compares bytes, so 0 and -0 count as different and a rounding difference in the last bit
        // fails.
        const auto same = [](const auto &a, const auto &b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
        EXPECT_TRUE(same(part.position, whole.position) && same(part.objectPosition, whole.objectPosition));
        EXPECT_TRUE(same(part.geometricNormal, whole.geometricNormal) && same(part.normal, whole.normal));
        EXPECT_TRUE(same(part.tangent, whole.tangent) && same(part.rayDirection, whole.rayDirection));
        EXPECT_TRUE(same(part.hitDistance, whole.hitDistance) && part.backFacing == whole.backFacing);
        EXPECT_TRUE(same(part.depthRecord, whole.depthRecord) && part.objectFlags == whole.objectFlags);
        EXPECT_TRUE(part.visibilityMask == whole.visibilityMask && part.frameIndex == whole.frameIndex);
        EXPECT_TRUE(same(part.coneWidth, whole.coneWidth) && part.idHash == whole.idHash);
        EXPECT_TRUE(part.instanceIndex == whole.instanceIndex && part.primitiveIndex == whole.primitiveIndex);
        EXPECT_TRUE(same(part.barycentrics, whole.barycentrics) && part.lightingSet == whole.lightingSet);
        EXPECT_TRUE(same(part.far_field, whole.far_field) && part.type == whole.type);
    }
}

// At any time the filled position is where the traced ray meets the moved
// surface; at time 0 the timed fill equals the untimed one.
TEST_F(ShadingRecordTest, MovingMeshesAreFilledAtTheRayTime) {
    auto deforming = Square("deforming", 0.0f, -0.25f, 0.5f);
    // The velocity is the displacement over the whole shutter: at time 0.5 each vertex has moved
    // by (1, 0, 0.5).
    deforming->primvars["velocity"] = MakePrimvar(PrimvarVaryingType::PerVertex, PrimvarDataType::Float3,
                                                  std::vector<float3>(4, float3{2, 0, 1}));
    auto moving = Square("moving", 0.0f, 9.75f, 0.5f);
    const float h = std::sqrt(0.5f);
    TransformMatrix k0 = Placement(compute::make_float4x4(1.0f));
    TransformMatrix k1 = Placement(compute::translation(float3{2, 0, 1}));
    // The matrix of k1 holds only the move. The quarter turn is given by the rotation member, and
    // the targets at later times include it, so a fill that interpolated matrices alone would miss
    // them.
    k0.rotation = float4{0, 0, 0, 1};
    k1.rotation = float4{0, 0, h, h}; // a quarter turn about z
    k1.translation = float3{2, 0, 1};
    moving->motionTransforms[0.0f] = k0;
    moving->motionTransforms[1.0f] = k1;
    scene.AddMesh(deforming);
    scene.AddMesh(moving);
    Upload(true);
    // The user ids differ between the mesh with vertex velocities and the one with key frames.
    // Checking them first confirms that the cases below cover both kinds of motion.
    ASSERT_EQ(resource.geometry.accels.at(0)->instance_user_id(0), 1u);
    ASSERT_EQ(resource.geometry.accels.at(0)->instance_user_id(1), 2u);

    struct Case {
        const char *mesh;
        float3 at0; // a point of the mesh at time 0
    };
    const Case cases[] = {{"deforming", {0.25f, 0.0f, 0.0f}}, {"moving", {0.25f, 10.0f, 0.0f}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mesh);
        // At time 0 neither mesh has moved, so the untimed fill of the same hit serves as the
        // reference.
        const Ray still = compute::make_ray(c.at0 + float3{0, 0, 5}, float3{0, 0, -1});
        const CommittedHit hit0 = Trace(still, 0.0f);
        ASSERT_TRUE(hit0.is_triangle());
        const ShaderGlobals untimed = Fill(still, hit0);
        const uint untimedMaterial = material;
        const ShaderGlobals timed = Fill(still, hit0, 0.0f);
        EXPECT_EQ(material, untimedMaterial);
        ExpectNear3(timed.position, untimed.position, 1e-5f, "position");
        ExpectNear3(timed.objectPosition, untimed.objectPosition, 1e-5f, "objectPosition");
        ExpectNear3(timed.geometricNormal, untimed.geometricNormal, 1e-5f, "Ng");
        ExpectNear3(timed.normal, untimed.normal, 1e-5f, "N");
        EXPECT_EQ(timed.idHash, untimed.idHash);
        ExpectNear3(untimed.position, c.at0, 1e-5f);
    }
    for (const float t : {0.5f, 1.0f}) {
        SCOPED_TRACE(t);
        // The deforming square moved by (2, 0, 1) t; the moving one turned by
        // 90 t degrees about the origin and moved by (2, 0, 1) t.
        const float a = 0.5f * compute::pi * t;
        // At t = 1 the deforming target is (2.25, 0, 1). The other point starts at (0.25, 10),
        // turns by 90 degrees to (-10, 0.25) and moves to (-8, 0.25, 1).
        const float3 targets[] = {float3{0.25f + 2.0f * t, 0.0f, t},
                                  float3{0.25f * std::cos(a) - 10.0f * std::sin(a) + 2.0f * t,
                                         0.25f * std::sin(a) + 10.0f * std::cos(a), t}};
        for (const float3 &target : targets) {
            const Ray ray = compute::make_ray(target + float3{0, 0, 5}, float3{0, 0, -1});
            const CommittedHit hit = Trace(ray, t);
            ASSERT_TRUE(hit.is_triangle());
            const ShaderGlobals sg = Fill(ray, hit, t);
            ExpectNear3(sg.position, target, 1e-4f, "on the moved surface");
            EXPECT_FALSE(sg.backFacing);
            // A turn about z and a translation both leave the normal at +z, at either time.
            ExpectNear3(sg.geometricNormal, float3{0, 0, 1}, 1e-4f);
        }
    }
}

TEST_F(ShadingRecordTest, PointHitNormalPointsFromTheCentre) {
    scene.AddMesh(Square("m", 50, 50, 1)); // the points follow the mesh instance
    auto points = std::make_shared<Points>("p");
    // The fourth components are 0, yet the expected hit lies at distance 0.5 from the centre, so
    // the size comes from the shared radius.
    points->points = {{0, 0, 0, 0}, {2, 0, 0, 0}};
    points->radius = 0.5f;
    points->materialId = "stone";
    resource.shading.materialIndices = {{"default", 0u}, {"stone", 4u}};
    scene.AddPoints(points);
    Upload();

    // Down onto point 1 (centre (2, 0, 0)), 0.3 off its centre in x and 0.2 in y.
    const Ray ray = compute::make_ray(float3{2.3f, 0.2f, 10.0f}, float3{0, 0, -2});
    const CommittedHit hit = Trace(ray);
    ASSERT_TRUE(hit.is_procedural());
    // The mesh added first takes instance 0, which leaves 1 for the points. The primitive index is
    // the position of the point in the list.
    ASSERT_EQ(hit.inst, 1u);
    ASSERT_EQ(hit.prim, 1u);
    const ShaderGlobals sg = Fill(ray, hit);
    // The height of the sphere over the offset (0.3, 0.2): sqrt(0.12), about 0.346.
    const float z = std::sqrt(0.25f - 0.09f - 0.04f);
    ExpectNear3(sg.position, float3{2.3f, 0.2f, z}, 1e-5f, "on the sphere");
    ExpectNear3(sg.geometricNormal, float3{0.3f, 0.2f, z} / 0.5f, 1e-4f, "centre to hit");
    ExpectNear3(sg.normal, sg.geometricNormal, 0.0f);
    // A sphere has no preferred tangent here, so the test asks only that it be perpendicular to
    // the normal.
    EXPECT_NEAR(compute::dot(sg.tangent, sg.normal), 0.0f, 1e-5f);
    EXPECT_EQ(material, 4u);
    EXPECT_EQ(sg.idHash, 1u) << "the raw instance index";
    EXPECT_FALSE(sg.backFacing);
    EXPECT_EQ(sg.uv.x, 0.5f);
    // The timed fill treats points alike.
    ExpectNear3(Fill(ray, hit, 0.5f).geometricNormal, sg.geometricNormal, 0.0f);
}

TEST_F(ShadingRecordTest, VolumeBoundHitsAreFilledWithoutTimeOnly) {
    scene.AddMesh(Square("m", 50, 50, 1));
    auto asset = std::make_shared<VolumeAsset>("fog/density");
    asset->kind = VolumeAsset::DENSE_FLOAT;
    asset->resolution = {2, 2, 2};
    asset->boundsMin = float4{-1, -1, -1, 0};
    asset->boundsMax = float4{1, 1, 1, 0};
    // Eight voxels of one float each, all zero. An empty density does not matter, because the hit
    // depends on the bound's box and not on its contents.
    asset->data.assign(8 * sizeof(float), 0u);
    scene.AddVolumeAsset(asset);
    auto bound = std::make_shared<VolumeBound>("b");
    // The bound names the part of the asset id before the slash, while the asset itself is
    // registered as fog/density.
    bound->asset = "fog";
    bound->motionTransforms.emplace(0.0f, Placement(compute::make_float4x4(1.0f)));
    scene.AddVolumeBound(bound);
    resource.textures.textureBindless =
        std::make_shared<compute::BindlessArray>(TestDevice().create_bindless_array(64));
    Upload();
    GeometryBuildTarget target = Target();
    // Upload does not cover volumes. They go into an accel of their own, which is why this test
    // queries volumeAccel instead of calling Trace.
    RebuildVolumes(target, {});
    ASSERT_TRUE(resource.geometry.volumeAccel);

    const Ray ray = compute::make_ray(float3{0.1f, 0.2f, 5.0f}, float3{0, 0, -1});
    // Volume boxes are hit only where a query's callback commits them: here
    // at the entry into the bound's world box.
    const CommittedHit hit = resource.geometry.volumeAccel->query_all(ray)
                                 .on_procedural_candidate([&](compute::ProceduralCandidate &c) {
                                     const compute::AABB box = resource.geometry.volumeBoxes->read(c.hit().prim);
                                     const float3 o = ray_origin(c.ray()), d = ray_direction(c.ray());
                                     // Starting at 0 keeps the part of the box behind the ray
                                     // origin out of the interval.
                                     float enter = 0.0f, leave = 1e30f;
                                     for (int i = 0; i < 3; ++i) {
                                         // The direction is 0 in x and y, so these divisions give
                                         // infinities of opposite sign and leave the interval as
                                         // it was. In z the faces lie at 6 and 4, so the ray
                                         // enters at 4 and leaves at 6.
                                         const float a = (box.packed_min[i] - o[i]) / d[i];
                                         const float b = (box.packed_max[i] - o[i]) / d[i];
                                         enter = std::max(enter, std::min(a, b));
                                         leave = std::min(leave, std::max(a, b));
                                     }
                                     // An empty interval means the ray misses the box, and the
                                     // candidate is then left uncommitted.
                                     if (enter <= leave) c.commit(enter);
                                 })
                                 .trace();
    ASSERT_TRUE(hit.is_procedural());
    EXPECT_NEAR(hit.committed_ray_t, 4.0f, 1e-5f) << "the top face of the [-1, 1] box";
    const ShaderGlobals sg = Fill(ray, hit);
    EXPECT_EQ(material, 0u);
    EXPECT_EQ(sg.objectFlags, 0u);
    ExpectNear3(sg.position, ray_origin(ray) + float3{0, 0, -hit.committed_ray_t}, 1e-6f);
    // The returned record is not needed. Fill resets material to the sentinel first, so the next
    // line shows whether this fill wrote one.
    Fill(ray, hit, 0.5f);
    EXPECT_EQ(material, kSentinel) << "the timed fill gives the bound only the common part";
}

// A straight strand along +x at z = 0 of radius 0.1, hit from z = -10.
TEST_F(ShadingRecordTest, CurveHitsGiveTheFibreCoordinates) {
    for (const bool linear : {true, false}) {
        SCOPED_TRACE(linear ? "linear" : "cubic");
        // Both passes use the id \"s\", so the linear strand has to be removed before the cubic
        // one is added.
        scene.RemoveCurve("s");
        auto curve = std::make_shared<Curve>("s");
        curve->controlPoints = {{-1, 0, 0, 0.1f}, {0, 0, 0, 0.1f}, {1, 0, 0, 0.1f}};
        curve->strandSizes = {3};
        curve->materialId = "hair";
        curve->auxiliaryName = "rim";
        resource.shading.materialIndices = {{"default", 0u}, {"hair", 2u}};
        scene.AddCurve(curve);
        Upload(false, linear);

        struct Case {
            float y;     // offset of the ray across the fibre
            // For this view the value is (1 - y / r) / 2 with r = 0.1: an offset of 0.05 gives
            // 0.25, -0.05 gives 0.75 and 0.08 gives 0.1. The sign of the offset therefore matters,
            // not just its size.
            float cross; // expected barycentrics.x
        };
        // Seen along +z the fibre's outgoing direction is -z; at an offset y
        // the normal is (0, y/r, -sqrt(1 - (y/r)^2)), so |h| = |y| / r.
        const Case cases[] = {{0.0f, 0.5f}, {0.05f, 0.25f}, {-0.05f, 0.75f}, {0.08f, 0.1f}};
        for (const Case &c : cases) {
            // x = 0.5 lies between the second and third control points, hence on segment 1.
            const Ray ray = compute::make_ray(float3{0.5f, c.y, -10.0f}, float3{0, 0, 1});
            const CommittedHit hit = Trace(ray);
            ASSERT_TRUE(hit.is_curve()) << c.y;
            const ShaderGlobals sg = Fill(ray, hit);
            EXPECT_NEAR(sg.barycentrics.x, c.cross, 0.01f) << c.y;
            // Segment 1 of the strand; its record spans (0, 0.5) linear, (0, 1) cubic.
            EXPECT_EQ(hit.prim, 1u);
            // The linear strand's two segments share the range 0 to 1, so the middle of segment 1
            // is recorded as 0.25 here.
            EXPECT_NEAR(sg.barycentrics.y, (linear ? 0.5f : 1.0f) * hit.bary.x, 1e-3f) << c.y;
            // The absolute value leaves open which way along the strand the tangent points.
            ExpectNear3(compute::abs(sg.tangent), float3{1, 0, 0}, 1e-4f, "tangent");
            // Subtracting the axis point with the same x leaves the radial offset, whose length
            // must be the tube radius.
            EXPECT_NEAR(compute::length(sg.position - float3{sg.position.x, 0, 0}), 0.1f, 1e-4f) << "on the tube";
            ExpectNear3(sg.normal, (sg.position - float3{sg.position.x, 0, 0}) / 0.1f, 1e-3f, "normal");
            ExpectNear3(sg.geometricNormal, sg.normal, 0.0f);
            EXPECT_FALSE(sg.backFacing);
            EXPECT_EQ(material, 2u);
            // The record holds the strand and not the segment: hit.prim is 1 while the only strand
            // has index 0.
            EXPECT_EQ(sg.primitiveIndex, 0u) << "the strand index";
            EXPECT_EQ(sg.idHash, hash_instance_id(Hash("s"), 0u));
            EXPECT_EQ(sg.instanceIndex, hit.inst);
            EXPECT_EQ(sg.uv.x, 0.5f);
            EXPECT_EQ(sg.lightingSet, resource.geometry.lightLinkSets.at("rim"));
            EXPECT_EQ(sg.objectFlags, 0u) << "the light-link set stays out of the flag bits";
        }
    }
}

// With motion blur the strand moves from z = 0 to z = 2 over the shutter:
// the timed fill evaluates the tube between the two key frames.
TEST_F(ShadingRecordTest, CurveKeyFramesAreBlendedAtTheRayTime) {
    auto curve = std::make_shared<Curve>("s");
    curve->controlPoints = {{-1, 0, 0, 0.1f}, {0, 0, 0, 0.1f}, {1, 0, 0, 0.1f}};
    // The end positions carry no radius, and the checks expect 0.1 at all three times.
    curve->endPositions = {{-1, 0, 2}, {0, 0, 2}, {1, 0, 2}};
    curve->strandSizes = {3};
    scene.AddCurve(curve);
    Upload(true);
    for (const float t : {0.0f, 0.5f, 1.0f}) {
        // The strand moves along the ray's own direction, so one and the same ray meets it at
        // every time.
        const Ray ray = compute::make_ray(float3{0.3f, 0.05f, -10.0f}, float3{0, 0, 1});
        const CommittedHit hit = Trace(ray, t);
        ASSERT_TRUE(hit.is_curve()) << t;
        const ShaderGlobals sg = Fill(ray, hit, t);
        // The axis lies at z = 2t, so at 0.5 it is at z = 1. A fill that used only one key frame
        // would be off by a whole unit there.
        const float3 centre{sg.position.x, 0.0f, 2.0f * t};
        EXPECT_NEAR(compute::length(sg.position - centre), 0.1f, 1e-3f) << t;
        // The offset across the fibre stays 0.05 at radius 0.1, so the value is 0.25 whatever the
        // time.
        EXPECT_NEAR(sg.barycentrics.x, 0.25f, 0.01f) << t;
    }
}

} // namespace
} // namespace orvane::test
