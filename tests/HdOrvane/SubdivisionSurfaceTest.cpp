// USD meshes reach the renderer as the mesh schema defines their surfaces,
// through real UsdImaging and the delegate: a subdivisionScheme other than
// "none" is refined with the prim's creases, corners, holes and rules, to
// the delegate's "subdivisionLevel" (the renderer's own attributes win), its
// primvars follow their interpolations and its authored normals are
// ignored; a polygonal mesh without normals renders faceted. Checked by
// what the surfaces are by definition (a cube with infinitely sharp edges is
// the cube, a hole takes its face's area, a grid without boundary
// interpolation keeps only its inner face), by the limit surface evaluated
// independently with OpenSubdiv's patch tables, and by renders: every face
// of a faceted cube reads its own lambert cosine, and a USD sphere handed
// over by the legacy delegate has its cage's limit surface's silhouette.

#include "Support/Concat.h"
#include "Support/HydraSession.h"
#include "Support/PathBudget.h"

#include "HdKsRenderSettings.h"
#include "Internal/Support/LogCapture.h"
#include "Scene/Mesh.h"
#include "Scene/Support/SurfaceMeasures.h"

#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/types.h>
#include <pxr/base/vt/value.h>
#include <pxr/imaging/hd/changeTracker.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/prim.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace orvane::test {
namespace {

using compute::float3;
using compute::float4;
using Tags = SubdivisionTags;
using test::Vec3d;

class SubdivisionSurface : public HydraPopulationTest {};

std::string Floats(const std::vector<float> &values) {
    std::ostringstream out;
    out << "[";
    for (size_t i = 0; i < values.size(); ++i) out << (i ? ", " : "") << values[i];
    return out.str() + "]";
}

template <typename T>
std::string Ints(const std::vector<T> &values) {
    std::ostringstream out;
    out << "[";
    for (size_t i = 0; i < values.size(); ++i) out << (i ? ", " : "") << values[i];
    return out.str() + "]";
}

std::string Repeated(const std::string &item, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += (i ? ", " : "") + item;
    return out;
}

// A Mesh prim of the cage's points and faces, with `extra` inside it.
std::string MeshText(const std::string &name, const Mesh &cage, const std::string &extra = {}) {
    std::ostringstream points;
    points << "[";
    for (size_t i = 0; i < cage.vertices.size(); ++i) {
        const float3 &p = cage.vertices[i];
        points << (i ? ", " : "") << "(" << p.x << ", " << p.y << ", " << p.z << ")";
    }
    points << "]";
    return "def Mesh \"" + name + "\"\n{\n    int[] faceVertexCounts = " + Ints(cage.faceVertexCounts) +
           "\n    int[] faceVertexIndices = " + Ints(cage.faceVertexIndices) + "\n    point3f[] points = " +
           points.str() + "\n" + extra + "}\n";
}

Mesh CubeCage() {
    Mesh cube("cage");
    MakeCubeCage(cube);
    return cube;
}

// A far camera looking down -z at the origin, its film `width` scene units
// wide at the origin.
std::string FarCamera(float width) {
    constexpr float distance = 100.0f;
    std::ostringstream out;
    out << "def Camera \"camera\"\n{\n    float focalLength = " << 10.0f * distance
        << "\n    float horizontalAperture = " << 10.0f * width << "\n    float verticalAperture = " << 10.0f * width
        << "\n    float2 clippingRange = (1, 1000)\n    double3 xformOp:translate = (0, 0, " << distance
        << ")\n    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n";
    return out.str();
}

std::string StageOf(const std::string &prims) {
    return "#usda 1.0\n(\n    upAxis = \"Y\"\n)\ndef Xform \"World\"\n{\n" + prims + "}\n";
}

std::shared_ptr<Mesh> SyncedMesh(HydraSession &session, const std::string &path) {
    session.Sync();
    return session.CoreScene().GetMesh(path);
}

// The cube's twelve edges written three ways: as twelve creases of one edge,
// as six runs (the two square loops and the four upright edges) with one
// sharpness each, and as those runs with one sharpness per edge.
struct CreaseText {
    const char *name;
    std::string text;
};
std::vector<CreaseText> SharpCubeCreases() {
    const std::vector<uint32_t> pairs = CubeEdgePairs();
    const std::string runs = "    int[] creaseIndices = [0, 1, 3, 2, 0, 4, 5, 7, 6, 4, 0, 4, 1, 5, 2, 6, 3, 7]\n"
                             "    int[] creaseLengths = [5, 5, 2, 2, 2, 2]\n";
    return {
        {"one edge each", "    int[] creaseIndices = " + Ints(pairs) + "\n    int[] creaseLengths = " +
                              Ints(std::vector<int>(12, 2)) + "\n    float[] creaseSharpnesses = " +
                              Floats(std::vector<float>(12, 10.0f)) + "\n"},
        {"runs, one sharpness each", runs + "    float[] creaseSharpnesses = " + Floats(std::vector<float>(6, 10.0f)) + "\n"},
        {"runs, one sharpness per edge", runs + "    float[] creaseSharpnesses = " + Floats(std::vector<float>(12, 10.0f)) + "\n"},
    };
}

TEST_P(SubdivisionSurface, InfinitelySharpCreasesAndHolesShapeTheRefinedCube) {
    for (const CreaseText &creases : SharpCubeCreases()) {
        SCOPED_TRACE(creases.name);
        HydraSession session(StageFromText(StageOf(MeshText("cube", CubeCage(), creases.text) +
                                                   MeshText("holed", CubeCage(), creases.text +
                                                            "    int[] holeIndices = [0]\n"))),
                             GetParam());
        const std::shared_ptr<Mesh> cube = SyncedMesh(session, "/World/cube");
        ASSERT_NE(cube, nullptr);
        EXPECT_EQ(cube->subdivisionLevel, 2) << "the setting's default";
        EXPECT_EQ(cube->subdivisionScheme, 1);
        const auto refined = cube->GenerateSubdividedMesh();
        EXPECT_EQ(refined->faceVertexCounts.size(), 6u * 16u);
        EXPECT_NEAR(SurfaceArea(*refined), 24.0, 24.0 * 1e-6);
        EXPECT_NEAR(EnclosedVolume(*refined), 8.0, 8.0 * 1e-6);
        const auto holed = session.CoreScene().GetMesh("/World/holed")->GenerateSubdividedMesh();
        EXPECT_NEAR(SurfaceArea(*holed), 20.0, 20.0 * 1e-6) << "the hole takes one face's area";
    }
}

TEST_P(SubdivisionSurface, TheLevelSettingReachesTheSurfaceAndTheRendererAttributesWin) {
    const std::string own = "    int primvars:KS:Subdivide = 1\n";
    HydraSession session(StageFromText(StageOf(MeshText("cube", CubeCage()) + MeshText("own", CubeCage(), own) +
                                               MeshText("polygons", CubeCage(),
                                                        "    uniform token subdivisionScheme = \"none\"\n"))),
                         GetParam());
    const std::shared_ptr<Mesh> cube = SyncedMesh(session, "/World/cube");
    const std::shared_ptr<Mesh> ownLevel = session.CoreScene().GetMesh("/World/own");
    const std::shared_ptr<Mesh> polygons = session.CoreScene().GetMesh("/World/polygons");
    ASSERT_TRUE(cube && ownLevel && polygons);
    EXPECT_EQ(ownLevel->subdivisionLevel, 1);
    EXPECT_EQ(polygons->subdivisionLevel, 0);

    // A new level reaches the surfaces that follow the setting, without a
    // sync; the one with a level of its own and the polygons keep theirs.
    const double limit = CatmullClarkLimitArea(CubeCage());
    session.Setting("subdivisionLevel", PXR_NS::VtValue(4));
    EXPECT_EQ(cube->subdivisionLevel, 4);
    EXPECT_EQ(ownLevel->subdivisionLevel, 1);
    EXPECT_EQ(polygons->subdivisionLevel, 0);
    EXPECT_NEAR(SurfaceArea(*cube->GenerateSubdividedMesh()), limit, 0.005 * limit)
        << "level 4 is within 0.5 % of the limit surface's area";
    // Values that are no level are refused; the level stays.
    LogCapture log;
    for (const PXR_NS::VtValue &bad : {PXR_NS::VtValue(16), PXR_NS::VtValue(-1), PXR_NS::VtValue(std::string("3"))})
        session.Setting("subdivisionLevel", bad);
    EXPECT_EQ(cube->subdivisionLevel, 4);
    EXPECT_THAT(log.Text(), testing::HasSubstr("takes a whole number from 0 to 15"));
    // Level 0 renders the cage; a sync keeps the setting's level.
    session.Setting("subdivisionLevel", PXR_NS::VtValue(0));
    EXPECT_EQ(cube->subdivisionLevel, 0);
    session.Tracker().MarkRprimDirty(PXR_NS::SdfPath("/World/cube"), PXR_NS::HdChangeTracker::DirtyTopology);
    session.Sync();
    EXPECT_EQ(cube->subdivisionLevel, 0);
}

TEST_P(SubdivisionSurface, TheLevelGivenAsTextOrWhenTheDelegateIsMadeReachesTheSurface) {
    // As a command line's "--set subdivisionLevel=3" gives it: as text, for
    // the settings the delegate is made with.
    const std::optional<PXR_NS::VtValue> three = HdKsSettingReading::DelegateSettingFromText("subdivisionLevel", "3");
    ASSERT_TRUE(three.has_value());
    for (const char *bad : {"16", "-1", "2.5", "two", ""})
        EXPECT_THROW(HdKsSettingReading::DelegateSettingFromText("subdivisionLevel", bad), std::invalid_argument) << bad;
    EXPECT_FALSE(HdKsSettingReading::DelegateSettingFromText("depth", "3").has_value()) << "the core's setting";

    PXR_NS::HdRenderSettingsMap settings;
    settings[PXR_NS::TfToken("subdivisionLevel")] = *three;
    HydraSession session(StageFromText(StageOf(MeshText("cube", CubeCage()))), GetParam(), "HdKsCPUPlugin", settings);
    const std::shared_ptr<Mesh> cube = SyncedMesh(session, "/World/cube");
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->subdivisionLevel, 3);
}

