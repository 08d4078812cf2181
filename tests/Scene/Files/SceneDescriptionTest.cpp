/*
 * Checks the binary scene format by saving scenes built in memory, reading them back and comparing
 * the two field by field. Most tests go from MakeTestScene or a small scene of their own through
 * SaveToBytes to Parse, then hand both scenes to the ExpectSame helpers, with the written scene
 * first and the read one second. Files of older versions are made from a current save by cutting
 * out the bytes that version lacked and lowering the first header byte. Damaged input must raise
 * SceneFormatError with the field and offset. Render settings and AOV payloads go through one
 * memory stream, written first and then read in the same order, while the SceneFiles tests use
 * real files in a temporary directory.
 */
#include "Scene/Files/SceneDescription.h"

#include "Internal/RenderSettings.h"
#include "Internal/Utility/TextureLookup.h"
#include "Scene/Files/SceneDescriptionTestScene.h"
#include "Scene/Files/Serde.h"
#include "Scene/GaussianSplatting.h"
#include "Scene/Support/SurfaceMeasures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>

#include <unistd.h>

namespace orvane {
namespace {

using namespace orvane::test;
using ::testing::HasSubstr;

// Reads a scene from bytes and takes ownership of the raw pointer DeserializeScene returns. The
// stream works on a non-const vector, so it is given a local copy and the caller's bytes stay
// untouched. Read errors pass through as exceptions, which the error tests catch.
std::unique_ptr<Scene> Parse(const std::vector<uint8_t> &bytes, const std::string &name = "parsed") {
    std::vector<uint8_t> copy = bytes;
    return std::unique_ptr<Scene>(SceneDescription::DeserializeScene(name, std::make_shared<MemoryDataStream>(copy)));
}

// Gives a borrowed pointer: the shared pointers in the local list are gone on return, so the scene
// has to outlive the result. Null means no material has that name, which the round trip test uses
// to show that one was not stored.
const Material *FindMaterial(const Scene &scene, const std::string &name) {
    std::vector<std::shared_ptr<const Material>> all;
    scene.GetAllMaterials(all);
    for (const auto &m : all)
        if (m->Name() == name) return m.get();
    return nullptr;
}

// Compares bits, not values: 0.0f and -0.0f differ here, and a NaN equals itself when its bits
// match. Padding counts too, so this suits blocks whose bytes all carry data.
bool SameBytes(const void *a, const void *b, size_t n) { return std::memcmp(a, b, n) == 0; }

// Equal sizes plus every name of the first map found in the second prove that both hold the same
// names. The arguments are not interchangeable: the written side goes through StoredPrimvarData,
// the read side is taken as it is.
void ExpectSamePrimvars(const std::map<std::string, Primvar> &a, const std::map<std::string, Primvar> &b) {
    ASSERT_EQ(a.size(), b.size());
    for (const auto &[name, p] : a) {
        SCOPED_TRACE(name);
        const auto it = b.find(name);
        // The iterator is dereferenced below, so a missing name has to end the helper here. An
        // ASSERT leaves this function alone; the calling test goes on.
        ASSERT_NE(it, b.end());
        EXPECT_EQ(p.varyingType, it->second.varyingType);
        EXPECT_EQ(p.dataType, it->second.dataType);
        EXPECT_EQ(StoredPrimvarData(p), it->second.data);
        EXPECT_EQ(p.indices, it->second.indices);
        EXPECT_EQ(p.numElements, it->second.numElements);
    }
}

// The written transforms come first and the read ones second. The written side is put into its
// stored form, while the read side is compared as it lies in memory, padding lanes included.
void ExpectSameTransforms(const std::vector<TransformMatrix> &a, const std::vector<TransformMatrix> &b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(StoredBytes(a[i]), BytesOf(&b[i], sizeof(TransformMatrix))) << i;
}

// Both maps are sorted by time, so walking them in step pairs equal keys. The size check has to
// come first, because the loop tests just the first iterator and would otherwise run the second
// past its end.
void ExpectSameMotion(const std::map<float, TransformMatrix> &a, const std::map<float, TransformMatrix> &b) {
    ASSERT_EQ(a.size(), b.size());
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        EXPECT_EQ(ia->first, ib->first);
        EXPECT_EQ(StoredBytes(ia->second), BytesOf(&ib->second, sizeof(TransformMatrix))) << ia->first;
    }
}

// Covers what meshes and curves have in common, so the per-type checks in the round trip test need
// to list just their own fields.
void ExpectSameGeometry(const Geometry &a, const Geometry &b) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.materialId, b.materialId);
    EXPECT_EQ(a.auxiliaryName, b.auxiliaryName);
    EXPECT_EQ(a.lodRange, b.lodRange);
    EXPECT_EQ(a.GetFlags(), b.GetFlags());
    EXPECT_EQ(a.GetVisibilityMask(), b.GetVisibilityMask());
    ExpectSamePrimvars(a.primvars, b.primvars);
}

// Compares a graph after a round trip: every node with its type, every
// input (a float2 comes back with the value a fresh node of its type has,
// a float3 by x, y and z), and every link. Outputs come from the node type;
// animated sets and forced, undeclared inputs are not stored.
void ExpectSameGraph(const NodeGraph &a, const NodeGraph &b) {
    EXPECT_EQ(a.RootName(), b.RootName());
    ASSERT_EQ(a.Nodes().size(), b.Nodes().size());
    for (const auto &[name, node] : a.Nodes()) {
        SCOPED_TRACE(name);
        const auto &other = b.Node(name);
        ASSERT_TRUE(other);
        const auto *sa = dynamic_cast<const ShaderNode *>(node.get());
        const auto *sb = dynamic_cast<const ShaderNode *>(other.get());
        // Both nodes have to be shader nodes, since the type token used next belongs to
        // ShaderNode. A plain GraphNode gives a null cast and ends the comparison here.
        ASSERT_TRUE(sa && sb);
        EXPECT_EQ(sa->TypeToken(), sb->TypeToken());
        // A new node of the same type shows which inputs the type declares and which defaults they
        // have. The loop below uses it to tell inputs that must come back from those that must be
        // dropped, and for the expected float2 values.
        std::unique_ptr<ShaderNode> fresh(node_registry::CreateNode(sa->TypeToken(), "fresh"));
        ASSERT_TRUE(fresh);
        for (const auto &[param, value] : node->Inputs()) {
            SCOPED_TRACE(param);
            const auto declared = fresh->Inputs().find(param);
            const auto got = other->Inputs().find(param);
            if (declared == fresh->Inputs().end()) {
                EXPECT_EQ(got, other->Inputs().end()) << "an undeclared input must be dropped";
                continue;
            }
            ASSERT_NE(got, other->Inputs().end());
            // The type decides which member of the value is read in the switch, so a mismatch has
            // to stop here before the wrong member is compared.
            ASSERT_EQ(got->second.type, value.type);
            switch (value.type) {
            case GRAPH_DATA_INT: EXPECT_EQ(got->second.intValue, value.intValue); break;
            case GRAPH_DATA_FLOAT: EXPECT_EQ(got->second.floatValue, value.floatValue); break;
            case GRAPH_DATA_FLOAT2:
                EXPECT_EQ(got->second.vectorValue.x, declared->second.vectorValue.x);
                EXPECT_EQ(got->second.vectorValue.y, declared->second.vectorValue.y);
                break;
            // Compared by component because the fourth lane of a float3 is padding; the float4
            // case below can compare all 16 bytes.
            case GRAPH_DATA_FLOAT3:
                EXPECT_EQ(got->second.vectorValue.x, value.vectorValue.x);
                EXPECT_EQ(got->second.vectorValue.y, value.vectorValue.y);
                EXPECT_EQ(got->second.vectorValue.z, value.vectorValue.z);
                break;
            case GRAPH_DATA_FLOAT4:
                EXPECT_TRUE(SameBytes(&got->second.vectorValue, &value.vectorValue, 16));
                break;
            case GRAPH_DATA_STRING: EXPECT_EQ(got->second.stringValue, value.stringValue); break;
            default: break;
            }
        }
        EXPECT_TRUE(other->Animated().empty());
        // Walks two ordered link maps in step and compares the key, the own parameter, the other
        // node and the other parameter. Comparing sizes first keeps the second iterator in range.
        const auto sameLinks = [](const GraphNode::LinkMap &x, const GraphNode::LinkMap &y) {
            if (x.size() != y.size()) return false;
            for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
                if (i->first != j->first || i->second.param != j->second.param ||
                    i->second.otherNode != j->second.otherNode || i->second.otherParam != j->second.otherParam)
                    return false;
            }
            return true;
        };
        // A link is recorded at both of its ends, so incoming and outgoing maps are checked
        // separately; a reader that restored one side alone would fail here.
        EXPECT_TRUE(sameLinks(node->InputLinks(), other->InputLinks()));
        EXPECT_TRUE(sameLinks(node->OutputLinks(), other->OutputLinks()));
    }
}

