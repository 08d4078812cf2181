// The mesh prim: the renderer's own attributes, geometry subsets, motion
// samples, the geometry light and instancing, as the core mesh shows them.

#include "Support/HydraSession.h"

#include "HdKsInstancer.h"
#include "HdKsMesh.h"

#include "gf/GfQuath.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace orvane::test {
namespace {

// Drives a mesh prim through a Hydra render index and compares the resulting core mesh, light and
// instancer data with fixed numbers. A test writes values into the session's scene delegate, marks
// the prim dirty, syncs the index and then reads the mesh it got from the core scene. Writing
// alone does not mark anything dirty, so edits to an existing prim need a Resync before they are
// checked. The session is built anew for each test, while the environment is shared by the whole
// suite.
class HydraMesh : public ::testing::Test {
protected:
    // GoogleTest runs this before it constructs the first fixture, so the environment exists
    // before any session member does, and it is deleted only after the last fixture is gone.
    static void SetUpTestSuite() { environment = new HydraEnvironment(); }
    static void TearDownTestSuite() { delete environment; }

    // The returned pointer is kept across later syncs: the tests read new values through it after
    // Resync, so a sync has to update this same mesh object rather than replace it.
    std::shared_ptr<Mesh> Quad(const std::string &path = "/World/geo/box") {
        session.AddQuad(path, {GfVec3f(-1, -1, 0), GfVec3f(1, -1, 0), GfVec3f(1, 1, 0), GfVec3f(-1, 1, 0)});
        return session.Core().GetScene()->GetMesh(path);
    }
    // The default mask sets the low 23 bits, so a test need not know which dirty bit its edit
    // belongs to.
    void Resync(const std::string &path = "/World/geo/box", HdDirtyBits bits = 0x7FFFFF) {
        session.index->MarkRprimDirty(SdfPath(path), bits);
        session.index->SyncAll();
    }
    void Set(const char *key, VtValue value, const std::string &path = "/World/geo/box") {
        session.scene->Set(SdfPath(path), TfToken(key), std::move(value));
    }
    // Makes the attribute absent instead of giving it another value, which is how a test sees the
    // mesh fall back.
    void Erase(const char *key, const std::string &path = "/World/geo/box") {
        session.scene->Erase(SdfPath(path), TfToken(key));
    }