TEST_P(SubdivisionSurface, TheSchemasRulesReachTheCoreSurface) {
    const struct {
        const char *attribute;
        std::string text;
        bool (*holds)(const Mesh &);
    } cases[] = {
        {"fallbacks", "", [](const Mesh &m) {
             return m.subdivisionScheme == 1 && m.subdivisionTags.boundary == Tags::Boundary::EdgeAndCorner &&
                    m.subdivisionTags.faceVarying == Tags::FaceVaryingLinear::CornersPlus1 &&
                    m.subdivisionTags.triangles == Tags::TriangleRule::CatmullClark &&
                    m.subdivisionTags.creasing == Tags::Creasing::Uniform;
         }},
        {"loop", "    uniform token subdivisionScheme = \"loop\"\n", [](const Mesh &m) { return m.subdivisionScheme == 2; }},
        {"bilinear", "    uniform token subdivisionScheme = \"bilinear\"\n",
         [](const Mesh &m) { return m.subdivisionScheme == 3; }},
        {"edgeOnly", "    token interpolateBoundary = \"edgeOnly\"\n",
         [](const Mesh &m) { return m.subdivisionTags.boundary == Tags::Boundary::EdgeOnly; }},
        {"boundary none", "    token interpolateBoundary = \"none\"\n",
         [](const Mesh &m) { return m.subdivisionTags.boundary == Tags::Boundary::None; }},
        {"face-varying none", "    token faceVaryingLinearInterpolation = \"none\"\n",
         [](const Mesh &m) { return m.subdivisionTags.faceVarying == Tags::FaceVaryingLinear::None; }},
        {"cornersOnly", "    token faceVaryingLinearInterpolation = \"cornersOnly\"\n",
         [](const Mesh &m) { return m.subdivisionTags.faceVarying == Tags::FaceVaryingLinear::CornersOnly; }},
        {"cornersPlus2", "    token faceVaryingLinearInterpolation = \"cornersPlus2\"\n",
         [](const Mesh &m) { return m.subdivisionTags.faceVarying == Tags::FaceVaryingLinear::CornersPlus2; }},
        {"boundaries", "    token faceVaryingLinearInterpolation = \"boundaries\"\n",
         [](const Mesh &m) { return m.subdivisionTags.faceVarying == Tags::FaceVaryingLinear::Boundaries; }},
        {"all", "    token faceVaryingLinearInterpolation = \"all\"\n",
         [](const Mesh &m) { return m.subdivisionTags.faceVarying == Tags::FaceVaryingLinear::All; }},
        {"smooth triangles", "    token triangleSubdivisionRule = \"smooth\"\n",
         [](const Mesh &m) { return m.subdivisionTags.triangles == Tags::TriangleRule::Smooth; }},
        {"corners", "    int[] cornerIndices = [0, 7]\n    float[] cornerSharpnesses = [10, 2.5]\n", [](const Mesh &m) {
             return m.subdivisionTags.cornerVertices == std::vector<uint32_t>{0, 7} &&
                    m.subdivisionTags.cornerSharpness == std::vector<float>{10.0f, 2.5f};
         }},
    };
    std::string prims;
    for (size_t i = 0; i < std::size(cases); ++i) prims += MeshText(Numbered("m", i), CubeCage(), cases[i].text);
    HydraSession session(StageFromText(StageOf(prims)), GetParam());
    session.Sync();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::shared_ptr<Mesh> mesh = session.CoreScene().GetMesh("/World/m" + std::to_string(i));
        ASSERT_NE(mesh, nullptr) << cases[i].attribute;
        EXPECT_TRUE(cases[i].holds(*mesh)) << cases[i].attribute;
    }
}