TEST(SceneDescription, RoundTripKeepsEveryStoredField) {
    const std::unique_ptr<Scene> original = MakeTestScene();
    const std::vector<uint8_t> bytes = SaveToBytes(*original);
    // The name given here differs from the stored one, "stored_name", so the id check below shows
    // that the id comes from the caller and not from the file.
    const std::unique_ptr<Scene> copy = Parse(bytes, "copy");

    // Scene settings are not restored: the reading scene keeps its own.
    EXPECT_EQ(copy->Id(), "copy");
    EXPECT_FALSE(copy->ForceNoCompression());
    EXPECT_TRUE(copy->TextureCompression());
    EXPECT_FALSE(copy->SceneLocked());

    // Meshes: every field but displacementOffset and the bounds cache; an
    // invisible mesh is not listed for writing and so is not stored.
    EXPECT_FALSE(copy->GetMesh("hidden"));
    for (const char *id : {"quad", "tri"}) {
        SCOPED_TRACE(id);
        const std::shared_ptr<Mesh> a = original->GetMesh(id), b = copy->GetMesh(id);
        ASSERT_TRUE(b);
        ExpectSameGeometry(*a, *b);
        EXPECT_EQ(a->adaptiveSubdivision, b->adaptiveSubdivision);
        EXPECT_EQ(a->adaptiveDicingRate, b->adaptiveDicingRate);
        EXPECT_EQ(a->displacementScale, b->displacementScale);
        EXPECT_EQ(b->displacementOffset, 0.0f);
        EXPECT_EQ(a->subdivisionScheme, b->subdivisionScheme);
        EXPECT_EQ(a->subdivisionLevel, b->subdivisionLevel);
        EXPECT_EQ(a->reservedInt, b->reservedInt);
        EXPECT_EQ(a->fvarBoundary, b->fvarBoundary);
        EXPECT_EQ(a->treatAsVolume, b->treatAsVolume);
        EXPECT_EQ(a->materialIds, b->materialIds);
        ASSERT_EQ(a->vertices.size(), b->vertices.size());
        // The two helpers count in different units: StoredBytes takes a number of elements,
        // BytesOf a number of bytes. Two vertices would be 2 for the first and 32 for the second,
        // as a float3 takes 16 bytes.
        EXPECT_EQ(StoredBytes(a->vertices.data(), a->vertices.size()),
                  BytesOf(b->vertices.data(), b->vertices.size() * sizeof(float3)));
        EXPECT_EQ(a->faceVertexIndices, b->faceVertexIndices);
        EXPECT_EQ(a->faceVertexCounts, b->faceVertexCounts);
        EXPECT_EQ(a->visible, b->visible);
        EXPECT_EQ(a->leftHanded, b->leftHanded);
        ExpectSameMotion(a->motionTransforms, b->motionTransforms);
        EXPECT_EQ(a->reservedFloat0, b->reservedFloat0);
        EXPECT_EQ(a->reservedFloat1, b->reservedFloat1);
        ExpectSameTransforms(a->instanceTransforms, b->instanceTransforms);
        ExpectSameTransforms(a->instanceMotionTransforms, b->instanceMotionTransforms);
        const SubdivisionTags &ta = a->subdivisionTags, &tb = b->subdivisionTags;
        EXPECT_EQ(ta.boundary, tb.boundary);
        EXPECT_EQ(ta.faceVarying, tb.faceVarying);
        EXPECT_EQ(ta.creasing, tb.creasing);
        EXPECT_EQ(ta.triangles, tb.triangles);
        EXPECT_EQ(ta.creaseVertexPairs, tb.creaseVertexPairs);
        EXPECT_EQ(ta.creaseSharpness, tb.creaseSharpness);
        EXPECT_EQ(ta.cornerVertices, tb.cornerVertices);
        EXPECT_EQ(ta.cornerSharpness, tb.cornerSharpness);
        EXPECT_EQ(ta.holes, tb.holes);
        EXPECT_EQ(ta.linearPrimvars, tb.linearPrimvars);
    }

    // Curves, of each basis: their motion and instance transforms are not
    // stored.
    for (const char *id : {"hair", "ribbon", "arc"}) {
        SCOPED_TRACE(id);
        const std::shared_ptr<Curve> a = original->GetCurve(id), b = copy->GetCurve(id);
        ASSERT_TRUE(b);
        ExpectSameGeometry(*a, *b);
        EXPECT_EQ(a->basis, b->basis);
        ASSERT_EQ(a->controlPoints.size(), b->controlPoints.size());
        // Control points use all four lanes, so their bytes are compared directly. The end
        // positions below are float3 values with a padding lane and therefore go through
        // StoredBytes on the written side.
        EXPECT_TRUE(SameBytes(a->controlPoints.data(), b->controlPoints.data(), a->controlPoints.size() * 16));
        ASSERT_EQ(a->endPositions.size(), b->endPositions.size());
        EXPECT_EQ(StoredBytes(a->endPositions.data(), a->endPositions.size()),
                  BytesOf(b->endPositions.data(), b->endPositions.size() * 16));
        EXPECT_EQ(a->strandSizes, b->strandSizes);
        EXPECT_TRUE(b->motionTransforms.empty());
        EXPECT_TRUE(b->instanceTransforms.empty());
    }
    // The loop above compares the copy with the original and would also pass if all curves shared
    // one basis. These two lines pin the actual values.
    EXPECT_EQ(copy->GetCurve("ribbon")->basis, Curve::Basis::Linear);
    EXPECT_EQ(copy->GetCurve("arc")->basis, Curve::Basis::Bezier);

    // Lights, with their graphs.
    {
        const std::shared_ptr<Light> a = original->GetLight("lamp"), b = copy->GetLight("lamp");
        ASSERT_TRUE(b);
        EXPECT_EQ(a->type, b->type);
        EXPECT_TRUE(SameBytes(&a->color, &b->color, 16));
        EXPECT_EQ(a->intensity, b->intensity);
        EXPECT_EQ(a->temperature, b->temperature);
        EXPECT_EQ(a->volumetric, b->volumetric);
        EXPECT_EQ(a->castShadow, b->castShadow);
        EXPECT_EQ(a->portal, b->portal);
        EXPECT_EQ(a->spareFlag, b->spareFlag);
        EXPECT_EQ(a->spot, b->spot);
        EXPECT_EQ(a->spotAngle, b->spotAngle);
        EXPECT_EQ(a->softness, b->softness);
        // The float3 members are compared in stored form because of their padding lane, unlike
        // color and multipliers, where all 16 bytes hold data.
        EXPECT_EQ(StoredBytes(&a->position, 1), BytesOf(&b->position, 16));
        EXPECT_EQ(StoredBytes(&a->dir, 1), BytesOf(&b->dir, 16));
        EXPECT_EQ(StoredBytes(&a->up, 1), BytesOf(&b->up, 16));
        EXPECT_EQ(StoredBytes(&a->size, 1), BytesOf(&b->size, 16));
        EXPECT_EQ(a->spareValue, b->spareValue);
        EXPECT_EQ(StoredBytes(&a->spareColor, 1), BytesOf(&b->spareColor, 16));
        EXPECT_TRUE(SameBytes(&a->multipliers, &b->multipliers, 16));
        EXPECT_EQ(a->spareIndex, b->spareIndex);
        EXPECT_EQ(a->name, b->name);
        EXPECT_EQ(a->sourceId, b->sourceId);
        EXPECT_EQ(a->iesFile, b->iesFile);
        EXPECT_EQ(a->group, b->group);
        EXPECT_EQ(a->excludeSets, b->excludeSets);
        // A light is itself a node graph, so the helper used for materials applies to it
        // unchanged.
        ExpectSameGraph(*a, *b);
    }

    // Materials: only those with a root are stored.
    {
        // A dynamic_cast of a null pointer gives null, so a material that is missing and one of
        // another class both end at the assertion below.
        const auto *a = dynamic_cast<const GraphMaterial *>(FindMaterial(*original, "wood"));
        const auto *b = dynamic_cast<const GraphMaterial *>(FindMaterial(*copy, "wood"));
        ASSERT_TRUE(a && b);
        ExpectSameGraph(*a, *b);
        EXPECT_EQ(FindMaterial(*copy, "rootless"), nullptr);
        // The float2 parameter comes back with the node type's default.
        EXPECT_EQ(b->Node("surface")->Inputs().at("roughness").vectorValue.x, 0.3f);
    }

    // Textures: every stored field; the level offsets are rebuilt, and a
    // failed load's placeholder stays invalid.
    for (const char *path : {"tex/wood.png", "tex/missing.png"}) {
        SCOPED_TRACE(path);
        const std::shared_ptr<Texture> a = original->GetTexture(path), b = copy->GetTexture(path);
        ASSERT_TRUE(b);
        EXPECT_EQ(a->path, b->path);
        EXPECT_EQ(a->type, b->type);
        EXPECT_EQ(a->resolution.x, b->resolution.x);
        EXPECT_EQ(a->resolution.y, b->resolution.y);
        EXPECT_EQ(a->valid, b->valid);
        EXPECT_EQ(a->mipLevels, b->mipLevels);
        EXPECT_EQ(a->mipOffsets, b->mipOffsets);
        EXPECT_EQ(a->data, b->data);
        EXPECT_EQ(copy->GetTexturePurpose(path), Scene::TEXTURE_PURPOSE_ALL);
    }
    // Comparing the two flags in the loop would also pass if both were true, so the expected value
    // is stated once on its own.
    EXPECT_FALSE(copy->GetTexture("tex/missing.png")->valid);

    // Cameras: the whole block, the film offset included.
    for (const char *name : {"main", "side"}) {
        SCOPED_TRACE(name);
        const Camera *a = original->GetCamera(name), *b = copy->GetCamera(name);
        ASSERT_TRUE(b);
        ASSERT_EQ(b->name, name);
        // The cast to KernelCamera comes first because Camera holds more than that block, such as
        // its name, and the base part need not start at the object's own address. The byte offsets
        // below count from the start of the KernelCamera part.
        const auto *pa = reinterpret_cast<const uint8_t *>(static_cast<const KernelCamera *>(a));
        const auto *pb = reinterpret_cast<const uint8_t *>(static_cast<const KernelCamera *>(b));
        // The block is checked in three pieces that together cover 208 bytes: 32 bytes here, 128
        // bytes of positions and axes, then 48 bytes from offset 160. The film offset lies in
        // bytes 24 to 31, inside this first piece.
        EXPECT_TRUE(SameBytes(pa, pb, 32));
        // Positions and axes (eight float3) as stored, then the rest as held.
        std::vector<uint8_t> axes;
        // The order of this list has to match the order of the members in the block. Four pairs of
        // 16-byte values give 4 * 2 * 16 = 128 bytes, the length compared below.
        for (const float3 *pair : {a->position, a->forward, a->right, a->up})
            for (int k = 0; k < 2; ++k) AppendStored(axes, pair[k]);
        EXPECT_EQ(axes, BytesOf(pb + 32, 128));
        EXPECT_TRUE(SameBytes(pa + 160, pb + 160, 48));
    }
    // Values other than zero show that the offset really travelled and was not merely left at zero
    // on both sides.
    EXPECT_EQ(copy->GetCamera("main")->filmOffset.x, 0.004f);
    EXPECT_EQ(copy->GetCamera("main")->filmOffset.y, -0.002f);

    // Writing the copy again gives as many bytes but for the scene name and
    // the forced input "extra" (name, type code, float) of the four nodes,
    // which their node type does not declare.
    const std::vector<uint8_t> again = SaveToBytes(*copy);
    // Worked out, the names differ by 11 - 4 = 7 bytes, and each dropped input takes 8 (name
    // length) + 5 (name) + 4 (type) + 4 (value) = 21 bytes. Four of them make 84, so the second
    // save is 91 bytes shorter.
    EXPECT_EQ(again.size(), bytes.size() - std::string("stored_name").size() + std::string("copy").size() -
                                4 * (8 + std::string("extra").size() + 4 + 4));
}

