// The mesh pass on scenes of the fake Maya: what one core mesh per shape
// holds (topology, normals, uvs, per-face materials, subdivision), how
// instancing, hidden shapes, sets and the camera-centred origin shape it.

#include "Support/MayaMeshes.h"
#include "Support/MayaPluginFixture.h"

#include "translator/SceneDelegate.h"

#include "Scene/Mesh.h"

namespace orvane::test {
namespace {

using orvane_maya::SceneDelegate;

// Each test builds its Maya nodes, calls Translate and looks the core meshes up by path. The
// delegate holds the address of the scene, so the scene is declared first and destroyed last. A
// test that needs an origin offset sets it before Translate, since the passes read it while they
// build the meshes.
class MeshTranslation : public MayaPluginTest {
protected:
    Scene scene{"target", true};
    SceneDelegate delegate{&scene, false};

    void Translate() {
        // Sets come first so that the mesh pass can find the set that holds a mesh and take its
        // custom attributes.
        delegate.ParseSets();
        delegate.ParseMeshes();
    }
    template <typename T>
    static std::vector<T> Elements(const Primvar &p) {
        // The length comes from the stored bytes and not from numElements, so a wrong amount of
        // data shows up: six uint32_t ids are 24 bytes, hence 6 elements. T has to be the stored
        // type.
        return std::vector<T>(p.Elements<T>(), p.Elements<T>() + p.data.size() / sizeof(T));
    }
};

TEST_F(MeshTranslation, CubeWithTwoShadingGroupsKeepsItsQuadsAndPerFaceMaterials) {
    MObject cube = AddMesh("pCube1", CubeData(), Translation(1, 2, 3));
    MObject red = AddShadingEngine("redSG", "red");
    MObject blue = AddShadingEngine("blueSG", "blue", "surfaceShader");
    // The Arnold slot wins over Maya's own.
    MObject arnold = fakemaya::CreateNode("aiStandardSurface", "blueArnold");
    fakemaya::Connect(arnold, "outColor", blue, "aiSurfaceShader");
    // The two face lists cover the cube without overlap, and their order of assignment decides the
    // numbering: red becomes 0 and blue 1.
    fakemaya::AssignShadingGroup(cube, red, {0, 1, 2, 3});
    fakemaya::AssignShadingGroup(cube, blue, {4, 5});
    Translate();

    auto mesh = scene.GetMesh("/pCube1/pCube1Shape");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->vertices.size(), 8u);
    // The quads are kept and not split into triangles: 6 faces of 4 corners give the 24 indices
    // checked next, over 8 shared points.
    EXPECT_EQ(mesh->faceVertexCounts, std::vector<uint32_t>(6, 4u));
    EXPECT_EQ(mesh->faceVertexIndices.size(), 24u);
    EXPECT_FALSE(mesh->leftHanded);
    ASSERT_TRUE(mesh->primvars.count("normal"));
    const Primvar &normal = mesh->primvars.at("normal");
    // Each cube point is shared by faces that point different ways, so a normal belongs to a face
    // corner: 24 normals for 8 points.
    EXPECT_EQ(normal.varyingType, PrimvarVaryingType::FaceVarying);
    EXPECT_EQ(normal.dataType, PrimvarDataType::Float3);
    ASSERT_EQ(normal.numElements, 24u);
    // Face 0 is the +z side.
    const auto normals = Elements<compute::float3>(normal);
    EXPECT_FLOAT_EQ(normals[0].z, 1.0f);
    ASSERT_TRUE(mesh->primvars.count("uv"));
    // Unlike the normals, the uvs keep their index list: 24 corners refer to only 4 stored pairs.
    EXPECT_EQ(mesh->primvars.at("uv").indices.size(), 24u);
    EXPECT_EQ(mesh->primvars.at("uv").numElements, 4u);