TEST_P(SubdivisionSurface, InterpolateBoundarySetsTheExtentOfAnOpenGrid) {
    // A planar grid of 3 x 3 quads over [-1.5, 1.5]^2: without boundary
    // interpolation the boundary faces have no surface and only the inner
    // face's limit, [-0.5, 0.5]^2, remains; with edges and corners the
    // surface reaches the grid's corners.
    Mesh grid("grid");
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) grid.vertices.push_back({c - 1.5f, r - 1.5f, 0.0f});
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 3; ++c) {
            const uint32_t v = 4 * r + c;
            grid.faceVertexCounts.push_back(4);
            grid.faceVertexIndices.insert(grid.faceVertexIndices.end(), {v, v + 1, v + 5, v + 4});
        }
    HydraSession session(StageFromText(StageOf(
                             MeshText("none", grid, "    token interpolateBoundary = \"none\"\n") +
                             MeshText("edgeAndCorner", grid, "    token interpolateBoundary = \"edgeAndCorner\"\n"))),
                         GetParam());
    session.Sync();
    for (const auto &[name, half, area] : {std::tuple{"none", 0.5, 1.0}, std::tuple{"edgeAndCorner", 1.5, 9.0}}) {
        const auto refined = session.CoreScene().GetMesh(std::string("/World/") + name)->GenerateSubdividedMesh();
        const Box box = FaceBox(*refined);
        EXPECT_NEAR(box.lo.x, -half, 1e-6) << name;
        EXPECT_NEAR(box.hi.x, half, 1e-6) << name;
        EXPECT_NEAR(box.lo.y, -half, 1e-6) << name;
        EXPECT_NEAR(box.hi.y, half, 1e-6) << name;
        EXPECT_NEAR(SurfaceArea(*refined), area, 1e-5) << name;
    }
}

