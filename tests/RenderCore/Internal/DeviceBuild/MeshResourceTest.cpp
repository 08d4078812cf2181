/*
 * Checks the step that turns one polygon mesh into device buffers, first through its CPU helpers
 * and then through complete builds on the CPU device. The helper tests cover face ranges,
 * synthesised ptex primvars and topology errors. The build tests share a fixture whose set-up
 * clears the mesh tables and makes a fresh three-face mesh; a test then adds primvars or
 * materials, builds, and reads back the entity's flags, the tables keyed by mesh id and the
 * bindless slots. A test that builds more than once must repeat the set-up and reset the entity
 * between builds.
 */
#include "RenderCore/Internal/DeviceBuild/MeshResource.h"

#include "Internal/Support/LogCapture.h"
#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"
#include "RenderCore/Internal/DeviceBuild/MeshBuildContext.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/PrimvarAccessNode.h"

#include <orvane/compute/BindlessArray.h>

#include "RenderCore/Support/PrimvarReadingMaterial.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace orvane::test {
namespace {

// A range holds the face's first triangle in x and its first corner in y. A face of n corners
// yields n - 2 triangles, so sizes 4, 5, 4, 3 give 2, 3, 2, 1 triangles, and the third face starts
// at triangle 2 + 3 = 5 and corner 4 + 5 = 9.
TEST(FaceTableTest, RangesTrianglesAndPtexIds) {
    const FaceTable table = BuildFaceTable({4, 5, 4, 3});
    ASSERT_EQ(table.ranges.size(), 4u);
    const uint2 expected[] = {{0, 0}, {2, 4}, {5, 9}, {7, 13}};
    for (size_t f = 0; f < 4; ++f) {
        EXPECT_EQ(table.ranges[f].x, expected[f].x) << f;
        EXPECT_EQ(table.ranges[f].y, expected[f].y) << f;
    }
    EXPECT_EQ(table.triangleCount, 8u);
    EXPECT_EQ(table.cornerCount, 16u);
    EXPECT_FALSE(table.allTriangles);
    EXPECT_FALSE(table.anyBeyondEarClipping);
    EXPECT_TRUE(BuildFaceTable({3, 3}).allTriangles);
    // The limit is inclusive: a face of 16 corners still counts as within ear clipping, one of 17
    // does not, and a single such face sets the flag for the whole mesh.
    EXPECT_TRUE(BuildFaceTable({4, 17}).anyBeyondEarClipping);
    EXPECT_FALSE(BuildFaceTable({16}).anyBeyondEarClipping);
    // Faces of one and zero corners add no triangles and are counted apart, but their corners
    // still advance the running offset. The triangle after them therefore starts at corner 1 + 0 =
    // 1; dropping that corner would shift every later lookup into the index list.
    const FaceTable degenerate = BuildFaceTable({1, 0, 3});
    EXPECT_EQ(degenerate.triangleCount, 1u);
    EXPECT_EQ(degenerate.facesWithoutTriangles, 2u);
    EXPECT_EQ(degenerate.ranges[2].y, 1u);

    // The face sizes alone are enough here: the mesh has no vertices or indices, and the results
    // go into a separate map.
    Mesh mesh{"m"};
    mesh.faceVertexCounts = {4, 5, 4, 3};
    std::map<std::string, Primvar> ptex;
    SynthesizePtexPrimvars(mesh, ptex);
    const Primvar &ids = ptex.at("ptexFaceId");
    EXPECT_EQ(ids.varyingType, PrimvarVaryingType::Uniform);
    EXPECT_EQ(ids.dataType, PrimvarDataType::UInt);
    const std::vector<uint32_t> idValues(ids.Elements<uint32_t>(), ids.Elements<uint32_t>() + 4);
    // A quad takes one ptex id while a face of another size takes one per corner. The pentagon
    // starts at 1 and uses five ids, so the next quad gets 6 and the triangle 7.
    EXPECT_EQ(idValues, (std::vector<uint32_t>{0, 1, 6, 7}));
    const Primvar &uv = ptex.at("ptexUV");
    ASSERT_EQ(uv.numElements, 16u);
    // The uvs are stored per face corner, so entries 0 to 3 belong to the first quad and 4 to 8 to
    // the pentagon. The quad's corners run round the unit square, while the pentagon's stay at
    // zero.
    const float2 *c = uv.Elements<float2>();
    const float2 quad[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(c[k].x == quad[k].x && c[k].y == quad[k].y) << k;
    for (int k = 4; k < 9; ++k) EXPECT_TRUE(c[k].x == 0.0f && c[k].y == 0.0f) << "pentagon corner " << k;
}

TEST(MeshTopologyTest, BrokenMeshesAreNamed) {
    auto good = MakeMesh("m", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {3}, {0, 1, 2});
    EXPECT_EQ(MeshTopologyProblem(*good), "");
    // Each mesh below breaks one thing: no vertices, no faces, six corners asked of three indices,
    // index 3 with only three vertices, and a single two-corner face that leaves nothing to trace.
    // A mesh without problems gives an empty string, so any text counts as a refusal.
    auto noVertices = MakeMesh("m", {}, {3}, {0, 1, 2});
    auto noFaces = MakeMesh("m", {{0, 0, 0}}, {}, {});
    auto shortList = MakeMesh("m", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {3, 3}, {0, 1, 2});
    auto pastEnd = MakeMesh("m", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {3}, {0, 1, 3});
    auto onlyEdges = MakeMesh("m", {{0, 0, 0}, {1, 0, 0}}, {2}, {0, 1});
    for (const auto *mesh : {noVertices.get(), noFaces.get(), shortList.get(), pastEnd.get(), onlyEdges.get()})
        EXPECT_NE(MeshTopologyProblem(*mesh), "");
}

// A flat quad, a triangle and a pentagon in z = 0 (counter-clockwise seen
// from +z), built into data index 2.
class MeshResourceTest : public ::testing::Test, public GeometryFixture {
protected:
    // Also called by hand between builds in one test. It replaces the mesh, and with it all
    // primvars and transforms, but of the entity it sets only the data index, so flags written by
    // an earlier build stay until the caller resets the entity.
    void SetUp() override {
        target.emplace(Target());
        ResetMeshTables(*target);
        mesh = MakeMesh("m",
                        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {4, 1, 0}, {3, 2, 0},
                         {2, 1, 0}},
                        {4, 3, 5}, {0, 1, 2, 3, 1, 4, 8, 4, 5, 6, 7, 8});
        entity.dataIdx = 2;
    }

    // Results land in the entity's flags and in the resource tables under the mesh id. The tests
    // read the buffers as soon as this returns, without synchronizing the stream themselves, so
    // they rely on the device work being finished by then.
    bool Build(bool motionBlur = false, std::vector<const Material *> materials = {}) {
        return BuildMeshResource(stream, resource, meshData, entity, *mesh, materials, context, motionBlur, true);
    }
    // Attributes are stored per triangle corner, not per vertex: corner k of triangle t is record
    // 3 * t + k, so the six triangles give 18 records.
    VertexAttribute Attribute(size_t corner) const {
        return resource.geometry.meshVertexAttributes.at("m")->read(corner);
    }
    compute::ByteBufferView Slot(MESH_SLOT k) const {
        return resource.geometry.geometryBindless->byte_buffer(MeshSlot(2u, k));
    }
    std::vector<Triangle> Triangles() const { return Download(resource.geometry.meshTriangles.at("m")->view()); }
    // Every triangle's frames in their slot are the accessor's decodes of its
    // three records, bit for bit.
    void ExpectFramesDecodeTheAttributes() const {
        // The slot is checked by size and the contents through the typed buffer. The size must
        // match first, as the loop takes one frame record per triangle for granted.
        const compute::ByteBufferView slot = Slot(MESH_SLOT_SHADING_FRAMES);
        const size_t triangles = resource.geometry.meshTriangles.at("m")->size();
        ASSERT_EQ(slot.size(), triangles * sizeof(TriangleFrames));
        const std::vector<TriangleFrames> frames = Download(resource.geometry.meshTriangleFrames.at("m")->view());
        for (size_t t = 0; t < triangles; ++t) {
            const VertexAttribute corners[3] = {Attribute(3 * t), Attribute(3 * t + 1), Attribute(3 * t + 2)};
            const TriangleFrames expected = TriangleFrames::Decode(corners);
            EXPECT_EQ(std::memcmp(&frames[t], &expected, sizeof(TriangleFrames)), 0) << "triangle " << t;
        }
    }

    // Empty until SetUp fills it. The fixture base is constructed before this member and destroyed
    // after it, so the scene, stream and tables it is made from outlive it.
    std::optional<GeometryBuildTarget> target;
    // SetUp does not touch this, so all builds within one test share the same context.
    MeshBuildContext context{TestDevice()};
    std::shared_ptr<Mesh> mesh;
    MeshEntity entity;
};

TEST_F(MeshResourceTest, MeshWithoutAttributesGetsComputedNormalsAndTangents) {
    ASSERT_TRUE(Build());
    // Computed normals and tangents set the same flag bits as loaded ones. The uv bit stays clear
    // because nothing stands in for missing uvs.
    EXPECT_EQ(entity.meshFlags, MESH_ATTRIBUTE_NORMAL | MESH_ATTRIBUTE_TANGENT);
    ASSERT_EQ(resource.geometry.meshVertexAttributes.at("m")->size(), 3u * 6u);
    for (size_t corner = 0; corner < 18; ++corner) {
        VertexAttribute a = Attribute(corner);
        VertexAttributeAccessor accessor{a};
        ExpectNear3(accessor.decode_normal(), float3{0, 0, 1}, 1e-3f, "normal");
        ExpectNear3(accessor.decode_tangent(), float3{-1, 0, 0}, 1e-3f, "fallback tangent of +z");
    }
    // The slots hold triangles, positions, attributes and the attributes'
    // decoded frames; the bottom level traces the quad's first triangle.
    EXPECT_EQ(Slot(MESH_SLOT_TRIANGLES).size(), 6u * sizeof(Triangle));
    EXPECT_EQ(Slot(MESH_SLOT_POSITIONS).size(), 9u * sizeof(float3));
    EXPECT_EQ(Slot(MESH_SLOT_VERTEX_ATTRIBUTES).size(), 18u * sizeof(VertexAttribute));
    ExpectFramesDecodeTheAttributes();
    // Without velocities or instance transforms nothing is bound to the motion slot, and the mesh
    // is built with no motion key frames.
    EXPECT_FALSE(resource.geometry.geometryBindless->view().has_buffer(MeshSlot(2u, MESH_SLOT_MOTION)));
    EXPECT_EQ(resource.geometry.meshes.at("m")->triangle_count(), 6u);
    EXPECT_EQ(resource.geometry.meshes.at("m")->motion_keyframe_count(), 0u);
}

TEST_F(MeshResourceTest, BuiltInPrimvarsAreLoadedOrRefused) {
    struct Case {
        const char *name;
        Primvar primvar;
        uint32_t bits;
        const char *warning;
    };
    // One value for each of the three faces, which makes the varying uniform; normals given this
    // way are refused.
    const std::vector<float3> faceNormals(3, float3{0, 0, 1});
    std::vector<float2> vertexUvs;
    // The uvs differ from vertex to vertex, so a corner that fetched the wrong vertex's value
    // shows up in the comparison further down.
    for (int v = 0; v < 9; ++v) vertexUvs.push_back(float2{0.1f * v, 1.0f - 0.1f * v});
    // A refused primvar does not always cost the same. A refused normal leaves neither normals nor
    // tangents, since nothing is computed in its place. A refused uv loses only its own bit, and
    // both computed attributes remain. A tangent with 4 values for 9 vertices drops the tangents
    // but keeps the computed normals.
    const Case cases[] = {
        {"normal", MakePrimvar(PrimvarVaryingType::Uniform, PrimvarDataType::Float3, faceNormals), 0u,
         "normal primvar is not varying"},
        {"uv", MakePrimvar(PrimvarVaryingType::PerVertex, PrimvarDataType::Float2, vertexUvs),
         MESH_ATTRIBUTE_UV | MESH_ATTRIBUTE_NORMAL | MESH_ATTRIBUTE_TANGENT, nullptr},
        {"uv", MakePrimvar(PrimvarVaryingType::Constant, PrimvarDataType::Float2, std::vector<float2>(1)),
         MESH_ATTRIBUTE_NORMAL | MESH_ATTRIBUTE_TANGENT, "UV primvar is not varying"},
        {"tangent", MakePrimvar(PrimvarVaryingType::PerVertex, PrimvarDataType::Float3, std::vector<float3>(4)),
         MESH_ATTRIBUTE_NORMAL, "too few values"},
    };
    for (const Case &c : cases) {
        SetUp();
        // Clears the flags left by the previous case; the data index must remain 2, because the
        // slot lookups use that number.
        entity = MeshEntity{2, 0, 0, 0};
        mesh->primvars[c.name] = c.primvar;
        LogCapture log;
        ASSERT_TRUE(Build()) << c.name;
        EXPECT_EQ(entity.meshFlags, c.bits) << c.name;
        const std::string text = log.Text();
        if (c.warning) {
            EXPECT_NE(text.find(c.warning), std::string::npos) << text;
            EXPECT_EQ(text.find(c.warning), text.rfind(c.warning)) << "logged once: " << text;
        } else {
            // An accepted primvar must build without logging anything.
            EXPECT_EQ(text, "");
        }
    }
    // The last uv case left per-vertex uvs out; build them once more and check
    // that corner k of triangle t carries the uv of the vertex it names.
    SetUp();
    entity = MeshEntity{2, 0, 0, 0};
    mesh->primvars["uv"] = cases[1].primvar;
    ASSERT_TRUE(Build());
    const std::vector<Triangle> t = Triangles();
    for (size_t i = 0; i < t.size(); ++i) {
        const uint32_t v[3] = {t[i].i0, t[i].i1, t[i].i2};
        for (int k = 0; k < 3; ++k) {
            VertexAttribute a = Attribute(3 * i + k);
            EXPECT_EQ(VertexAttributeAccessor{a}.decode_uv().x, vertexUvs[v[k]].x);
            EXPECT_EQ(VertexAttributeAccessor{a}.decode_uv().y, vertexUvs[v[k]].y);
        }
    }
    // Tangents from the uvs differ from corner to corner.
    ExpectFramesDecodeTheAttributes();
}

TEST_F(MeshResourceTest, PerFaceMaterialsMapThroughTheMaterialNames) {
    // The index for "default" is 9 rather than 0 so that the two fallbacks can be told apart: an
    // unknown name ends at 9, a value outside the name list at 0.
    resource.shading.materialIndices = {{"a", 3u}, {"default", 9u}};
    mesh->materialIds = {"a", "b"}; // "b" is no known material
    mesh->primvars["material_id"] =
        MakePrimvar(PrimvarVaryingType::Uniform, PrimvarDataType::UInt, std::vector<uint32_t>{1, 0, 5});
    ASSERT_TRUE(Build());
    EXPECT_TRUE(entity.meshFlags & MESH_ATTRIBUTE_FACE_MATERIALS);
    // The face values are spread over the triangles, two for the quad, one for the triangle and
    // three for the pentagon.
    const std::vector<uint32_t> perTriangle = Download(resource.geometry.meshFaceMaterials.at("m")->view());
    // quad: "b" -> "default"; triangle: "a"; pentagon: value 5 is no list position -> 0.
    EXPECT_EQ(perTriangle, (std::vector<uint32_t>{9, 9, 3, 0, 0, 0}));
    EXPECT_EQ(Slot(MESH_SLOT_FACE_MATERIALS).size(), 6u * sizeof(uint32_t));

    // With a single material name the mesh's own material index applies.
    SetUp();
    entity = MeshEntity{2, 0, 0, 0};
    mesh->materialIds = {"a"};
    mesh->primvars["material_id"] =
        MakePrimvar(PrimvarVaryingType::Uniform, PrimvarDataType::UInt, std::vector<uint32_t>{0, 0, 0});
    ASSERT_TRUE(Build());
    EXPECT_FALSE(entity.meshFlags & MESH_ATTRIBUTE_FACE_MATERIALS);
    // The first build stored an entry under this id, so a count of zero also shows that no stale
    // buffer survives the reset and rebuild.
    EXPECT_EQ(resource.geometry.meshFaceMaterials.count("m"), 0u);
}

TEST_F(MeshResourceTest, VelocityBecomesAKeyFrameOrAnAttribute) {
    // The z component equals the vertex number, so a velocity taken from the wrong vertex cannot
    // pass.
    std::vector<float3> velocity;
    for (int v = 0; v < 9; ++v) velocity.push_back(float3{0.5f, 0.0f, static_cast<float>(v)});
    const Primvar velocityPrimvar = MakePrimvar(PrimvarVaryingType::PerVertex, PrimvarDataType::Float3, velocity);
    // The transforms are present together with the velocity on purpose: velocity wins, and the
    // instance matrices are left out in both the blurred and the unblurred build.
    for (int i = 0; i < 3; ++i) {
        TransformMatrix m;
        m.matrix = compute::translation(float3{static_cast<float>(i), 0, 0});
        mesh->instanceMotionTransforms.push_back(m);
    }

    // Motion blur on: two key frames back to back, the second moved by the velocity.
    mesh->primvars["velocity"] = velocityPrimvar;
    ASSERT_TRUE(Build(true));
    // With blur on, the motion is in the second set of positions, so neither flag is set even
    // though the motion slot is filled.
    EXPECT_EQ(entity.meshFlags & (MESH_ATTRIBUTE_VELOCITY | MESH_ATTRIBUTE_INSTANCE_MATRICES), 0u);
    const std::vector<float3> keys = Download(resource.geometry.meshPositions.at("m")->view());
    ASSERT_EQ(keys.size(), 18u);
    for (int v = 0; v < 9; ++v) {
        ExpectNear3(keys[v], mesh->vertices[v], 0.0f);
        ExpectNear3(keys[9 + v], mesh->vertices[v] + velocity[v], 0.0f);
    }
    EXPECT_EQ(resource.geometry.meshes.at("m")->motion_keyframe_count(), 2u);
    EXPECT_EQ(Slot(MESH_SLOT_POSITIONS).size(), 18u * sizeof(float3));
    // One value per vertex here, nine in all, whereas the build without blur stores one per
    // triangle corner, 18 in all.
    EXPECT_EQ(Slot(MESH_SLOT_MOTION).size(), 9u * sizeof(float3));

    // Motion blur off: per-corner velocities in slot 5d + 3, one key frame.
    SetUp();
    entity = MeshEntity{2, 0, 0, 0};
    for (int i = 0; i < 3; ++i) mesh->instanceMotionTransforms.push_back(TransformMatrix{});
    mesh->primvars["velocity"] = velocityPrimvar;
    ASSERT_TRUE(Build(false));
    EXPECT_TRUE(entity.meshFlags & MESH_ATTRIBUTE_VELOCITY);
    EXPECT_FALSE(entity.meshFlags & MESH_ATTRIBUTE_INSTANCE_MATRICES);
    EXPECT_EQ(resource.geometry.meshes.at("m")->motion_keyframe_count(), 0u);
    const std::vector<Triangle> t = Triangles();
    const compute::ByteBufferView perCorner = Slot(MESH_SLOT_MOTION);
    ASSERT_EQ(perCorner.size(), 18u * sizeof(float3));
    // Checks the middle corner of each triangle, at element 3 * i + 1; for the last triangle that
    // is element 16 of 18.
    for (size_t i = 0; i < t.size(); ++i)
        ExpectNear3(perCorner.read<float3>((3 * i + 1) * sizeof(float3)), velocity[t[i].i1], 0.0f);

    // No velocity: the second transform list becomes the instance-matrix buffer.
    SetUp();
    entity = MeshEntity{2, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        TransformMatrix m;
        m.matrix = compute::translation(float3{static_cast<float>(i), 0, 0});
        mesh->instanceMotionTransforms.push_back(m);
    }
    ASSERT_TRUE(Build(true));
    EXPECT_TRUE(entity.meshFlags & MESH_ATTRIBUTE_INSTANCE_MATRICES);
    const std::vector<compute::float4x4> matrices = Download(resource.geometry.meshTransforms.at("m")->view());
    ASSERT_EQ(matrices.size(), 3u);
    // Third matrix, translation column: the transform made with i = 2 moved by 2 in x, so the
    // list's order is kept.
    EXPECT_EQ(matrices[2][3].x, 2.0f);
    EXPECT_EQ(Slot(MESH_SLOT_MOTION).size(), 3u * sizeof(compute::float4x4));
}

TEST_F(MeshResourceTest, MaterialPrimvarsAreBoundForTheMeshsInstances) {
    const ReadingMaterial material{"reader_material",
                                   {"bad_varying", "c_const", "c_uniform", "missing", "ptexFaceId", "uv"}};
    Primvar bad = MakePrimvar(PrimvarVaryingType::Uniform, PrimvarDataType::Float, std::vector<float>{1, 2, 3});
    // Replaces the varying with a value the builder does not support. The build must warn, skip
    // this primvar and still succeed.
    bad.varyingType = static_cast<PrimvarVaryingType>(9);
    mesh->primvars["bad_varying"] = bad;
    mesh->primvars["c_const"] =
        MakePrimvar(PrimvarVaryingType::Constant, PrimvarDataType::Float4, std::vector<float4>{{1, 2, 3, 4}});
    mesh->primvars["c_uniform"] =
        MakePrimvar(PrimvarVaryingType::Uniform, PrimvarDataType::Float, std::vector<float>{10, 20, 30});
    mesh->primvars["uv"] = MakePrimvar(PrimvarVaryingType::PerVertex, PrimvarDataType::Float2, std::vector<float2>(9));
    mesh->primvars["unread"] = mesh->primvars["c_uniform"];
    // First instance and count. The binding stores a half-open range instead, so 10 and 4 become
    // 10 up to but not including 14.
    resource.geometry.meshInstanceIds["m"] = uint2{10u, 4u};

    LogCapture log;
    ASSERT_TRUE(Build(false, {&material}));
    EXPECT_NE(log.Text().find("unsupported primvar varying: bad_varying"), std::string::npos) << log.Text();

    const auto &bindings = meshData.primvarBindings.at("reader_material");
    EXPECT_EQ(bindings.size(), 3u) << "c_const, c_uniform and the synthesised ptexFaceId";
    // Three different reasons for having no binding: uv is a built-in carried by the vertex
    // attributes, the mesh has no primvar called "missing", and the material does not read
    // "unread".
    EXPECT_EQ(bindings.count("uv") + bindings.count("missing") + bindings.count("unread"), 0u);
    const PrimvarBinding c = bindings.at("c_const").at(0);
    EXPECT_EQ(c.varying, 0);
    EXPECT_EQ(c.dataType, 3);
    EXPECT_EQ(c.firstInstance, 10u);
    EXPECT_EQ(c.endInstance, 14u);
    // Buffer indices are handed out only to primvars that are really bound. The refused
    // "bad_varying" comes first in the material's list and yet c_const gets index 0.
    EXPECT_EQ(c.bufferIndex, 0u);
    EXPECT_EQ(bindings.at("c_uniform").at(0).bufferIndex, 1u);
    EXPECT_EQ(bindings.at("ptexFaceId").at(0).bufferIndex, 2u);
    ASSERT_EQ(resource.geometry.primvarBuffers.size(), 3u);

    // Primvar buffers grow downwards from the top of the bindless array: buffer index b sits at
    // top - 6 - b. With 4096 slots the three are at 4090, 4089 and 4088.
    const size_t top = resource.geometry.geometryBindless->size();
    const compute::ByteBufferView constant = resource.geometry.geometryBindless->byte_buffer(top - 6u);
    EXPECT_EQ(constant.read<float4>(0).w, 4.0f);
    const compute::ByteBufferView uniform = resource.geometry.geometryBindless->byte_buffer(top - 7u);
    // Uniform values are expanded to one per triangle, so a lookup needs only the triangle's
    // number and not its face.
    const float perTriangle[] = {10, 10, 20, 30, 30, 30};
    for (int t = 0; t < 6; ++t) EXPECT_EQ(uniform.read<float>(4u * t), perTriangle[t]) << t;
    const compute::ByteBufferView ptex = resource.geometry.geometryBindless->byte_buffer(top - 8u);
    // The quad takes id 0, the triangle ids 1 to 3, and the pentagon therefore starts at 4; each
    // triangle carries the first id of its face.
    const uint32_t ptexPerTriangle[] = {0, 0, 1, 4, 4, 4};
    for (int t = 0; t < 6; ++t) EXPECT_EQ(ptex.read<uint32_t>(4u * t), ptexPerTriangle[t]) << t;
    EXPECT_EQ(mesh->primvars.count("ptexFaceId"), 0u) << "the scene's mesh is left as it was";
}

} // namespace
} // namespace orvane::test