// Fills every padding lane the scene's objects hold with `byte`, as stray
// memory would: float3 arrays, transforms, Float3 primvars, light vectors,
// camera axes and the splat records (which the format does not store).
void SoilScene(Scene &scene, Camera &camera, GaussianSplatting &splats, uint8_t byte) {
    // Float3 data is an array of bytes with 16 per entry, of which the last 4 are padding. For two
    // entries the loop fills bytes 12 to 15 and 28 to 31; the bound i + 4 keeps the write inside
    // the data if it ends early.
    const auto soilPrimvars = [byte](Geometry &g) {
        for (auto &[name, p] : g.primvars)
            if (p.dataType == PrimvarDataType::Float3)
                for (size_t i = 12; i + 4 <= p.data.size(); i += 16) std::memset(&p.data[i], byte, 4);
    };
    for (const char *id : {"quad", "tri"}) {
        Mesh &m = *scene.GetMesh(id);
        for (float3 &v : m.vertices) SoilPadding(v, byte);
        // The map key, the time, is data and stays as it is; just the matrix stored under it is
        // soiled.
        for (auto &[time, t] : m.motionTransforms) SoilPadding(t, byte);
        for (TransformMatrix &t : m.instanceTransforms) SoilPadding(t, byte);
        for (TransformMatrix &t : m.instanceMotionTransforms) SoilPadding(t, byte);
        soilPrimvars(m);
    }
    for (const char *id : {"hair", "arc"}) {
        Curve &c = *scene.GetCurve(id);
        for (float3 &v : c.endPositions) SoilPadding(v, byte);
        soilPrimvars(c);
    }
    Light &l = *scene.GetLight("lamp");
    for (float3 *v : {&l.position, &l.dir, &l.up, &l.size, &l.spareColor}) SoilPadding(*v, byte);
    for (float3 *pair : {camera.position, camera.forward, camera.right, camera.up})
        for (int k = 0; k < 2; ++k) SoilPadding(pair[k], byte);
    for (SplatGaussian &g : splats.splats) {
        SoilPadding(g.position, byte);
        SoilPadding(g.scale, byte);
    }
}