TEST_P(SubdivisionSurface, PrimvarsFollowTheirInterpolationsAndNormalsTheSchema) {
    // The sharp cube (each refined face stays on its cage face) with a
    // uniform colour per face, a face-varying uv set, and authored normals,
    // which a subdivision surface ignores; the smooth cube with a varying
    // and a vertex value of 1 at vertex 0.
    const std::string spikes =
        "    float[] primvars:lin = [1, 0, 0, 0, 0, 0, 0, 0] (\n        interpolation = \"varying\"\n    )\n"
        "    float[] primvars:smooth = [1, 0, 0, 0, 0, 0, 0, 0] (\n        interpolation = \"vertex\"\n    )\n";
    const std::string primvars =
        SharpCubeCreases()[0].text +
        "    color3f[] primvars:displayColor = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0), (0, 1, 1), (1, 0, 1)] (\n"
        "        interpolation = \"uniform\"\n    )\n"
        "    texCoord2f[] primvars:st = [" + Repeated("(0, 0)", 24) + "] (\n        interpolation = \"faceVarying\"\n    )\n"
        "    normal3f[] normals = [(0, 0, 1), (0, 0, 1), (0, 0, 1), (0, 0, 1), (0, 0, 1), (0, 0, 1), (0, 0, 1), (0, 0, 1)] (\n"
        "        interpolation = \"vertex\"\n    )\n";
    const std::string authored =
        "    uniform token subdivisionScheme = \"none\"\n"
        "    normal3f[] normals = [(0, 0, 1), (0, 0, 1), (0, 0, 1), (0, 0, 1), (0, 0, 1), (0, 0, 1), (0, 0, 1), (0, 0, 1)] (\n"
        "        interpolation = \"vertex\"\n    )\n";
    HydraSession session(StageFromText(StageOf(MeshText("cube", CubeCage(), primvars) +
                                               MeshText("soft", CubeCage(), spikes) +
                                               MeshText("authored", CubeCage(), authored) +
                                               MeshText("faceted", CubeCage(),
                                                        "    uniform token subdivisionScheme = \"none\"\n"))),
                         GetParam());
    const std::shared_ptr<Mesh> cube = SyncedMesh(session, "/World/cube");
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->primvars.count("normal"), 0u) << "a subdivision surface's authored normals are ignored";
    const auto refined = cube->GenerateSubdividedMesh();
    const Mesh cage = CubeCage();

    // Uniform: each refined face has the colour of the cage face it lies on.
    const Primvar &colors = refined->primvars.at("displayColor");
    ASSERT_EQ(colors.numElements, refined->faceVertexCounts.size());
    const float3 palette[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
    for (size_t face = 0; face < refined->faceVertexCounts.size(); ++face) {
        float3 centre{0.0f};
        for (int k = 0; k < 4; ++k) centre += refined->vertices[refined->faceVertexIndices[4 * face + k]] / 4.0f;
        size_t base = 0;
        for (size_t f = 0; f < 6; ++f) {
            float3 c{0.0f};
            for (int k = 0; k < 4; ++k) c += cage.vertices[cage.faceVertexIndices[4 * f + k]] / 4.0f;
            if (compute::dot(centre, c) > 0.99f) base = f;
        }
        const float3 color = colors.Elements<float3>()[face];
        ASSERT_EQ(compute::length(color - palette[base]), 0.0f) << face;
    }
    EXPECT_EQ(refined->primvars.at("uv").numElements, refined->faceVertexIndices.size());

    // Varying is linear over the faces: the corner keeps its 1; vertex
    // values follow the surface's rules, which average the corner with its
    // neighbours.
    const std::shared_ptr<Mesh> soft = session.CoreScene().GetMesh("/World/soft");
    EXPECT_EQ(soft->subdivisionTags.linearPrimvars, std::vector<std::string>{"lin"});
    const auto softened = soft->GenerateSubdividedMesh();
    const Primvar &lin = softened->primvars.at("lin"), &smooth = softened->primvars.at("smooth");
    ASSERT_EQ(lin.numElements, softened->vertices.size());
    float linear = 0.0f, smoothed = 0.0f;
    for (uint32_t i = 0; i < lin.numElements; ++i) {
        linear = std::max(linear, lin.Elements<float>()[i]);
        smoothed = std::max(smoothed, smooth.Elements<float>()[i]);
    }
    EXPECT_EQ(linear, 1.0f);
    EXPECT_LT(smoothed, 0.8f);

    // A polygonal mesh keeps its authored normals; without them its normals
    // are its faces'.
    const std::shared_ptr<Mesh> withNormals = session.CoreScene().GetMesh("/World/authored");
    ASSERT_EQ(withNormals->primvars.count("normal"), 1u);
    EXPECT_EQ(withNormals->primvars.at("normal").varyingType, PrimvarVaryingType::PerVertex);
    const std::shared_ptr<Mesh> faceted = session.CoreScene().GetMesh("/World/faceted");
    const Primvar &normals = faceted->primvars.at("normal");
    ASSERT_EQ(normals.varyingType, PrimvarVaryingType::FaceVarying);
    ASSERT_EQ(normals.indices.size(), 24u);
    for (size_t corner = 0; corner < 24; ++corner) {
        const float3 n = normals.Elements<float3>()[normals.indices[corner]];
        float3 c{0.0f};
        for (int k = 0; k < 4; ++k) c += cage.vertices[cage.faceVertexIndices[4 * (corner / 4) + k]];
        EXPECT_NEAR(compute::dot(n, compute::normalize(c)), 1.0f, 1e-6f) << "the outward normal of face " << corner / 4;
    }
    // Moving the points turns the faceted normals with the faces.
    PXR_NS::VtVec3fArray moved;
    for (const float3 &p : cage.vertices) moved.push_back(PXR_NS::GfVec3f(p.x, p.z, -p.y)); // a quarter turn about x
    session.Stage()->GetPrimAtPath(PXR_NS::SdfPath("/World/faceted")).GetAttribute(PXR_NS::TfToken("points")).Set(moved);
    session.Sync();
    const Primvar &turned = faceted->primvars.at("normal");
    const float3 first = turned.Elements<float3>()[turned.indices[0]];
    EXPECT_NEAR(first.y, -1.0f, 1e-6f) << "face 0 faced -z and now faces -y";
}