    ASSERT_TRUE(mesh->primvars.count("material_id"));
    const Primvar &ids = mesh->primvars.at("material_id");
    EXPECT_EQ(ids.varyingType, PrimvarVaryingType::Uniform);
    EXPECT_EQ(ids.numElements, 6u);
    // The ids index materialIds, so faces 4 and 5 with id 1 are shaded by "blueArnold".
    EXPECT_EQ(Elements<uint32_t>(ids), (std::vector<uint32_t>{0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(mesh->materialIds, (std::vector<std::string>{"red", "blueArnold"}));
    EXPECT_EQ(mesh->materialId, "red") << "the shader of the first set, not the engine";

    // One path: the world placement at shutter open, and a motion record.
    ASSERT_EQ(mesh->motionTransforms.count(0.0f), 1u);
    // The placement (1, 2, 3) must appear both in the last matrix row and in the decomposed
    // translation.
    EXPECT_FLOAT_EQ(mesh->motionTransforms[0.0f].matrix[3].y, 2.0f);
    EXPECT_FLOAT_EQ(mesh->motionTransforms[0.0f].translation.z, 3.0f);
    EXPECT_TRUE(mesh->instanceTransforms.empty());
    ASSERT_EQ(delegate.meshMotionRecords.size(), 1u);
    // The record holds a plain pointer to the scene's mesh and does not keep it alive, so it must
    // not be used once the scene has dropped the mesh.
    EXPECT_EQ(delegate.meshMotionRecords[0].mesh, mesh.get());
    EXPECT_EQ(delegate.geometryPaths.size(), 1u);
}

TEST_F(MeshTranslation, ShadingOfTheWholeObjectOrOfOneEngineGivesNoMaterialIds) {
    struct Case {
        const char *name;
        bool perFace;
    };
    // Both cases go into the same scene, so the second Translate meets the first cube again. The
    // names differ per case to keep the lookups apart.
    for (const Case c : {Case{"whole", false}, Case{"faces", true}}) {
        SCOPED_TRACE(c.name);
        MObject cube = AddMesh(c.name, CubeData());
        MObject engine = AddShadingEngine(std::string(c.name) + "SG", std::string(c.name) + "Shader");
        // An empty face list assigns the whole object, while the other case names all six faces
        // one by one.
        fakemaya::AssignShadingGroup(cube, engine, c.perFace ? std::vector<int>{0, 1, 2, 3, 4, 5} : std::vector<int>{});
        Translate();
        auto mesh = scene.GetMesh(std::string("/") + c.name + "/" + c.name + "Shape");
        ASSERT_TRUE(mesh);
        // One engine on every face says no more than materialId does, so the per-face list is left
        // out in both cases.
        EXPECT_FALSE(mesh->primvars.count("material_id"));
        EXPECT_TRUE(mesh->materialIds.empty());
        EXPECT_EQ(mesh->materialId, std::string(c.name) + "Shader");
    }
}

TEST_F(MeshTranslation, InstancedShapeIsOneMeshWithOneTransformPerPath) {
    MObject shape = AddMesh("left", CubeData(), Translation(-2, 0, 0));
    MObject right = fakemaya::CreateNode("transform", "right");
    fakemaya::SetMatrix(right, Translation(2, 0, 0));
    // The shape now hangs below "left" and "right" and has a path through each.
    fakemaya::AddParent(shape, right);
    Translate();

    EXPECT_TRUE(scene.GetMesh("/left/leftShape"));
    EXPECT_FALSE(scene.GetMesh("/right/leftShape")) << "an instanced shape takes its first path's id";
    auto mesh = scene.GetMesh("/left/leftShape");
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->instanceTransforms.size(), 2u);
    // The transforms follow the order of the paths: the first parent at -2, then the added one at
    // 2.
    EXPECT_FLOAT_EQ(mesh->instanceTransforms[0].matrix[3].x, -2.0f);
    EXPECT_FLOAT_EQ(mesh->instanceTransforms[1].matrix[3].x, 2.0f);
    // With several paths there is no single placement to sample for motion, so neither a transform
    // nor a record is made.
    EXPECT_TRUE(mesh->motionTransforms.empty());
    EXPECT_TRUE(delegate.meshMotionRecords.empty());
}

TEST_F(MeshTranslation, InstancerParticlesPlaceTheirInputMeshBesideItsOwnPlacement) {
    MObject shape = AddMesh("input1", CubeData(), Translation(0, 0, -5));
    MObject instancer = fakemaya::CreateNode("instancer", "instancer1");
    // Element 0 of inh is what an objectIndex of 0 refers to. Index 7 has no such input, so the
    // fourth particle places nothing.
    fakemaya::Connect(fakemaya::PathOf(shape).transform(), "matrix", instancer, "inh[0]");
    fakemaya::InstancerPoints points;
    points.position = {MVector(1, 0, 0), MVector(2, 0, 0), MVector(3, 0, 0), MVector(4, 0, 0)};
    // Shorter than the positions on purpose: particle 2 has neither a rotation nor a scale and
    // must keep an unturned, unscaled matrix.
    points.rotation = {MVector(0, 0, 0), MVector(0, 0, 90)};
    points.scale = {MVector(1, 1, 1), MVector(2, 2, 2)};
    points.objectIndex = {0, 0, 0, 7}; // the last names no input
    fakemaya::SetInstancerPoints(instancer, points);
    fakemaya::SetInt(instancer, "instanceCount", 4);
    delegate.originOffset = {0.0f, 10.0f, 0.0f};
    Translate();

    auto mesh = scene.GetMesh("/input1/input1Shape");
    ASSERT_TRUE(mesh);
    // Particles 0 to 2 give three placements and the mesh's own path gives the fourth, which comes
    // last.
    ASSERT_EQ(mesh->instanceTransforms.size(), 4u) << "three particles, then the input where it is";
    const auto &t = mesh->instanceTransforms;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(t[i].matrix[3].x, float(i + 1)) << "the particle alone, not the input's transform";
        // The particles lie at y = 0, so the 10 is the origin offset, which has to be applied to
        // them as well as to the mesh's own path.
        EXPECT_FLOAT_EQ(t[i].matrix[3].y, 10.0f);
        // For these entries only the matrix is filled in: particle 0 has 1 in the matrix and 0
        // here. Code that reads placements must use the matrix.
        EXPECT_FLOAT_EQ(t[i].translation.x, 0.0f) << "placements carry no decomposition";
    }
    // Particle 1: 90 degrees about z, scale 2, so x goes to 2 y.
    EXPECT_NEAR(t[1].matrix[0].x, 0.0f, 1e-6f);
    // The first row is the image of the x axis: (1, 0, 0) scaled by 2 and turned by 90 degrees is
    // (0, 2, 0). A tolerance is needed because the cosine of 90 degrees does not come out as
    // exactly 0.
    EXPECT_NEAR(t[1].matrix[0].y, 2.0f, 1e-6f);
    EXPECT_FLOAT_EQ(t[2].matrix[0].x, 1.0f) << "past the rotation and scale arrays: none";
    EXPECT_FLOAT_EQ(t[3].matrix[3].z, -5.0f);
    EXPECT_EQ(mesh->motionTransforms.size(), 1u) << "one path: a motion sample as well";
    EXPECT_EQ(delegate.meshMotionRecords.size(), 1u);
}

TEST_F(MeshTranslation, HiddenAndEmptyMeshes) {
    MObject hidden = AddMesh("hidden", CubeData());
    // The transform is hidden and not the shape, so visibility has to be taken from the whole
    // path.
    fakemaya::SetVisible(fakemaya::PathOf(hidden).transform(), false);
    AddMesh("empty", fakemaya::MeshData{});
    Translate();
    EXPECT_FALSE(scene.GetMesh("/hidden/hiddenShape"));
    EXPECT_TRUE(scene.GetMesh("/empty/emptyShape")) << "added, but with no shading to translate";
    // Being in the scene does not imply being in this list: the empty mesh is in the former only.
    EXPECT_TRUE(delegate.geometryPaths.empty());
}

TEST_F(MeshTranslation, CustomAttributesComeFromTheFirstSetHoldingTheMesh) {
    MObject inSet = AddMesh("inSet", CubeData());
    MObject alone = AddMesh("alone", CubeData());
    fakemaya::SetInt(alone, "kestraMatte", 1);
    fakemaya::SetInt(inSet, "kestraMatte", 1); // the set's value replaces it
    MObject set = fakemaya::CreateNode("objectSet", "causticSet");
    fakemaya::SetInt(set, "kestraCaustics", 1);
    // The member is the transform above the shape, so the lookup has to consider the ancestors of
    // a mesh.
    fakemaya::SetMembers(set, {fakemaya::PathOf(inSet).transform()});
    Translate();
    auto a = scene.GetMesh("/inSet/inSetShape"), b = scene.GetMesh("/alone/aloneShape");
    ASSERT_TRUE(a && b);
    // The set's attributes take the place of the mesh's own and are not merged with them. A merge
    // with the flags its matte attribute gives, as on "alone", would make 0x200 | 0x180 = 0x380.
    EXPECT_EQ(a->GetFlags(), 0x200u);
    EXPECT_EQ(b->GetFlags(), 0x180u);
}

TEST_F(MeshTranslation, OriginOffsetGoesToTheTransformOfRigidMeshesAndToThePointsOfSkinnedOnes) {
    MObject rigid = AddMesh("rigid", TiltedQuadData(), Translation(1, 0, 0));
    MObject skinned = AddMesh("skinned", TiltedQuadData(), Translation(1, 0, 0));
    fakemaya::Connect(fakemaya::CreateNode("skinCluster", "skin1"), "outputGeometry[0]", skinned, "inMesh");
    delegate.originOffset = {0.0f, 0.0f, -4.0f};
    Translate();
    auto r = scene.GetMesh("/rigid/rigidShape"), s = scene.GetMesh("/skinned/skinnedShape");
    ASSERT_TRUE(r && s);
    // Both meshes must land at the same world z. The rigid one keeps its point at 0.5 and moves by
    // -4 in the transform; the skinned one has 0.5 - 4 = -3.5 in the point and 0 in the transform.
    // Applying the offset in both places would give -7.5.
    EXPECT_FLOAT_EQ(r->vertices[0].z, 0.5f);
    EXPECT_FLOAT_EQ(r->motionTransforms[0.0f].matrix[3].z, -4.0f);
    EXPECT_FLOAT_EQ(r->motionTransforms[0.0f].translation.z, -4.0f);
    EXPECT_FLOAT_EQ(s->vertices[0].z, -3.5f);
    EXPECT_FLOAT_EQ(s->motionTransforms[0.0f].matrix[3].z, 0.0f);
    // Only the offset moves into the points; the skinned mesh's own placement stays in its
    // transform.
    EXPECT_FLOAT_EQ(s->motionTransforms[0.0f].matrix[3].x, 1.0f);
}

TEST_F(MeshTranslation, SubdivisionLevelAndBoundaryFlagsFromTheShapesAttributes) {
    struct Case {
        int displaySmooth, smoothLevel, subdivType, iterations, boundary;
        int32_t level;
        std::array<uint8_t, 3> flags;
    };
    // The first case gives 2 and not 5 because the smooth preview outranks the Arnold iterations.
    // In the third the preview is off, so its level 2 is ignored and Arnold type 0 decides.
    const Case cases[] = {
        {1, 2, 1, 5, 1, 2, {1, 1, 1}}, // the viewport's smooth preview first
        {1, 0, 1, 3, 2, 3, {1, 0, 1}}, // smooth level 0 falls through to the Arnold type
        {0, 2, 0, 3, 3, 0, {0, 0, 1}}, // Arnold type 0: none, whatever the iterations
        {-1, 0, -1, 0, 7, 0, {0, 0, 0}}, // no attributes, unknown boundary
    };
    int i = 0;
    for (const Case &c : cases) {
        // Traced before i is raised on the next line, so the number matches the index in the
        // table. The running number also gives each case its own mesh in the shared scene.
        SCOPED_TRACE(i);
        const std::string name = "m" + std::to_string(i++);
        MObject shape = AddMesh(name, TiltedQuadData());
        // A value of -1 leaves the attribute out altogether, which is a different input from one
        // set to false or 0.
        if (c.displaySmooth >= 0) fakemaya::SetBool(shape, "displaySmoothMesh", c.displaySmooth != 0);
        if (c.displaySmooth >= 0) fakemaya::SetInt(shape, "smoothLevel", c.smoothLevel);
        if (c.subdivType >= 0) fakemaya::SetInt(shape, "aiSubdivType", c.subdivType);
        if (c.subdivType >= 0) fakemaya::SetInt(shape, "aiSubdivIterations", c.iterations);
        fakemaya::SetInt(shape, "osdFvarBoundary", c.boundary);
        fakemaya::SetFloat(shape, "aiDispHeight", 0.25f);
        Translate();
        auto mesh = scene.GetMesh("/" + name + "/" + name + "Shape");
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh->subdivisionLevel, c.level);
        // The scheme does not depend on the level; it is 1 even for the cases that are not
        // subdivided.
        EXPECT_EQ(mesh->subdivisionScheme, 1);
        EXPECT_EQ(mesh->fvarBoundary, c.flags);
        EXPECT_FLOAT_EQ(mesh->displacementScale, 0.25f);
    }
}

TEST_F(MeshTranslation, FirstTwoUvSetsPaddedToOneLengthAndFacesWithoutUvs) {
    fakemaya::MeshData data = CubeData();
    fakemaya::UVSet second = data.uvSets[0];
    second.name = "detail";
    second.u = {0, 1};
    second.v = {0, 0};
    // Only face 1 has uvs in this set. Its four corners are entries 4 to 7 of the index list,
    // after the four of face 0.
    second.counts = {0, 4, 0, 0, 0, 0};
    second.ids = {1, 9, 0, 1}; // 9 is past the set
    fakemaya::UVSet third = second;
    third.name = "ignored";
    data.uvSets.push_back(second);
    // A third set shows the limit: it is left out although it is as well formed as the second.
    data.uvSets.push_back(third);
    AddMesh("uvs", data);
    Translate();
    auto mesh = scene.GetMesh("/uvs/uvsShape");
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(mesh->primvars.count("uv"));
    EXPECT_FALSE(mesh->primvars.count("ignored"));
    ASSERT_TRUE(mesh->primvars.count("detail"));
    const Primvar &detail = mesh->primvars.at("detail");
    // The set has 2 pairs and the first set 4, so two are added. At 8 bytes for a pair of floats
    // that makes the 32 bytes checked next.
    EXPECT_EQ(detail.numElements, 4u) << "padded to the first set's length";
    EXPECT_EQ(detail.data.size(), 4u * 8u);
    // Corners without uvs still need an entry, or the list would no longer line up with the 24
    // face corners; they get 0. Face 1's ids 1, 9, 0, 1 become 1, 0, 0, 1, since 9 is past the
    // set.
    std::vector<uint32_t> expected(24, 0u);
    expected[4] = 1;
    expected[7] = 1;
    EXPECT_EQ(detail.indices, expected);
}

} // namespace
} // namespace orvane::test