    static HydraEnvironment *environment;
    HydraSession session;
};
HydraEnvironment *HydraMesh::environment = nullptr;

// The expected flags and mask are whole values, not single bits, so a step also fails when it
// disturbs a bit that another attribute owns.
TEST_F(HydraMesh, AttributesSetFlagsAndMasks) {
    auto mesh = Quad();
    struct Step {
        const char *key;
        VtValue value;
        uint32_t flags;
        uint8_t mask;
    };
    // Applied in order on one mesh: matte and caustic bits stay when the
    // attribute later holds another value.
    const Step steps[] = {
        {"KS:Matte", VtValue(1), 0x180, 0xFF},
        {"KS:Matte", VtValue(2), 0x080, 0xFF},
        {"KS:Caustics", VtValue(1), 0x280, 0xFF},
        {"KS:Caustics", VtValue(2), 0x480, 0xFF},
        {"KS:Caustics", VtValue(7), 0x480, 0xFF},
        {"KS:CastShadow", VtValue(false), 0x480, 0xFD},
        {"KS:CastShadow", VtValue(), 0x480, 0xFF},
    };
    // Since the mesh carries over, each row depends on those before it: caustics 1 gives 0x280, 2
    // swaps bit 0x200 for 0x400, and 7 leaves 0x480 as it was. An empty value stands for erasing
    // the key, which brings mask bit 0x02 back (0xFD to 0xFF).
    for (const Step &s : steps) {
        if (s.value.IsEmpty()) Erase(s.key);
        else Set(s.key, s.value);
        Resync();
        EXPECT_EQ(mesh->GetFlags(), s.flags) << s.key << " " << s.value.GetTypeName();
        EXPECT_EQ(uint32_t(mesh->GetVisibilityMask()), uint32_t(s.mask)) << s.key;
    }
    // Both spellings of level and scheme are present and disagree. The arnold ones win: level 3
    // rather than 1, and "catclark" gives scheme 1 although KS:SubdivideScheme holds 0.
    Set("KS:TreatAsVolume", VtValue(true));
    Set("KS:Subdivide", VtValue(1));
    Set("arnold:subdiv_iterations", VtValue((unsigned char)3));
    Set("KS:SubdivideScheme", VtValue(0));
    Set("arnold:subdiv_type", VtValue(std::string("catclark")));
    Resync();
    EXPECT_TRUE(mesh->treatAsVolume);
    EXPECT_EQ(mesh->subdivisionLevel, 3);
    EXPECT_EQ(mesh->subdivisionScheme, 1);
    Set("arnold:subdiv_type", VtValue(std::string("linear")));
    // With the arnold level gone, KS:Subdivide is the only source left. Its float 2.0 yields 0,
    // which also shows that the earlier 3 is not kept.
    Erase("arnold:subdiv_iterations");
    Set("KS:Subdivide", VtValue(2.0f));
    Resync();
    EXPECT_EQ(mesh->subdivisionScheme, 0);
    EXPECT_EQ(mesh->subdivisionLevel, 0) << "a float level is not read";
    EXPECT_EQ(mesh->fvarBoundary[2], 1);
    EXPECT_FALSE(mesh->leftHanded) << "right-handed faces";
    EXPECT_EQ(mesh->vertices.size(), 4u);
    EXPECT_EQ(mesh->faceVertexCounts, std::vector<uint32_t>{4u});
}

// Four quads in a row over ten points; the positions play no part, so all are zero. Face 1 is in
// both subsets and takes the later one, face 3 is in none and gets index 0, and face 99 does not
// exist and adds no element: 0, 1, 1, 0.
TEST_F(HydraMesh, SubsetsBindMaterialsPerFace) {
    const SdfPath id("/grid");
    session.scene->Set(id, HdTokens->points, VtValue(VtVec3fArray(10, GfVec3f(0, 0, 0))));
    HdMeshTopology topology(TfToken("none"), HdTokens->rightHanded, VtIntArray{4, 4, 4, 4},
                            VtIntArray{0, 1, 6, 5, 1, 2, 7, 6, 2, 3, 8, 7, 3, 4, 9, 8});
    topology.SetGeomSubsets({HdGeomSubset{HdGeomSubset::TypeFaceSet, SdfPath("/grid/a"), SdfPath("/mat/A"), VtIntArray{0, 1}},
                             HdGeomSubset{HdGeomSubset::TypeFaceSet, SdfPath("/grid/b"), SdfPath("/mat/B"), VtIntArray{1, 2, 99}}});
    session.scene->SetMeshTopology(id, topology);
    session.index->InsertRprim(HdPrimTypeTokens->mesh, session.scene.get(), id);
    session.index->SyncAll();
    auto mesh = session.Core().GetScene()->GetMesh("/grid");
    EXPECT_EQ(mesh->materialIds, (std::vector<std::string>{"/mat/A", "/mat/B"}));
    const Primvar &ids = mesh->primvars.at("material_id");
    EXPECT_EQ(ids.varyingType, PrimvarVaryingType::Uniform);
    EXPECT_EQ(ids.dataType, PrimvarDataType::UInt);
    // Has to stop the test on a wrong count, because four elements are read through a raw pointer
    // below.
    ASSERT_EQ(ids.numElements, 4u);
    const int32_t *face = ids.Elements<int32_t>();
    EXPECT_EQ(std::vector<int32_t>(face, face + 4), (std::vector<int32_t>{0, 1, 1, 0}));
}

TEST_F(HydraMesh, MotionSamplesWidenTheSampleTimes) {
    auto mesh = Quad();
    Set("karma:object:mblur", VtValue(true));
    GfMatrix4d a(1.0), b(1.0);
    a.SetTranslate(1, 0, 0);
    b.SetTranslate(2, 0, 0);
    session.scene->SetTransformSamples(SdfPath("/World/geo/box"), {{-0.25f, a}, {0.25f, b}});
    Resync();
    ASSERT_EQ(mesh->motionTransforms.size(), 2u);
    EXPECT_EQ(mesh->motionTransforms.at(-0.25f).matrix[3][0], 1.0f);
    EXPECT_EQ(mesh->motionTransforms.at(0.25f).matrix[3][0], 2.0f);
    // reservedFloat1 holds the earliest sample time and reservedFloat0 the latest.
    EXPECT_EQ(mesh->reservedFloat1, -0.25f);
    EXPECT_EQ(mesh->reservedFloat0, 0.25f);

    auto other = Quad("/other");
    Set("karma:object:mblur", VtValue(true), "/other");
    // A lone sample at 0.1 gives the range 0 to 0.1, so time 0 stays inside the range even when no
    // sample lies there.
    session.scene->SetTransformSamples(SdfPath("/other"), {{0.1f, a}});
    Resync("/other");
    EXPECT_EQ(other->reservedFloat1, 0.0f);
    EXPECT_EQ(other->reservedFloat0, 0.1f);
    // The delegate still holds the sample at 0.1, but with blur off the mesh gets a single
    // transform, keyed at time 0.
    Set("karma:object:mblur", VtValue(false), "/other");
    Resync("/other");
    ASSERT_EQ(other->motionTransforms.size(), 1u);
    EXPECT_EQ(other->motionTransforms.count(0.0f), 1u);
}

TEST_F(HydraMesh, GeometryLightComesAndGoes) {
    auto mesh = Quad();
    Set("orv:geometryLight", VtValue(true));
    // Casting shadows is asked for as well, yet the mask comes out as 0x20 alone; making the light
    // visible then adds bit 0x01.
    Set("KS:CastShadow", VtValue(true));
    Resync();
    Scene &scene = *session.Core().GetScene();
    auto light = scene.GetLight("meshLight_/World/geo/box");
    ASSERT_TRUE(light) << "added at once";
    EXPECT_EQ(light->type, Light::MESH);
    EXPECT_EQ(light->sourceId, "/World/geo/box");
    EXPECT_EQ(light->intensity, 0.0f);
    EXPECT_EQ(uint32_t(mesh->GetVisibilityMask()), 0x20u);
    Set("orv:visibleGeometryLight", VtValue(true));
    Set("orv:lightIntensity", VtValue(4.0f));
    Resync();
    EXPECT_EQ(uint32_t(mesh->GetVisibilityMask()), 0x21u);
    EXPECT_EQ(scene.GetLight("meshLight_/World/geo/box")->intensity, 4.0f);

    HdKsRenderState *state = HdKsRenderState::Get();
    // Cleared so that the DirtyLights bit checked below can only come from switching the light
    // off.
    state->dirtyFlags = 0;
    Set("orv:geometryLight", VtValue(false));
    Resync();
    // Switching off queues the light's name as a pending removal for this scene, and switching on
    // again before the queue is applied has to take the name out.
    EXPECT_EQ(state->PendingFor(session.Core().GetScene()).removals.count("meshLight_/World/geo/box"), 1u);
    EXPECT_NE(state->dirtyFlags & HdKsRenderState::DirtyLights, 0u);
    Set("orv:geometryLight", VtValue(true));
    Resync();
    EXPECT_EQ(state->PendingFor(session.Core().GetScene()).removals.count("meshLight_/World/geo/box"), 0u) << "turning it on again cancels";
}

// Gf matrices act on row vectors, so the offset sits in row 3; that is why the tests read [3][0]
// to [3][2].
GfMatrix4d Translation(double x, double y, double z) {
    GfMatrix4d m(1.0);
    m.SetTranslate(x, y, z);
    return m;
}

// Two levels of instancing: the prototype is placed by /points, which is itself placed by /parent.
// Two chosen placements times two parent placements give four transforms.
TEST_F(HydraMesh, InstancerComposition) {
    usdtest::HdTestSceneDelegate &scene = *session.scene;
    const SdfPath proto("/proto"), points("/points"), parent("/parent");
    // Own placements: three translations; the prototype uses 0 and 2.
    scene.AddPrimvar(points, TfToken("hydra:instanceTranslations"), HdInterpolationInstance,
                     VtValue(VtVec3fArray{GfVec3f(1, 0, 0), GfVec3f(2, 0, 0), GfVec3f(3, 0, 0)}));
    scene.AddPrimvar(points, TfToken("displayColor"), HdInterpolationInstance,
                     VtValue(VtVec3fArray{GfVec3f(1, 0, 0), GfVec3f(0, 1, 0)}));
    scene.SetInstancerTransformSamples(points, {{0.0f, Translation(0, 10, 0)}});
    scene.SetInstanceIndices(points, proto, VtIntArray{0, 2});
    // The parent places the instancer twice.
    scene.AddPrimvar(parent, TfToken("hydra:instanceTranslations"), HdInterpolationInstance,
                     VtValue(VtVec3fArray{GfVec3f(0, 0, 100), GfVec3f(0, 0, 200)}));
    scene.SetInstanceIndices(parent, points, VtIntArray{0, 1});
    scene.SetInstancer(points, parent);
    scene.SetInstancer(proto, points);
    session.index->InsertInstancer(&scene, parent);
    session.index->InsertInstancer(&scene, points);
    session.scene->SetTransform(proto, Translation(0, 0, 0.5));
    session.AddQuad("/proto", {GfVec3f(-1, -1, 0), GfVec3f(1, -1, 0), GfVec3f(1, 1, 0), GfVec3f(-1, 1, 0)});
    session.index->SyncAll();
    auto mesh = session.Core().GetScene()->GetMesh("/proto");
    ASSERT_EQ(mesh->instanceTransforms.size(), 4u) << "grouped by parent instance";
    // The first row is x = 1 from placement 0, y = 10 from the instancer's own transform, and z =
    // 100 from the parent plus 0.5 from the prototype. Index 2 selects x = 3, so x = 2 never
    // appears, and the parent's second placement follows as a block.
    const double expected[4][3] = {{1, 10, 100.5}, {3, 10, 100.5}, {1, 10, 200.5}, {3, 10, 200.5}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(mesh->instanceTransforms[i].matrix[3][k], expected[i][k], 1e-5) << i << "," << k;
    EXPECT_EQ(mesh->instanceMotionTransforms.size(), 4u) << "one sample: the end transforms too";
    ASSERT_EQ(mesh->primvars.count("displayColor"), 1u);
    EXPECT_EQ(mesh->primvars.at("displayColor").varyingType, PrimvarVaryingType::Instance);
    // The placement primvar is used up in the transforms and not passed on to the mesh, unlike
    // displayColor.
    EXPECT_EQ(mesh->primvars.count("hydra:instanceTranslations"), 0u);
    EXPECT_TRUE(mesh->motionTransforms.empty()) << "the instanced path leaves them";
}

// Asks the instancer directly, without a mesh or a SyncAll.
TEST_F(HydraMesh, InstanceSamplesAndMatrices) {
    usdtest::HdTestSceneDelegate &scene = *session.scene;
    const SdfPath id("/inst"), proto("/p");
    scene.SetPrimvarSamples(id, TfToken("hydra:instanceTransforms"),
                            {{-0.25f, VtValue(VtMatrix4dArray{Translation(1, 0, 0), Translation(2, 0, 0)})},
                             {0.25f, VtValue(VtMatrix4dArray{Translation(5, 0, 0), Translation(6, 0, 0)})}});
    // Declares the primvar as per instance with an empty value; the matrices come from the time
    // samples set above.
    scene.AddPrimvar(id, TfToken("hydra:instanceTransforms"), HdInterpolationInstance, VtValue());
    scene.SetInstancerTransformSamples(id, {{0.0f, Translation(0, 1, 0)}});
    session.index->InsertInstancer(&scene, id);
    auto *instancer = static_cast<HdKsInstancer *>(session.index->GetInstancer(id));
    const VtArray<GfMatrix4d> open = instancer->GetInstanceTransforms(proto);
    ASSERT_EQ(open.size(), 2u) << "no indices: every transform";
    // The first sample's value, not one interpolated at time 0, which would be 3, midway between 1
    // and 5.
    EXPECT_EQ(open[0][3][0], 1.0);
    EXPECT_EQ(open[1][3][1], 1.0) << "then the instancer transform";
    const VtArray<GfMatrix4d> end = instancer->GetEndInstanceTransforms(proto);
    ASSERT_EQ(end.size(), 2u);
    // The end transforms come from the last sample, at 0.25, where the second instance is at x =
    // 6.
    EXPECT_EQ(end[1][3][0], 6.0);
}

} // namespace
} // namespace orvane::test