TEST_P(SubdivisionSurface, AMeshTheSchemeCannotRefineIsReportedAndRenderedAsItsCage) {
    // Loop subdivision takes triangles only.
    LogCapture log;
    HydraSession session(StageFromText(StageOf(MeshText("quads", CubeCage(),
                                                        "    uniform token subdivisionScheme = \"loop\"\n"))),
                         GetParam());
    const std::shared_ptr<Mesh> quads = SyncedMesh(session, "/World/quads");
    ASSERT_NE(quads, nullptr);
    const auto refined = quads->GenerateSubdividedMesh();
    EXPECT_EQ(refined->faceVertexIndices, quads->faceVertexIndices);
    EXPECT_THAT(log.Text(), testing::HasSubstr("Mesh '/World/quads' cannot be refined as a Loop surface; it is rendered "
                                               "as its control cage"));
}

// The rows of a 4 x 4 matrix whose third row is `z` (a light's local +z,
// the opposite of the way it shines), as USD writes a transform.
std::string FrameAlong(const float3 &z) {
    const float3 x = compute::normalize(compute::cross(float3{0, 1, 0}, z));
    const float3 y = compute::cross(z, x);
    std::ostringstream out;
    out << "((" << x.x << ", " << x.y << ", " << x.z << ", 0), (" << y.x << ", " << y.y << ", " << y.z << ", 0), ("
        << z.x << ", " << z.y << ", " << z.z << ", 0), (0, 0, 0, 1))";
    return out.str();
}