// Files carry no stray memory: whatever the padding lanes of the scene's
// values hold, the file is the same, and the same as with zeros there.
TEST(SceneDescription, PaddingIsWrittenAsZeros) {
    const std::unique_ptr<Scene> scene = MakeTestScene();
    auto camera = std::make_shared<Camera>();
    camera->name = "soiled";
    camera->position[1] = float3{4.0f, 5.0f, 6.0f};
    scene->AddCamera(camera);
    auto splats = std::make_shared<GaussianSplatting>("splats");
    splats->splats.resize(3);
    splats->splats[1].position = float3{1.0f, 2.0f, 3.0f};
    scene->AddGaussianSplatting(splats);
    // Float3 is the one primvar type SoilScene touches, so this makes sure that the mesh has such
    // lanes to fill.
    scene->GetMesh("quad")->primvars["velocity"] =
        MakePrimvar(PrimvarVaryingType::PerVertex, PrimvarDataType::Float3, 4, 9);

    // Zeroing the lanes first gives the reference save. The same scene object is used for all
    // three saves, so nothing but the padding can differ between them.
    SoilScene(*scene, *camera, *splats, 0x00);
    const std::vector<uint8_t> clean = SaveToBytes(*scene);
    // 0xA5 and 0x5A are bitwise opposites, so a padding byte that reached the file would differ
    // between the second and third save in every bit.
    SoilScene(*scene, *camera, *splats, 0xA5);
    const std::vector<uint8_t> first = SaveToBytes(*scene);
    SoilScene(*scene, *camera, *splats, 0x5A);
    const std::vector<uint8_t> second = SaveToBytes(*scene);
    // Sizes are compared first, which separates a change in length from a change in content. The
    // vectors below are compared inside EXPECT_TRUE, so a failure prints the short message and not
    // the bytes.
    EXPECT_EQ(first.size(), clean.size());
    EXPECT_TRUE(first == second) << "two saves of the same scene differ";
    EXPECT_TRUE(first == clean) << "padding lanes reached the file";
}