struct Spread {
    double mean = 0.0, deviation = 0.0;
    size_t count = 0;
};
Spread SpreadOf(const std::vector<double> &values) {
    Spread s;
    s.count = values.size();
    for (double v : values) s.mean += v / static_cast<double>(values.size());
    for (double v : values) s.deviation += (v - s.mean) * (v - s.mean) / static_cast<double>(values.size());
    s.deviation = std::sqrt(s.deviation);
    return s;
}

TEST_P(SubdivisionSurface, APolygonalCubeWithoutNormalsShadesEachFaceFlat) {
    // The cube turned 30 degrees about y, seen from far along +z: its +z
    // face fills x in [-0.37, 1.37] of the film, its -x face [-1.37, -0.37]
    // (projected from 100 units). A distant light from direction L lights
    // both; each face reads albedo x irradiance x (n . L) / pi, the same over
    // the whole face, so the two faces' means stand as their cosines. The
    // cube with averaged vertex normals authored is the control: its faces
    // shade unevenly, which the same measure must see.
    constexpr float turn = 30.0f * static_cast<float>(M_PI) / 180.0f;
    const float3 light = compute::normalize(float3{-0.2f, 0.3f, 1.0f});
    const float3 front{std::sin(turn), 0.0f, std::cos(turn)}, side{-std::cos(turn), 0.0f, std::sin(turn)};
    const std::string turned = "    uniform token subdivisionScheme = \"none\"\n"
                               "    float xformOp:rotateY = 30\n    uniform token[] xformOpOrder = [\"xformOp:rotateY\"]\n";
    const std::string lightText = "def DistantLight \"sun\"\n{\n    matrix4d xformOp:transform = " + FrameAlong(light) +
                                  "\n    uniform token[] xformOpOrder = [\"xformOp:transform\"]\n}\n";
    std::string averaged = "    normal3f[] normals = [";
    for (size_t i = 0; i < 8; ++i) averaged += std::string(i ? ", " : "") + (i & 1 ? "(0.577350, " : "(-0.577350, ") +
                                              (i & 2 ? "0.577350, " : "-0.577350, ") + (i & 4 ? "0.577350)" : "-0.577350)");
    averaged += "] (\n        interpolation = \"vertex\"\n    )\n";

    constexpr int size = 64, samples = 16;
    constexpr float width = 4.0f, margin = 0.15f;
    for (const bool faceted : {true, false}) {
        SCOPED_TRACE(faceted ? "faceted" : "averaged normals");
        HydraSession session(StageFromText(StageOf(MeshText("cube", CubeCage(), turned + (faceted ? "" : averaged)) +
                                                   lightText + FarCamera(width))),
                             GetParam());
        UseRenderSettings(session, samples);
        const std::vector<float4> pixels = session.Render(size, size);
        ASSERT_EQ(pixels.size(), size_t(size * size));
        // Each face's pixels, split into its left and right halves.
        std::vector<double> faces[2][2];
        const float ranges[2][2] = {{-0.371f, 1.371f}, {-1.361f, -0.371f}};
        for (int row = 0; row < size; ++row) {
            const float y = (row + 0.5f) / size * width - width / 2;
            if (std::abs(y) > 1.0f - margin) continue;
            for (int column = 0; column < size; ++column) {
                const float x = (column + 0.5f) / size * width - width / 2;
                const float4 &p = pixels[size_t(row) * size + column];
                for (int f = 0; f < 2; ++f) {
                    const float lo = ranges[f][0] + margin, hi = ranges[f][1] - margin;
                    if (x > lo && x < hi) faces[f][x > (lo + hi) / 2].push_back((p.x + p.y + p.z) / 3.0);
                }
            }
        }
        Spread spread[2], half[2][2];
        for (int f = 0; f < 2; ++f) {
            std::vector<double> all = faces[f][0];
            all.insert(all.end(), faces[f][1].begin(), faces[f][1].end());
            spread[f] = SpreadOf(all);
            half[f][0] = SpreadOf(faces[f][0]);
            half[f][1] = SpreadOf(faces[f][1]);
            ASSERT_GT(spread[f].count, 100u);
            ASSERT_GT(spread[f].mean, 0.0);
        }
        const double expected = compute::dot(front, light) / compute::dot(side, light);
        const double ratio = spread[0].mean / spread[1].mean;
        for (int f = 0; f < 2; ++f) {
            // The halves of a face differ by no more than their noise: four
            // standard errors of the difference, and at least 0.5 %.
            const double error = std::sqrt(half[f][0].deviation * half[f][0].deviation / half[f][0].count +
                                           half[f][1].deviation * half[f][1].deviation / half[f][1].count);
            const double bound = std::max(4.0 * error * NoiseWidening(samples), 0.005 * spread[f].mean);
            const bool even = std::abs(half[f][0].mean - half[f][1].mean) < bound;
            EXPECT_EQ(even, faceted) << "face " << f << ": halves " << half[f][0].mean << " and " << half[f][1].mean;
        }
        if (faceted) {
            EXPECT_NEAR(ratio, expected, 0.01 * expected);
        }
    }
}

// The area the surface covers seen from (0, 0, `distance`) looking down -z,
// in the plane z = 0: the polar outline (the farthest projected point in
// each of 180 directions around the axis) of points spread over every patch
// more densely than the directions (a patch spans at most a tenth of the
// circle), so that each direction holds points of the outline.
double OutlineArea(const CatmullClarkLimit &surface, double distance) {
    constexpr int directions = 180;
    std::vector<double> reach(directions, 0.0);
    surface.ForEachPoint(64, [&](const Vec3d &p) {
        const double scale = distance / (distance - p.z), x = p.x * scale, y = p.y * scale;
        const int d = std::min(directions - 1, static_cast<int>((std::atan2(y, x) + M_PI) / (2 * M_PI) * directions));
        reach[d] = std::max(reach[d], std::hypot(x, y));
    });
    double area = 0.0;
    for (double r : reach) area += 0.5 * r * r * 2 * M_PI / directions;
    return area;
}

TEST_P(SubdivisionSurface, AUsdSphereRendersAsTheSurfaceItsMeshDefines) {
    // UsdImaging's legacy delegate hands a Sphere over as a coarse
    // Catmull-Clark mesh whose points lie on the sphere. Refined, its
    // silhouette seen from far must be the silhouette of that mesh's limit
    // surface, evaluated here on its own; the faceted cage's silhouette is
    // smaller than a disc of the radius and differs. The albedo buffer reads
    // the surface's albedo times the pixel's covered share, so its sum over
    // the interior's value is the covered area in pixels. (On the
    // scene-index path the delegate makes the sphere's own surface instead:
    // ImplicitShapeTest.cpp.)
    if (GetParam() == usd::Population::SceneIndices) GTEST_SKIP() << "the sphere's own surface: ImplicitShapeTest";
    constexpr int size = 96, samples = 16;
    constexpr float width = 2.4f;
    for (const int level : {4, 0}) {
        SCOPED_TRACE(level);
        HydraSession session(StageFromText(StageOf("def Sphere \"ball\"\n{\n    double radius = 1\n}\n" +
                                                   FarCamera(width))),
                             GetParam());
        UseRenderSettings(session, samples);
        session.Setting("subdivisionLevel", PXR_NS::VtValue(level));
        const std::vector<float4> pixels = session.Render(size, size, "albedo");
        const std::shared_ptr<Mesh> cage = session.CoreScene().GetMesh("/World/ball");
        ASSERT_NE(cage, nullptr);
        ASSERT_EQ(cage->subdivisionScheme, 1);
        double inside = 0.0, sum = 0.0;
        size_t insideCount = 0;
        for (int row = 0; row < size; ++row)
            for (int column = 0; column < size; ++column) {
                const float x = (column + 0.5f) / size * width - width / 2, y = (row + 0.5f) / size * width - width / 2;
                const double value = pixels[size_t(row) * size + column].x;
                sum += value;
                if (x * x + y * y < 0.5f) inside += value, ++insideCount;
            }
        ASSERT_GT(inside, 0.0);
        const double pixelArea = (width / size) * (width / size);
        const double area = sum / (inside / insideCount) * pixelArea;
        // The silhouette lies away from the extraordinary points (the poles):
        // four levels of isolation around them are plenty.
        const double limit = OutlineArea(CatmullClarkLimit(*cage, 4), 100.0);
        if (level > 0) EXPECT_NEAR(area, limit, 0.01 * limit);
        else EXPECT_GT(std::abs(area - limit), 0.03 * limit);
    }
}

INSTANTIATE_TEST_SUITE_P(Population, SubdivisionSurface,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