TEST(SceneDescription, EmptySceneHasTheDocumentedSize) {
    Scene scene("abc", true);
    scene.RemoveMaterial("default"); // a new scene always holds it
    const std::vector<uint8_t> bytes = SaveToBytes(scene);
    // The parts are the header, the length of the name, the three letters of "abc", three one-byte
    // settings and 48 bytes that are zero in an empty scene. That makes 318 bytes, and the mesh
    // count starts at byte 270.
    ASSERT_EQ(bytes.size(), 256u + 8u + 3u + 3u + 48u);
    // The version is a 32-bit number with its low byte first. That is why other tests can change
    // the version by setting byte 0 alone.
    const uint8_t version[4] = {5, 0, 0, 0};
    EXPECT_TRUE(SameBytes(bytes.data(), version, 4));
    EXPECT_TRUE(std::all_of(bytes.begin() + 4, bytes.begin() + 256, [](uint8_t b) { return b == 0; }));
    // A string is stored as a 64-bit length, low byte first, followed by its characters without a
    // terminating zero.
    const uint8_t name[11] = {3, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c'};
    EXPECT_TRUE(SameBytes(bytes.data() + 256, name, sizeof(name)));
    EXPECT_EQ(bytes[267], 0); // force no compression
    EXPECT_EQ(bytes[268], 1); // texture compression
    EXPECT_EQ(bytes[269], 0); // lock
    EXPECT_TRUE(std::all_of(bytes.begin() + 270, bytes.end(), [](uint8_t b) { return b == 0; }));
}

TEST(SceneDescription, ReadErrorsNameFieldAndOffset) {
    // The temporary scene lives until the end of this statement, which is long enough because
    // SaveToBytes returns a vector of its own.
    std::vector<uint8_t> bytes = SaveToBytes(*MakeTestScene());
    {
        // 100 bytes are fewer than the 256 of the header, so the very first read fails. The offset
        // expected below is 0, the start of the field being read, not the place where the data ran
        // out.
        std::vector<uint8_t> shortHeader(bytes.begin(), bytes.begin() + 100);
        try {
            Parse(shortHeader);
            FAIL() << "a truncated header must not parse";
        } catch (const SceneFormatError &e) {
            EXPECT_THAT(e.what(), HasSubstr("Read beyond memory stream size"));
            EXPECT_EQ(e.field(), "header");
            EXPECT_EQ(e.offset(), 0u);
        }
    }
    {
        std::vector<uint8_t> version = bytes;
        version[0] = 6;
        try {
            Parse(version);
            FAIL() << "version 6 must be refused";
        } catch (const SceneFormatError &e) {
            EXPECT_THAT(e.what(), HasSubstr("unsupported scene file version 6 (this reader knows 1 to 5)"));
        }
    }
    {
        // The mesh count sits after the header and the settings.
        std::vector<uint8_t> count = bytes;
        // With the 11 letters of "stored_name" this is 256 + 8 + 11 + 3 = 278. The test scene has
        // to keep that name, or the huge value would be written over some other field.
        const size_t at = 256 + 8 + std::string("stored_name").size() + 3;
        const uint64_t huge = UINT64_MAX;
        // Copied byte by byte because offset 278 is not a multiple of 8, so writing through a
        // uint64_t pointer would be misaligned.
        std::memcpy(count.data() + at, &huge, 8);
        try {
            Parse(count);
            FAIL() << "a mesh count beyond the data must be refused";
        } catch (const SceneFormatError &e) {
            // The error has to come from the count itself, at its own offset, and not from a later
            // read of a mesh that is not there.
            EXPECT_EQ(e.field(), "mesh count");
            EXPECT_EQ(e.offset(), at);
        }
    }
}

TEST(SceneDescription, FillSceneContentIsAllOrNothing) {
    const std::vector<uint8_t> bytes = SaveToBytes(*MakeTestScene());
    Scene target("target", true);
    auto own = std::make_shared<Mesh>("own");
    target.AddMesh(own);
    // Adding the mesh may have set modify flags. Clearing them here lets the check after the
    // failed read show that the read set none.
    target.ClearModifyFlags();

    // Dropping just the last byte makes the read fail at the very end, when nearly the whole file
    // has been read. A reader that added objects to the scene as it went would have changed the
    // target by then.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
    EXPECT_THROW(FillSceneContent(&target, std::make_shared<MemoryDataStream>(cut)), SceneFormatError);
    std::vector<const Mesh *> meshes;
    target.GetAllMeshes(meshes);
    EXPECT_EQ(meshes.size(), 1u);
    EXPECT_FALSE(target.HasLight());
    EXPECT_FALSE(target.HasCurve());
    EXPECT_EQ(target.GetModifyFlag(), Scene::MODIFY_NONE);

    std::vector<uint8_t> whole = bytes;
    FillSceneContent(&target, std::make_shared<MemoryDataStream>(whole));
    // The vector still holds the mesh found earlier. Expecting 3 and not 4 relies on GetAllMeshes
    // replacing the old contents rather than adding to them.
    target.GetAllMeshes(meshes);
    EXPECT_EQ(meshes.size(), 3u); // its own and the two stored
    EXPECT_TRUE(target.GetLight("lamp"));
    EXPECT_EQ(target.Id(), "target");
}

// The bytes of a stored int parameter record: its name, type code 0 and
// value.
std::vector<uint8_t> IntParameterRecord(const std::string &name, int32_t value) {
    std::vector<uint8_t> record;
    const uint64_t length = name.size();
    const int32_t type = GRAPH_DATA_INT;
    // The numbers are copied as they lie in memory, which gives the file's low-byte-first order on
    // a little-endian machine.
    for (const auto &[data, size] : {std::pair<const void *, size_t>{&length, 8}, {name.data(), name.size()},
                                     {&type, 4}, {&value, 4}})
        record.insert(record.end(), static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
    return record;
}

// The file as a version-1 writer wrote it: version 1 in the header and no
// "uv_origin" in the texture nodes (taken out of each, with its node's
// parameter count lowered; the count sits just before the node's first
// parameter, "alphaOffset").
std::vector<uint8_t> AsVersion1(std::vector<uint8_t> bytes) {
    bytes[0] = 1;
    // The value 0 is part of the pattern, so a node with another origin would not be found and
    // would show up in the count checked at the end.
    const std::vector<uint8_t> origin = IntParameterRecord("uv_origin", 0);
    const std::string first = "alphaOffset";
    // The stored form of the name is 19 bytes: the length 11 in the lowest of eight bytes, then
    // the letters. Setting one byte is enough for any name shorter than 256 letters.
    std::vector<uint8_t> firstName(8 + first.size(), 0);
    firstName[0] = static_cast<uint8_t>(first.size());
    std::copy(first.begin(), first.end(), firstName.begin() + 8);
    size_t removed = 0;
    // Erasing from a vector invalidates iterators behind the cut, so each pass searches again from
    // the beginning. Each pass removes one match, so the loop comes to an end.
    for (auto at = std::search(bytes.begin(), bytes.end(), origin.begin(), origin.end()); at != bytes.end();
         at = std::search(bytes.begin(), bytes.end(), origin.begin(), origin.end())) {
        // Takes the last match before the origin, which belongs to the same node; the first match
        // in the file could belong to an earlier texture node. If there is none, find_end returns
        // the end of the range, here `at`.
        const auto params = std::find_end(bytes.begin(), at, firstName.begin(), firstName.end());
        EXPECT_NE(params, at) << "no parameter list before the texture node's uv_origin";
        // EXPECT_NE reports the failure but carries on. Without the break the code would alter
        // bytes that are no parameter count.
        if (params == at) break;
        uint64_t count = 0;
        // The count is the 64-bit number directly before the first parameter. It has to drop by
        // one with the record, or the reader would take the bytes that follow as another
        // parameter.
        std::memcpy(&count, &*(params - 8), 8);
        --count;
        std::memcpy(&*(params - 8), &count, 8);
        bytes.erase(at, at + static_cast<std::ptrdiff_t>(origin.size()));
        ++removed;
    }
    // This ties the helper to the scene of the test below, which has one texture node in its
    // material and one in its dome light. A scene with another number of texture nodes would fail
    // here.
    EXPECT_EQ(removed, 2u) << "the material's and the dome's texture nodes";
    return bytes;
}

// Returns -1 both when the graph has no such node and when the node has no "uv_origin" input. The
// expected origins come from the TextureOrigin enum.
int StoredOrigin(const NodeGraph &graph, const std::string &node) {
    const auto &nodes = graph.Nodes();
    const auto found = nodes.find(node);
    if (found == nodes.end()) return -1;
    const auto param = found->second->Inputs().find("uv_origin");
    return param == found->second->Inputs().end() ? -1 : param->second.intValue;
}

// Files written before format version 2 were made for a texture lookup that
// read uv (0, 0) at the image's top row: read back, their texture nodes keep
// that order (and so their look), in materials and lights alike; files of
// version 2 keep the lower-left origin every host uses.
TEST(SceneDescription, Version1FilesKeepTheirTextureOrder) {
    Scene scene("textured", true);
    std::shared_ptr<GraphMaterial> look = GraphMaterial::Create("look");
    ASSERT_TRUE(look->CreateNode("standard_surface", "surface"));
    ASSERT_TRUE(look->CreateNode("tex2d", "t"));
    look->Node("t")->SetValue("texture", std::string("corners.png"), false);
    look->ConnectNodes("t", "out", "surface", "base_color");
    look->SetRoot("surface");
    scene.AddMaterial(look);
    std::shared_ptr<Light> dome = Light::CreateLight("dome");
    dome->type = Light::DOME;
    ASSERT_TRUE(dome->CreateNode("tex2d", "tex"));
    dome->Node("tex")->SetValue("texture", std::string("sky.exr"), false);
    dome->ConnectNodes("tex", "out", "dome", "emission");
    scene.AddLight(dome);

    const std::vector<uint8_t> current = SaveToBytes(scene);
    const std::vector<uint8_t> old = AsVersion1(current);
    // Two records of 25 bytes are gone, so the old form is 50 bytes shorter.
    ASSERT_LT(old.size(), current.size());
    // Each pair holds a file and the origin its texture nodes must have after reading. Both files
    // come from the same scene, so the difference in the result stems from the version and the
    // removed parameter.
    for (const auto &[bytes, origin] : {std::pair{current, TextureOrigin::lowerLeft}, {old, TextureOrigin::topRow}}) {
        SCOPED_TRACE(testing::Message() << "version " << int(bytes[0]));
        const std::unique_ptr<Scene> read = Parse(bytes);
        const auto *material = dynamic_cast<const GraphMaterial *>(FindMaterial(*read, "look"));
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(StoredOrigin(*material, "t"), static_cast<int>(origin));
        const std::shared_ptr<Light> light = read->GetLight("dome");
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(StoredOrigin(*light, "tex"), static_cast<int>(origin));
        EXPECT_EQ(StoredOrigin(*light, "dome"), -1) << "only texture nodes carry an origin";
        // Written again, a file read from version 1 keeps the order it was
        // given in version 2.
        const std::unique_ptr<Scene> again = Parse(SaveToBytes(*read));
        const auto *rewritten = dynamic_cast<const GraphMaterial *>(FindMaterial(*again, "look"));
        ASSERT_NE(rewritten, nullptr);
        EXPECT_EQ(StoredOrigin(*rewritten, "t"), static_cast<int>(origin));
    }
}

// Files written before format version 4 hold no curve basis (their curve
// records end with the strand sizes): they still read, every curve with the
// default strand basis and its points as stored.
TEST(SceneDescription, CurvesOfVersion3FilesReadAsStrands) {
    const std::unique_ptr<Scene> original = MakeTestScene(false);
    // Version 3 is also older than the film offset, so the camera blocks have to be shortened too.
    // This happens before the size is noted, so the later difference of 3 counts just the basis
    // bytes, one for each curve.
    std::vector<uint8_t> old = WithoutCameraOffsets(SaveToBytes(*original), {"main", "side"});
    const size_t current = old.size();
    std::vector<const Curve *> curves;
    original->GetAllCurves(curves);
    ASSERT_EQ(curves.size(), 3u);
    for (const Curve *c : curves) {
        // The position is looked up anew in the shortened buffer for each curve, because every
        // erase moves the bytes behind it.
        const size_t at = CurveBasisOffset(old, *c);
        ASSERT_LT(at, old.size()) << c->id;
        old.erase(old.begin() + static_cast<std::ptrdiff_t>(at));
    }
    old[0] = 3;
    ASSERT_EQ(old.size(), current - 3);
    const std::unique_ptr<Scene> read = Parse(old);
    for (const Curve *a : curves) {
        SCOPED_TRACE(a->id);
        const std::shared_ptr<Curve> b = read->GetCurve(a->id);
        ASSERT_TRUE(b);
        // The original "ribbon" is linear and "arc" is Bezier, yet both read as strands here,
        // because the old file says nothing about the basis.
        EXPECT_EQ(b->basis, Curve::Basis::Strand);
        ASSERT_EQ(a->controlPoints.size(), b->controlPoints.size());
        EXPECT_TRUE(SameBytes(a->controlPoints.data(), b->controlPoints.data(), a->controlPoints.size() * 16));
        EXPECT_EQ(a->strandSizes, b->strandSizes);
    }
    // If the reader still took a basis byte from each curve, it would be three bytes too far along
    // after the curves and the cameras would not be found where they are.
    EXPECT_TRUE(read->GetCamera("main")) << "the sections after the curves read in place";
}

// Files written before format version 5 hold each camera block without its
// bytes 24 to 31: they read with no film offset, every other member as
// stored, and the sections after the cameras in place.
TEST(SceneDescription, CamerasOfVersion4FilesHaveNoFilmOffset) {
    const std::unique_ptr<Scene> original = MakeTestScene(false);
    const std::vector<uint8_t> current = SaveToBytes(*original);
    std::vector<uint8_t> old = WithoutCameraOffsets(current, {"main", "side"});
    // Two cameras lose 8 bytes each, which makes 16.
    ASSERT_EQ(old.size(), current.size() - 16);
    old[0] = 4;
    const std::unique_ptr<Scene> read = Parse(old);
    for (const char *name : {"main", "side"}) {
        SCOPED_TRACE(name);
        const Camera *a = original->GetCamera(name), *b = read->GetCamera(name);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->filmOffset.x, 0.0f);
        EXPECT_EQ(b->filmOffset.y, 0.0f);
        const auto *pa = reinterpret_cast<const uint8_t *>(static_cast<const KernelCamera *>(a));
        const auto *pb = reinterpret_cast<const uint8_t *>(static_cast<const KernelCamera *>(b));
        // The bytes before the gap have to be equal, and so do the last 48 of the block. If the
        // reader copied the shorter block without making room for the 8 absent bytes, those last
        // 48 would be displaced.
        EXPECT_TRUE(SameBytes(pa, pb, 24));
        EXPECT_TRUE(SameBytes(pa + 160, pb + 160, 48));
    }
}

TEST(SceneDescription, WriterRefusesGraphsItCannotStore) {
    // A node without a type token (not a shader node) cannot be stored; the
    // writer refuses before writing anything.
    class PlainNode : public GraphNode {
    public:
        PlainNode() : GraphNode("plain") {}
    };
    // Deriving from Light gives access to its node map, so the plain node can be put in directly
    // and not through CreateNode, which is given a type token. The map key equals the node's own
    // name.
    class OpenLight : public Light {
    public:
        OpenLight() : Light("odd") {}
        void AddPlain() { nodes["plain"] = std::make_unique<PlainNode>(); }
    };
    Scene scene("s", true);
    auto light = std::make_shared<OpenLight>();
    light->AddPlain();
    scene.AddLight(light);
    std::vector<uint8_t> bytes;
    // A graph that cannot be stored is a mistake in the argument, so the writer raises
    // std::invalid_argument; SceneFormatError is what the tests expect from reading bad data.
    EXPECT_THROW(SceneDescription::SerializeScene(&scene, std::make_shared<MemoryDataStream>(bytes)),
                 std::invalid_argument);
    // Not even the header may be written, so the check of all graphs has to come before the first
    // output. Otherwise a refused save would leave a partial file behind.
    EXPECT_TRUE(bytes.empty());
}

TEST(SceneDescription, RenderSettingsRecordRoundTrip) {
    // Fields are set to distinct values where possible, so that two fields swapped in writing or
    // reading would show. `bloom` and `upscale` stay unset and must come back false.
    RenderSettingsRecord r;
    r.settings.setBool("jit", true);
    r.settings.setInt("width", 640);
    r.filterType = 2;
    r.lightSamplerType = 4;
    r.filterSizeFloat = 1.5f;
    r.shadowBias = 1e-3f;
    r.depth = 9;
    r.useACEScg = true;
    r.aoDistance = 4.0f;
    r.glossyFilter = 0.0f;
    r.directClamp = 3.0f;
    r.indirectClamp = 5.0f;
    r.fog = true;
    r.fogDensity = 0.7f;
    r.fogPhase = 0.3f;
    r.resourceOptimization = 2;
    r.photonRange = 50;
    r.photonUseGuide = false;
    r.sampler = 1;
    r.dataFormat = 16;
    r.denoise = true;
    r.lut = true;
    r.bloomScale = 2.0f;
    r.bloomIntensity = 3.0f;
    r.bloomThreshold = 4.0f;

    std::vector<uint8_t> bytes;
    // One stream serves for both directions. Writing appends to `bytes`, and the read that follows
    // starts at the beginning without a rewind.
    auto stream = std::make_shared<MemoryDataStream>(bytes);
    SceneDescription::SerializeRenderSettings(&r, stream);
    // Text, 18 typed fields (4 of 1 byte, 14 of 4 bytes), 4 switches, 3 floats.
    EXPECT_EQ(bytes.size(), 8 + r.settings.serialize().size() + 4 * 1 + 14 * 4 + 4 + 3 * 4);
    const RenderSettingsRecord b = SceneDescription::DeserializeRenderSettingsRecord(stream);
    EXPECT_TRUE(b.settings.getBool("jit", false));
    EXPECT_EQ(b.settings.getInt("width", 0), 640);
    // The keys the render node relies on are made present with defaults.
    EXPECT_EQ(b.settings.getInt("height", 0), 1080);
    EXPECT_EQ(b.settings.getInt("sample_count", 0), 1024);
    // The fallback is the opposite of the expected value, so false can come just from a key that
    // is present. The same holds for the fallbacks 0 and "x" around it.
    EXPECT_FALSE(b.settings.getBool("sync", true));
    EXPECT_EQ(b.settings.getString("output_image_file_path", "x"), "");
    EXPECT_EQ(b.filterType, 2);
    EXPECT_EQ(b.lightSamplerType, 4);
    EXPECT_EQ(b.filterSizeFloat, 1.5f);
    EXPECT_EQ(b.shadowBias, 1e-3f);
    EXPECT_EQ(b.depth, 9);
    EXPECT_TRUE(b.useACEScg);
    EXPECT_EQ(b.aoDistance, 4.0f);
    EXPECT_EQ(b.glossyFilter, 0.0f);
    EXPECT_EQ(b.directClamp, 3.0f);
    EXPECT_EQ(b.indirectClamp, 5.0f);
    EXPECT_TRUE(b.fog);
    EXPECT_EQ(b.fogDensity, 0.7f);
    EXPECT_EQ(b.fogPhase, 0.3f);
    EXPECT_EQ(b.resourceOptimization, 2);
    EXPECT_EQ(b.photonRange, 50);
    EXPECT_FALSE(b.photonUseGuide);
    EXPECT_EQ(b.sampler, 1);
    EXPECT_EQ(b.dataFormat, 16);
    EXPECT_TRUE(b.denoise);
    EXPECT_FALSE(b.bloom);
    EXPECT_FALSE(b.upscale);
    EXPECT_TRUE(b.lut);
    EXPECT_EQ(b.bloomScale, 2.0f);
    EXPECT_EQ(b.bloomIntensity, 3.0f);
    EXPECT_EQ(b.bloomThreshold, 4.0f);
}

TEST(SceneDescription, RenderSettingsThroughTheRenderCoreClass) {
    RenderSettings rs;
    // The values cover the different parts of the payload: a keyed setting that travels in the
    // text, typed fields, and a post-process switch and float.
    rs.setBool("motionBlur", true);
    rs.depth = 12;
    rs.usePCG32Sampler = true;
    rs.resourceOptimization = 3;
    rs.postProcess.bloom = true;
    rs.postProcess.bloomThreshold = 0.5f;
    rs.postProcess.setBool("not_sent", true); // the post-process map does not travel
    std::vector<uint8_t> bytes;
    auto stream = std::make_shared<MemoryDataStream>(bytes);
    SceneDescription::SerializeRenderSettings(&rs, stream);
    const RenderSettings back = SceneDescription::DeserializeRenderSettings(stream);
    EXPECT_TRUE(back.getBool("motionBlur", false));
    EXPECT_EQ(back.depth, 12);
    EXPECT_TRUE(back.usePCG32Sampler);
    EXPECT_EQ(back.resourceOptimization, 3u);
    EXPECT_TRUE(back.postProcess.bloom);
    EXPECT_EQ(back.postProcess.bloomThreshold, 0.5f);
    EXPECT_FALSE(back.postProcess.getBool("not_sent", false));
    // The bias was not set above, so it is compared with the sender's own value; the test stays
    // valid if that default changes.
    EXPECT_EQ(back.shadowBias, rs.shadowBias);
}

TEST(SceneDescription, BadRenderSettingsTextIsRefused) {
    // The three texts fail at different stages: parsing, the type of a single value, and the shape
    // of the whole, which is valid JSON but an array and not an object.
    const struct {
        const char *text;
        const char *why;
    } cases[] = {
        {"{not json", "not JSON"},
        {"{\"width\": \"wide\"}", "a key of the wrong type"},
        {"[1, 2]", "not an object"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes;
        auto stream = std::make_shared<MemoryDataStream>(bytes);
        Serde<std::string>::serialize(*stream, c.text);
        // The typed fields need 76 bytes, so 200 are more than enough and the refusal cannot come
        // from running out of data. The stream refers to this vector, so it sees the bytes added
        // after it was created.
        bytes.resize(bytes.size() + 200, 0); // room for the typed fields
        try {
            SceneDescription::DeserializeRenderSettingsRecord(stream);
            FAIL();
        } catch (const SceneFormatError &e) {
            // The offset names the start of the text field, not the position of the faulty
            // character inside it.
            EXPECT_EQ(e.field(), "render settings text");
            EXPECT_EQ(e.offset(), 0u);
        }
    }
}

TEST(SceneDescription, AovPayloadsFollowOneAnother) {
    std::vector<uint8_t> bytes;
    auto stream = std::make_shared<MemoryDataStream>(bytes);
    SceneDescription::SerializeAovs({"beauty", "diffuse_d_*", "normal"}, stream);
    // An empty list still has to leave a mark in the stream. If it wrote nothing, the next read
    // would take the "depth" entry for this list.
    SceneDescription::SerializeAovs({}, stream);
    SceneDescription::SerializeAov("depth", stream);
    SceneDescription::SerializeImageBuffer({1.0f, -2.0f, 3.5f, 0.0f}, stream);
    SceneDescription::SerializeImageBuffer({}, stream);
    // The reads have to follow the order of the writes exactly, since each one starts where the
    // previous one stopped.
    EXPECT_EQ(SceneDescription::DeserializeAovs(stream), (std::vector<std::string>{"beauty", "diffuse_d_*", "normal"}));
    EXPECT_TRUE(SceneDescription::DeserializeAovs(stream).empty());
    EXPECT_EQ(SceneDescription::DeserializeAov(stream), "depth");
    EXPECT_EQ(SceneDescription::DeserializeImageBuffer(stream), (std::vector<float>{1.0f, -2.0f, 3.5f, 0.0f}));
    EXPECT_TRUE(SceneDescription::DeserializeImageBuffer(stream).empty());
    // All five payloads have been read, so a further read has to throw and must not return an
    // empty name.
    EXPECT_THROW(SceneDescription::DeserializeAov(stream), SceneFormatError);
}

// Gives each test a directory of its own, created before it runs and removed with all its files
// afterwards, whether the test passed or not.
class SceneFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart, and the test name
        // keeps tests within one process apart.
        dir = std::filesystem::temp_directory_path() /
              ("orvane_kss_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Builds the name alone and creates no file, so tests can also use it for files that are meant
    // to be missing.
    std::string Path(const std::string &file) const { return (dir / file).string(); }
    std::filesystem::path dir;
};

TEST_F(SceneFiles, LoadSceneChoosesByFileName) {
    const std::unique_ptr<Scene> original = MakeTestScene();
    // The second name ends in ".bak" and still has to load as a scene, so the choice does not
    // depend on the last extension alone.
    for (const std::string file : {"scene.kss", "scene.kss.bak"}) {
        SCOPED_TRACE(file);
        const std::string path = Path(file);
        {
            // The inner block ends the life of the stream, and closing it explicitly reports
            // whether the data was written. Both have to happen before the same file is opened for
            // reading.
            auto stream = std::make_shared<FileDataStream>(path, std::ios::out | std::ios::binary);
            SceneDescription::SerializeScene(original.get(), stream);
            ASSERT_TRUE(stream->close_stream());
        }
        std::unique_ptr<Scene> loaded(SceneDescription::LoadScene(path, "ignored"));
        ASSERT_TRUE(loaded);
        // For this kind of file the scene is named after its path and the second argument has no
        // effect. For the ".ass" name below it is the other way round.
        EXPECT_EQ(loaded->Id(), path);
        EXPECT_TRUE(loaded->GetMesh("quad"));
        EXPECT_TRUE(loaded->GetCamera("main"));
    }
    // No such file exists, so getting an empty scene and no error shows that LoadScene does not
    // open it.
    std::unique_ptr<Scene> archive(SceneDescription::LoadScene(Path("never_opened.ass"), "archive"));
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->Id(), "archive");
    EXPECT_FALSE(archive->HasMesh());
    // An unknown file type gives null, while a known type whose file is missing throws, as the end
    // of the test shows. Callers have to deal with both.
    EXPECT_EQ(SceneDescription::LoadScene(Path("scene.obj"), "x"), nullptr);
    // This name is shorter than ".kss" itself, so the comparison of names has to cope with fewer
    // letters than it looks for.
    EXPECT_EQ(SceneDescription::LoadScene(".ks", "x"), nullptr);
    try {
        SceneDescription::LoadScene(Path("missing.kss"), "x");
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Failed to open file");
    }
}

// A creased cube (every edge infinitely sharp) subdivides to the cube
// itself, area 24, where the smooth cage shrinks. Saved to a file and loaded
// again it keeps its tags and subdivides to the same surface, vertex for
// vertex; written by a version 2 writer (no tags in its records) it reads
// with the default rules, as such files were always refined.
TEST_F(SceneFiles, ACreasedCubeSubdividesAlikeAfterSavingAndLoading) {
    Scene scene("creased", true);
    auto cube = std::make_shared<Mesh>("cube");
    MakeSharpCubeCage(*cube);
    cube->subdivisionLevel = 3;
    // The corner gives the corner lists something to carry as well. It does not change the shape,
    // because the edges meeting there are infinitely sharp already.
    cube->subdivisionTags.cornerVertices = {0};
    cube->subdivisionTags.cornerSharpness = {10.0f};
    scene.AddMesh(cube);
    const std::unique_ptr<Mesh> refined = cube->GenerateSubdividedMesh();
    // Each level splits a quad into four, so three levels give 6 * 4 * 4 * 4 = 384 faces, which is
    // 6 shifted left by 6.
    ASSERT_EQ(refined->faceVertexCounts.size(), 6u << 6);
    // An area of 24 is that of a cube with edges of length 2: six faces of 2 * 2. The tolerance is
    // relative, one millionth of the area.
    EXPECT_NEAR(SurfaceArea(*refined), 24.0, 24.0 * 1e-6);

    const std::string path = Path("cube.kss");
    {
        auto stream = std::make_shared<FileDataStream>(path, std::ios::out | std::ios::binary);
        SceneDescription::SerializeScene(&scene, stream);
        ASSERT_TRUE(stream->close_stream());
    }
    const std::unique_ptr<Scene> loaded(SceneDescription::LoadScene(path, "loaded"));
    ASSERT_TRUE(loaded);
    const std::shared_ptr<Mesh> read = loaded->GetMesh("cube");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->subdivisionTags.creaseVertexPairs, cube->subdivisionTags.creaseVertexPairs);
    EXPECT_EQ(read->subdivisionTags.cornerVertices, cube->subdivisionTags.cornerVertices);
    const std::unique_ptr<Mesh> again = read->GenerateSubdividedMesh();
    // std::equal below takes its length from the first range alone, so the sizes have to match
    // before it runs.
    ASSERT_EQ(again->vertices.size(), refined->vertices.size());
    EXPECT_TRUE(std::equal(again->vertices.begin(), again->vertices.end(), refined->vertices.begin(),
                           [](const float3 &a, const float3 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }));
    EXPECT_EQ(again->faceVertexIndices, refined->faceVertexIndices);
    EXPECT_NEAR(SurfaceArea(*again), 24.0, 24.0 * 1e-6);

    // Version 2 lacks more than the tags, but this scene has no curves, cameras or texture nodes
    // whose records changed in other versions. Removing the tags of its single mesh is therefore
    // enough.
    std::vector<uint8_t> old = SaveToBytes(scene);
    const std::vector<uint8_t> tags = StoredTags(cube->subdivisionTags);
    const auto at = std::search(old.begin(), old.end(), tags.begin(), tags.end());
    // If the pattern were not found, the erase below would work on the end of the vector, so the
    // test has to stop here.
    ASSERT_NE(at, old.end());
    old.erase(at, at + static_cast<std::ptrdiff_t>(tags.size()));
    old[0] = 2;
    const std::unique_ptr<Scene> fromVersion2 = Parse(old);
    const std::shared_ptr<Mesh> plain = fromVersion2->GetMesh("cube");
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->subdivisionTags.creaseVertexPairs.empty());
    EXPECT_EQ(plain->subdivisionTags.boundary, SubdivisionTags::Boundary::EdgeAndCorner);
    EXPECT_EQ(plain->vertices.size(), 8u);
    // The limit of 23 leaves a clear gap to the 24 of the creased cube, so rounding cannot decide
    // the result.
    EXPECT_LT(SurfaceArea(*plain->GenerateSubdividedMesh()), 23.0) << "the smooth cage shrinks";
}

TEST_F(SceneFiles, TruncatedFileFailsAtOnceWithAReadMessage) {
    const std::string path = Path("cut.kss");
    const std::vector<uint8_t> bytes = SaveToBytes(*MakeTestScene());
    {
        std::ofstream out(path, std::ios::binary);
        // Three bytes less cut into the last camera, the final section of the file, so everything
        // before it still reads.
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size() - 3));
    }
    try {
        // The pointer is owned at once, so a scene that loaded against expectation is released
        // before the test reports the failure.
        std::unique_ptr<Scene> s(SceneDescription::LoadScene(path, "x"));
        FAIL();
    } catch (const SceneFormatError &e) {
        // The message has to name the section that was being read and must not speak of writing,
        // although the same stream class also serves for saving.
        EXPECT_THAT(e.what(), HasSubstr("camera"));
        EXPECT_THAT(e.what(), ::testing::Not(HasSubstr("write")));
    }
}

} // namespace
} // namespace orvane
