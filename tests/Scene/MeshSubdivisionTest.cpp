/*
 * Refines small cages held in memory and compares the resulting counts, positions, primvar values
 * and log text with figures that can be worked out by hand. Uniform tests set a level and call
 * GenerateSubdividedMesh, which hands back a new mesh; adaptive tests call SubdivideAdaptively,
 * which rewrites the mesh it is called on. The level, dicing rate, primvars and budget must be in
 * place before either call. The budget and its environment variable belong to the whole process,
 * so the tests that change them put them back, and a log capture is opened before the call whose
 * warnings it has to hold.
 */
#include "Scene/Mesh.h"

#include "Internal/Support/LogCapture.h"
#include "Scene/Files/SceneDescription.h"
#include "Scene/Scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <tuple>

#include <stdlib.h>
#include <unistd.h>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;
using compute::float4;

// Exposes the in-place refinements.
struct TestMesh : Mesh {
    using Mesh::Mesh;
    using Mesh::SubdivideAdaptively;
    using Mesh::SubdivideUniformly;
};

// Vertex i is corner i of the unit square, in order around the face. Per-corner values listed as
// (0,0), (1,0), (1,1), (0,1) therefore equal the positions, which the uv tests rely on. With one
// face, all four edges are boundary edges.
TestMesh Quad() {
    TestMesh mesh("quad");
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.faceVertexCounts = {4};
    mesh.faceVertexIndices = {0, 1, 2, 3};
    return mesh;
}

// A Catmull-Clark step cuts a face of n corners into n quads, so this cage covers the irregular
// case: three quads at level 1 and three ptex faces in the adaptive path.
TestMesh Triangle() {
    TestMesh mesh("triangle");
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.faceVertexCounts = {3};
    mesh.faceVertexIndices = {0, 1, 2};
    return mesh;
}

// The bits of i choose the signs of x, y and z: i = 5 (binary 101) is (1, -1, 1). The index list
// winds each face outwards, so two faces that share an edge run along it in opposite directions
// and the cage is a closed manifold with three faces at each vertex.
TestMesh Cube() {
    TestMesh mesh("cube");
    for (int i = 0; i < 8; ++i) mesh.vertices.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    mesh.faceVertexCounts.assign(6, 4);
    mesh.faceVertexIndices = {0, 2, 3, 1, 4, 5, 7, 6, 0, 1, 5, 4, 2, 6, 7, 3, 0, 4, 6, 2, 1, 3, 7, 5};
    return mesh;
}

// The element count comes from values and is not checked against a mesh, so a test can
// deliberately pass too few. T has to be named by the caller when values is a braced list, because
// it cannot be deduced from one. The bytes are copied raw, so T must be trivially copyable.
template <typename T>
Primvar MakePrimvar(PrimvarVaryingType varying, PrimvarDataType type, const std::vector<T> &values) {
    Primvar p(varying, type, static_cast<uint32_t>(values.size()));
    std::memcpy(p.data.data(), values.data(), values.size() * sizeof(T));
    return p;
}

// Returns the stored elements in storage order and does not apply the primvar's indices. The
// result lines up with face corners just when the indices are empty, which is why the uv tests
// expect that of the refined primvar.
template <typename T>
std::vector<T> Values(const Primvar &p) {
    const T *v = p.Elements<T>();
    return std::vector<T>(v, v + p.numElements);
}

// Compares each axis on its own and accepts a match at any position in the list, so the tests do
// not depend on the order in which refinement emits vertices. The comparison is strict: an eps of
// 0 would match nothing.
bool Contains(const std::vector<float3> &points, float3 p, float eps = 1e-6f) {
    return std::any_of(points.begin(), points.end(), [&](const float3 &q) {
        return std::abs(q.x - p.x) < eps && std::abs(q.y - p.y) < eps && std::abs(q.z - p.z) < eps;
    });
}

// Each step adds one vertex per edge and one per face, so the new count is V + E + F. The quad
// gives 4 + 4 + 1 = 9, then 9 + 12 + 4 = 25; the cube gives 8 + 12 + 6 = 26, then 26 + 48 + 24 =
// 98. Faces multiply by the corner count in the first step and by four after it.
TEST(MeshSubdivision, UniformFaceAndVertexCounts) {
    const struct {
        const char *name;
        TestMesh mesh;
        int level;
        size_t faces, vertices;
    } cases[] = {
        {"quad level 1", Quad(), 1, 4, 9},     {"triangle level 1", Triangle(), 1, 3, 7},
        {"quad level 2", Quad(), 2, 16, 25},   {"cube level 1", Cube(), 1, 24, 26},
        {"cube level 2", Cube(), 2, 96, 98},   {"cube level 3", Cube(), 3, 384, 386},
    };
    for (const auto &c : cases) {
        // The table is read through a const reference, so the level is set on a copy of the cage.
        TestMesh mesh = c.mesh;
        mesh.subdivisionLevel = c.level;
        const auto refined = mesh.GenerateSubdividedMesh();
        EXPECT_EQ(refined->faceVertexCounts.size(), c.faces) << c.name;
        EXPECT_EQ(refined->vertices.size(), c.vertices) << c.name;
        // Quads are expected from the triangle as well: after the first step no face keeps its
        // cage's corner count.
        EXPECT_TRUE(std::all_of(refined->faceVertexCounts.begin(), refined->faceVertexCounts.end(),
                                [](uint32_t n) { return n == 4; }))
            << c.name;
        EXPECT_EQ(refined->faceVertexIndices.size(), 4 * c.faces) << c.name;
        // A fatal assertion, so that one bad index ends the test instead of repeating the failure
        // for each corner.
        for (uint32_t index : refined->faceVertexIndices) ASSERT_LT(index, refined->vertices.size()) << c.name;
    }
}

TEST(MeshSubdivision, PlanarQuadBecomesTheRegularGrid) {
    // Corners stay (edge-and-corner boundaries), boundary edge points are the
    // edge midpoints and the face point is the centroid.
    TestMesh quad = Quad();
    quad.subdivisionLevel = 1;
    const auto refined = quad.GenerateSubdividedMesh();
    // These nine combinations are all the vertices of level 1: four corners, four edge midpoints
    // with one coordinate at 0.5, and the face point (0.5, 0.5).
    for (float y : {0.0f, 0.5f, 1.0f})
        for (float x : {0.0f, 0.5f, 1.0f}) EXPECT_TRUE(Contains(refined->vertices, {x, y, 0.0f})) << x << " " << y;
}

TEST(MeshSubdivision, CubeShrinksInsideItsHull) {
    for (int level = 1; level <= 4; ++level) {
        TestMesh cube = Cube();
        cube.subdivisionLevel = level;
        const auto refined = cube.GenerateSubdividedMesh();
        // Despite its name this gathers the largest distance from the origin over all vertices,
        // hence the start at 0 and the max. At level 1 the farthest points are the edge points
        // such as (0.75, 0.75, 0), at about 1.06, well under the bound of about 1.63.
        float nearestCorner = 0.0f;
        for (const float3 &v : refined->vertices) {
            // Refined points are weighted averages of cage points with weights that are not
            // negative and sum to one, so they cannot leave the cube; the 1e-6 allows for
            // rounding.
            ASSERT_LE(std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}), 1.0f + 1e-6f) << level;
            nearestCorner = std::max(nearestCorner, compute::length(v));
        }
        EXPECT_LT(nearestCorner, std::sqrt(3.0f) - 0.1f) << "corners must be pulled in, level " << level;
        // Symmetric about the origin: the vertex average stays at 0.
        float3 sum{0.0f};
        for (const float3 &v : refined->vertices) sum += v;
        EXPECT_LT(compute::length(sum / float(refined->vertices.size())), 1e-5f) << level;
    }
    // The Catmull-Clark limit of a cube's corner: (1, 1, 1) * 5/9 at level 1
    // for the refined corner vertex, known from the vertex rule
    // (Q + 2R + (n - 3)S) / n with n = 3.
    TestMesh cube = Cube();
    cube.subdivisionLevel = 1;
    const auto refined = cube.GenerateSubdividedMesh();
    // Worked through for the corner (1, 1, 1): the three face points average to Q = 1/3 per axis,
    // the three edge midpoints to R = 2/3, and the S term vanishes at n = 3. That leaves (1/3 +
    // 4/3) / 3 = 5/9 on each axis.
    EXPECT_TRUE(Contains(refined->vertices, float3{5.0f / 9.0f}, 1e-5f));
}

TEST(MeshSubdivision, PrimvarsFollowTheRefinedTopology) {
    // One triangle and one quad sharing an edge.
    TestMesh mesh("pair");
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
    mesh.faceVertexCounts = {3, 4};
    // The triangle runs along the shared edge from 2 to 1 and the quad from 1 to 2, so the pair is
    // consistently wound and the edge is an ordinary interior one.
    mesh.faceVertexIndices = {1, 4, 2, 0, 1, 2, 3};
    mesh.subdivisionLevel = 2;
    mesh.materialIds = {"red", "blue"};
    mesh.primvars["material_id"] = MakePrimvar<uint32_t>(PrimvarVaryingType::Uniform, PrimvarDataType::UInt, {7, 9});
    mesh.primvars["normal"] = MakePrimvar<float3>(PrimvarVaryingType::PerVertex, PrimvarDataType::Float3,
                                                  std::vector<float3>(5, float3{0, 0, 1}));
    mesh.primvars["constant"] = MakePrimvar<float>(PrimvarVaryingType::Constant, PrimvarDataType::Float, {3.5f});
    mesh.primvars["instance"] = MakePrimvar<float>(PrimvarVaryingType::Instance, PrimvarDataType::Float, {1, 2});
    mesh.primvars["ids"] = MakePrimvar<uint32_t>(PrimvarVaryingType::PerVertex, PrimvarDataType::UInt, {1, 2, 3, 4, 5});

    const auto refined = mesh.GenerateSubdividedMesh();
    // The triangle becomes 3 and then 12 faces, the quad 4 and then 16. The refined faces of one
    // cage face stay together and follow cage order, so the per-face values form two runs, 12
    // times 7 and 16 times 9.
    std::vector<uint32_t> expected(12, 7);
    expected.insert(expected.end(), 16, 9);
    EXPECT_EQ(Values<uint32_t>(refined->primvars.at("material_id")), expected);
    EXPECT_EQ(refined->faceVertexCounts.size(), 28u);
    // Per-vertex normals of the cage are left out of the refined mesh, so code that reads the
    // result must cope with the primvar being absent.
    EXPECT_EQ(refined->primvars.count("normal"), 0u);
    EXPECT_EQ(refined->materialIds, mesh.materialIds);
    EXPECT_EQ(Values<float>(refined->primvars.at("constant")), std::vector<float>{3.5f});
    EXPECT_EQ(Values<float>(refined->primvars.at("instance")), (std::vector<float>{1, 2}));
    // Integer vertex values are not averaged. They come through with their five cage elements
    // although the refined mesh has 39 vertices, so they must not be looked up by refined vertex
    // index.
    EXPECT_EQ(Values<uint32_t>(refined->primvars.at("ids")), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(mesh.primvars.count("normal"), 1u) << "the source mesh is not changed";
}

TEST(MeshSubdivision, FaceVaryingUvIsSmoothedPerCorner) {
    TestMesh quad = Quad();
    quad.subdivisionLevel = 1;
    quad.primvars["uv"] = MakePrimvar<float2>(PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2,
                                              {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    const auto refined = quad.GenerateSubdividedMesh();
    const Primvar &uv = refined->primvars.at("uv");
    // Four refined quads with four corners each. The result is written out flat, one element per
    // corner, even where corners share a vertex.
    ASSERT_EQ(uv.numElements, 16u);
    EXPECT_TRUE(uv.indices.empty());
    // Each refined corner's uv equals the position of the vertex it uses: the
    // uvs were laid out like the positions.
    const std::vector<float2> values = Values<float2>(uv);
    for (size_t i = 0; i < values.size(); ++i) {
        const float3 &p = refined->vertices[refined->faceVertexIndices[i]];
        EXPECT_NEAR(values[i].x, p.x, 1e-6f) << i;
        EXPECT_NEAR(values[i].y, p.y, 1e-6f) << i;
    }

    // The same values through indices give the same result.
    TestMesh indexed = Quad();
    indexed.subdivisionLevel = 1;
    // The values are stored out of order on purpose. Indices 1, 2, 0, 3 turn them back into (0,0),
    // (1,0), (1,1), (0,1); code that ignored the indices would give the first corner (1,1) and
    // fail the comparison.
    Primvar shared = MakePrimvar<float2>(PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2,
                                         {{1, 1}, {0, 0}, {1, 0}, {0, 1}});
    shared.indices = {1, 2, 0, 3};
    indexed.primvars["uv"] = shared;
    const auto viaIndices = indexed.GenerateSubdividedMesh();
    const std::vector<float2> again = Values<float2>(viaIndices->primvars.at("uv"));
    ASSERT_EQ(again.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(again[i].x, values[i].x, 1e-6f) << i;
}

TEST(MeshSubdivision, ShortVertexPrimvarsArePaddedWithZeros) {
    TestMesh shortOne = Quad(), padded = Quad();
    shortOne.subdivisionLevel = padded.subdivisionLevel = 1;
    // Two values for four vertices. Vertices 2 and 3 have none, and the result must equal that of
    // the cage beside it, which spells out their zeros.
    shortOne.primvars["w"] = MakePrimvar<float>(PrimvarVaryingType::PerVertex, PrimvarDataType::Float, {1, 1});
    padded.primvars["w"] = MakePrimvar<float>(PrimvarVaryingType::PerVertex, PrimvarDataType::Float, {1, 1, 0, 0});
    const auto a = shortOne.GenerateSubdividedMesh(), b = padded.GenerateSubdividedMesh();
    const Primvar &w = a->primvars.at("w");
    ASSERT_EQ(w.numElements, 9u);
    // Exact equality is fair here because both meshes go through the same arithmetic on the same
    // numbers.
    EXPECT_EQ(Values<float>(w), Values<float>(b->primvars.at("w")));
    // Vertex values interpolate like positions: the face point averages them.
    const std::vector<float> values = Values<float>(w);
    int centres = 0;
    for (size_t i = 0; i < a->vertices.size(); ++i) {
        if (std::abs(a->vertices[i].x - 0.5f) < 1e-6f && std::abs(a->vertices[i].y - 0.5f) < 1e-6f) {
            // The face point is the average of the four corners: (1 + 1 + 0 + 0) / 4 = 0.5.
            EXPECT_NEAR(values[i], 0.5f, 1e-6f);
            ++centres;
        }
    }
    // Without this count the loop would pass silently if no vertex lay at the centre.
    EXPECT_EQ(centres, 1);
}

TEST(MeshSubdivision, BrokenTopologyIsRefusedAndShortFacesDropped) {
    TestMesh outOfRange = Quad();
    outOfRange.subdivisionLevel = 1;
    // The cage has four vertices, so index 17 points past them. Refinement is refused as a whole
    // and the returned mesh is the cage, bad index included.
    outOfRange.faceVertexIndices[2] = 17;
    const auto unchanged = outOfRange.GenerateSubdividedMesh();
    EXPECT_EQ(unchanged->vertices.size(), 4u);
    EXPECT_EQ(unchanged->faceVertexIndices, outOfRange.faceVertexIndices);

    TestMesh countMismatch = Quad();
    countMismatch.subdivisionLevel = 1;
    // The face claims five corners while the index list holds four, so the counts no longer add up
    // to the indices.
    countMismatch.faceVertexCounts = {5};
    EXPECT_EQ(countMismatch.GenerateSubdividedMesh()->faceVertexCounts, std::vector<uint32_t>{5});

    // A quad, a two-corner face and a triangle: the short face goes, with its
    // per-face and per-corner values.
    TestMesh mixed("mixed");
    mixed.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
    mixed.faceVertexCounts = {4, 2, 3};
    // Corner offsets: the quad owns 0 to 3, the two-corner face 4 and 5, the triangle 6 to 8.
    // Dropping the middle face must still advance the offset by two.
    mixed.faceVertexIndices = {0, 1, 2, 3, 0, 2, 1, 4, 2};
    mixed.subdivisionLevel = 1;
    mixed.primvars["material_id"] = MakePrimvar<uint32_t>(PrimvarVaryingType::Uniform, PrimvarDataType::UInt, {1, 2, 3});
    std::vector<float> corner(9);
    for (int i = 0; i < 9; ++i) corner[i] = float(i);
    mixed.primvars["f"] = MakePrimvar<float>(PrimvarVaryingType::FaceVarying, PrimvarDataType::Float, corner);
    const auto refined = mixed.GenerateSubdividedMesh();
    // Four faces from the quad and three from the triangle, hence the 7 x 4 = 28 per-corner values
    // expected further down.
    EXPECT_EQ(refined->faceVertexCounts.size(), 7u);
    EXPECT_EQ(Values<uint32_t>(refined->primvars.at("material_id")), (std::vector<uint32_t>{1, 1, 1, 1, 3, 3, 3}));
    const std::vector<float> f = Values<float>(refined->primvars.at("f"));
    ASSERT_EQ(f.size(), 28u);
    // Corners 4 and 5 belonged to the dropped face: the quad's 16 refined
    // corners interpolate 0..3, the triangle's 12 interpolate 6..8.
    for (size_t i = 0; i < 16; ++i) EXPECT_TRUE(f[i] >= 0.0f && f[i] <= 3.0f) << i << ": " << f[i];
    // If the dropped face's two corners were not skipped, the triangle would read 4, 5 and 6 and
    // its interpolated values would fall below 6.
    for (size_t i = 16; i < 28; ++i) EXPECT_TRUE(f[i] >= 6.0f && f[i] <= 8.0f) << i << ": " << f[i];
}

TEST(MeshSubdivision, LevelIsClampedToFifteenAndToTheCornerBudget) {
    const struct {
        int32_t requested;
        uint64_t corners;
        int expected;
    } cases[] = {{16, 0, 15},  {16, 1, 15},  {100, 1, 15}, {15, 4, 14},        {3, 4, 3},
                 {-2, 4, 0},   {0, 4, 0},    {5, 1024, 5}, {20, uint64_t(1) << 30, 0}, {2, 1u << 26, 2}};
    // Refined corners number corners x 4^level. Four corners at level 14 make 2^30 and are
    // accepted, while level 15 would make 2^32 and is lowered; 2^30 corners leave no room for even
    // one level. Negative requests become 0, and a mesh without corners is limited just by the cap
    // of 15.
    for (const auto &c : cases)
        EXPECT_EQ(Mesh::SubdivisionLevelFor(c.requested, c.corners), c.expected)
            << c.requested << " with " << c.corners << " corners";
}

TEST(MeshSubdivision, AdaptiveTessellatesEachPtexFaceIntoAGrid) {
    const struct {
        const char *name;
        TestMesh mesh;
        float rate;
        size_t vertices, triangles;
    } cases[] = {
        {"quad, rate 0.5", Quad(), 0.5f, 9, 8},       {"triangle, rate 0.5", Triangle(), 0.5f, 27, 24},
        {"quad, rate 0", Quad(), 0.0f, 4, 2},         {"quad, rate -1", Quad(), -1.0f, 4, 2},
        {"quad, rate 0.7", Quad(), 0.7f, 4, 2},       {"quad, rate 0.25", Quad(), 0.25f, 25, 32},
    };
    // A rate of 1/n gives n cells per side, so each ptex face has (n + 1)^2 vertices and 2n^2
    // triangles. Rate 0.25 gives 25 and 32. The triangle has three ptex faces that do not share
    // grid points: 3 x 9 = 27 vertices. A rate of 0, a negative one and 0.7 all end at one cell.
    for (const auto &c : cases) {
        TestMesh mesh = c.mesh;
        mesh.subdivisionLevel = 1;
        mesh.adaptiveDicingRate = c.rate;
        mesh.SubdivideAdaptively();
        EXPECT_EQ(mesh.vertices.size(), c.vertices) << c.name;
        EXPECT_EQ(mesh.faceVertexCounts.size(), c.triangles) << c.name;
        EXPECT_EQ(mesh.faceVertexIndices.size(), 3 * c.triangles) << c.name;
        // The face id is stored once per triangle, whereas the ptex coordinates are stored once
        // per triangle corner, since grid points of one cell carry different coordinates.
        EXPECT_EQ(mesh.primvars.at("ptexFaceId").numElements, c.triangles) << c.name;
        EXPECT_EQ(mesh.primvars.at("ptexFaceId").varyingType, PrimvarVaryingType::Uniform) << c.name;
        EXPECT_EQ(mesh.primvars.at("ptexUV").numElements, 3 * c.triangles) << c.name;
        EXPECT_EQ(mesh.primvars.at("ptexUV").dataType, PrimvarDataType::Float2) << c.name;
    }
}

TEST(MeshSubdivision, AdaptiveEvaluatesTheLimitSurface) {
    TestMesh quad = Quad();
    quad.subdivisionLevel = 2;
    quad.adaptiveDicingRate = 0.5f;
    quad.primvars["uv"] = MakePrimvar<float2>(PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2,
                                              {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    quad.primvars["material_id"] = MakePrimvar<uint32_t>(PrimvarVaryingType::Uniform, PrimvarDataType::UInt, {4});
    quad.primvars["height"] = MakePrimvar<float>(PrimvarVaryingType::PerVertex, PrimvarDataType::Float, {2, 2, 2, 2});
    quad.SubdivideAdaptively();

    // A planar quad with sharp corners: its limit surface is the quad itself,
    // the grid spans it from corner to corner.
    for (const float3 &v : quad.vertices) {
        EXPECT_NEAR(v.z, 0.0f, 1e-6f);
        EXPECT_GE(v.x, -1e-6f);
        EXPECT_LE(v.x, 1.0f + 1e-6f);
    }
    EXPECT_TRUE(Contains(quad.vertices, {0, 0, 0}, 1e-5f));
    EXPECT_TRUE(Contains(quad.vertices, {1, 1, 0}, 1e-5f));

    const Primvar &uv = quad.primvars.at("uv");
    // Two cells per side make eight triangles, and face-varying values are written per corner: 8 x
    // 3 = 24. Vertex values such as height stay per grid point, which makes nine.
    EXPECT_EQ(uv.numElements, 24u);
    EXPECT_TRUE(uv.indices.empty());
    // uv laid out like the positions is evaluated to the positions.
    const std::vector<float2> uvs = Values<float2>(uv);
    for (size_t i = 0; i < uvs.size(); ++i) {
        const float3 &p = quad.vertices[quad.faceVertexIndices[i]];
        EXPECT_NEAR(uvs[i].x, p.x, 1e-5f) << i;
        EXPECT_NEAR(uvs[i].y, p.y, 1e-5f) << i;
    }
    EXPECT_EQ(Values<uint32_t>(quad.primvars.at("material_id")), std::vector<uint32_t>(8, 4));
    const std::vector<float> height = Values<float>(quad.primvars.at("height"));
    ASSERT_EQ(height.size(), 9u);
    // The weights of a limit evaluation sum to one, so a constant vertex value must come back
    // unchanged at each grid point.
    for (float h : height) EXPECT_NEAR(h, 2.0f, 1e-5f);
    // The ptex coordinates of the first cell's triangles.
    const std::vector<float2> ptexUV = Values<float2>(quad.primvars.at("ptexUV"));
    // A cell is split along the diagonal from its (0,0) corner, and both triangles start there.
    // Exact comparison works because 0 and 0.5 have exact floating-point forms.
    const float2 firstCell[6] = {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0}, {0.5f, 0.5f}, {0, 0.5f}};
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(ptexUV[i].x == firstCell[i].x && ptexUV[i].y == firstCell[i].y) << i;
}

// Patch parameters hold 10 levels of isolation; deeper requests (up to the
// 15 of the uniform path and beyond) isolate to 10.
TEST(MeshSubdivision, AdaptiveIsolationAboveTenIsClamped) {
    TestMesh ten = Cube();
    ten.subdivisionLevel = 10;
    ten.adaptiveDicingRate = 1.0f;
    ten.SubdivideAdaptively();
    ASSERT_EQ(ten.vertices.size(), 6u * 4u); // six ptex faces of 2 x 2 grid points
    for (int level : {11, 15, 16}) {
        TestMesh high = Cube();
        high.subdivisionLevel = level;
        high.adaptiveDicingRate = 1.0f;
        high.SubdivideAdaptively();
        // Fatal, because the loop below indexes both vertex lists with one counter.
        ASSERT_EQ(high.vertices.size(), ten.vertices.size()) << level;
        for (size_t i = 0; i < high.vertices.size(); ++i) {
            // Equal to the last bit, not merely close: the same isolation depth must lead to the
            // same evaluation.
            EXPECT_EQ(high.vertices[i].x, ten.vertices[i].x) << level << " " << i;
            EXPECT_LT(compute::length(high.vertices[i]), std::sqrt(3.0f)) << level << " " << i;
        }
    }
}

// Sets the process-wide subdivision budget while it lives (0: the default).
class BudgetScope {
public:
    // The constructor sets the value and the destructor goes back to the default, not to the value
    // set before. Scopes therefore do not nest: after an inner one ends, the outer one's budget is
    // gone.
    explicit BudgetScope(uint64_t bytes) { Mesh::SetSubdivisionBudget(bytes); }
    ~BudgetScope() { Mesh::SetSubdivisionBudget(0); }
    // A copy would reset the budget when it died, while the first object was still meant to hold
    // it.
    BudgetScope(const BudgetScope &) = delete;
    BudgetScope &operator=(const BudgetScope &) = delete;
};

// A cube with a primvar of every refined kind, as a host or a scene file
// gives it.
TestMesh PrimvarCube(int32_t level) {
    TestMesh cube = Cube();
    // The id is what the tests search for in warnings and what finds the mesh again after a trip
    // through a scene file.
    cube.id = "planted";
    cube.subdivisionLevel = level;
    cube.primvars["uv"] = MakePrimvar(PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2,
                                      std::vector<float2>(cube.faceVertexIndices.size(), float2{0.5f, 0.5f}));
    cube.primvars["velocity"] =
        MakePrimvar(PrimvarVaryingType::PerVertex, PrimvarDataType::Float3, std::vector<float4>(8, float4{1.0f}));
    cube.primvars["material_id"] =
        MakePrimvar(PrimvarVaryingType::Uniform, PrimvarDataType::UInt, std::vector<uint32_t>(6, 1u));
    return cube;
}

// Bytes the refined mesh holds in its arrays.
uint64_t HeldBytes(const Mesh &mesh) {
    // Counts array sizes and not capacities, at four bytes for each count and index, so it is a
    // lower bound on what the mesh has allocated.
    uint64_t bytes = mesh.vertices.size() * sizeof(float3) + 4 * (mesh.faceVertexCounts.size() +
                                                                  mesh.faceVertexIndices.size());
    for (const auto &[name, p] : mesh.primvars) bytes += p.data.size() + 4 * p.indices.size();
    return bytes;
}

// A careless host can ask for any level (a scene file refuses levels above
// 15, so through a file only the budget lowers one); refinement stays within
// the subdivision budget, lowers the level with a warning that
// names the mesh, the asked level and the level used, and keeps the mesh
// renderable (unrefined when not even level 1 fits).
TEST(MeshSubdivision, LevelsAreLoweredToTheMemoryBudget) {
    constexpr uint64_t kMiB = uint64_t{1} << 20;
    const struct {
        int32_t asked;
        uint64_t budget; // 0: the default
        bool viaSceneFile;
    } cases[] = {
        {512, 4 * kMiB, false},         {int32_t{1} << 30, 4 * kMiB, false}, {16, 4 * kMiB, false},
        {15, 64 * kMiB, false},         {6, 1, false},                       {3, 0, false},
        {3, 4 * kMiB, true},            {15, 4 * kMiB, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "level " << c.asked << ", budget " << c.budget);
        BudgetScope scope(c.budget);
        // Read back after the scope is set, because 0 in the table stands for the default and the
        // checks below need the actual number of bytes.
        const uint64_t budget = Mesh::SubdivisionBudget();
        std::shared_ptr<Mesh> mesh = std::make_shared<TestMesh>(PrimvarCube(c.asked));
        if (c.viaSceneFile) {
            // Writes the scene to memory and reads it again, so the mesh under test is one the
            // file reader built. The asserted level shows that reading leaves it as asked and that
            // any lowering happens during refinement.
            Scene scene("planted", true);
            scene.AddMesh(mesh);
            std::vector<uint8_t> bytes;
            SceneDescription::SerializeScene(&scene, std::make_shared<MemoryDataStream>(bytes));
            std::unique_ptr<Scene> read(SceneDescription::DeserializeScene("read", std::make_shared<MemoryDataStream>(bytes)));
            mesh = read->GetMesh("planted");
            ASSERT_TRUE(mesh);
            ASSERT_EQ(mesh->subdivisionLevel, c.asked);
        }

        // The level used: the highest within 15 whose estimate fits.
        int expected = std::min(c.asked, 15);
        while (expected > 0 && mesh->EstimateSubdivisionBytes(expected) > budget) --expected;

        test::LogCapture log;
        const std::unique_ptr<Mesh> refined = mesh->GenerateSubdividedMesh();
        // A cube has 24 faces at level 1 and four times as many per further level: level 3 gives
        // 24 << 4 = 384. Level 0 is treated apart because the shift count would be negative.
        const size_t faces = expected == 0 ? 6 : size_t{24} << (2 * (expected - 1));
        EXPECT_EQ(refined->faceVertexCounts.size(), faces);
        EXPECT_EQ(refined->primvars.at("material_id").numElements, faces);
        EXPECT_EQ(refined->primvars.at("uv").numElements, expected == 0 ? 24u : 4 * faces);
        // An unrefined result still holds the whole cage, which can exceed a budget as small as
        // one byte, so the cage's own size is allowed too.
        EXPECT_LE(HeldBytes(*refined), std::max(budget, HeldBytes(*mesh)));
        if (expected > 0) {
            EXPECT_LE(HeldBytes(*refined), mesh->EstimateSubdivisionBytes(expected));
        }

        const std::string text = log.Text();
        // Silence is expected just when the level asked for was within 15 and was used. A request
        // cut down to 15 must warn even if 15 fits the budget.
        if (expected == std::min(c.asked, 15) && c.asked <= 15) {
            EXPECT_EQ(text, "") << "a level within the budget is used as asked";
            continue;
        }
        EXPECT_THAT(text, ::testing::HasSubstr("Mesh 'planted'"));
        EXPECT_THAT(text, ::testing::HasSubstr("level " + std::to_string(c.asked)));
        if (expected == 0) {
            EXPECT_THAT(text, ::testing::HasSubstr("rendered unsubdivided"));
            EXPECT_EQ(refined->vertices.size(), 8u);
        } else if (expected < std::min(c.asked, 15)) {
            EXPECT_THAT(text, ::testing::HasSubstr("lowered to level " + std::to_string(expected)));
            // The warning quotes the cost of the next level up, the lowest one that did not fit,
            // so the figure explains why refinement stopped where it did.
            EXPECT_THAT(text, ::testing::HasSubstr("level " + std::to_string(expected + 1) + " would take about " +
                                                   std::to_string(mesh->EstimateSubdivisionBytes(expected + 1))));
            EXPECT_THAT(text, ::testing::HasSubstr("budget of " + std::to_string(budget) + " bytes"));
        }
    }
}

// What the refined mesh's user holds for it (the device build's buffers and
// acceleration structure) is part of the peak the budget bounds: a level
// whose refinement fits but whose use does not is lowered, and the estimate
// covers the refined mesh together with that use.
TEST(MeshSubdivision, TheBudgetCountsWhatTheRefinedMeshsUseHolds) {
    const TestMesh cube = PrimvarCube(6);
    const Mesh::RefinedUseCost use{16.0, 800.0};
    for (int level = 1; level <= 6; ++level) {
        TestMesh mesh = cube;
        mesh.subdivisionLevel = level;
        const std::unique_ptr<Mesh> refined = mesh.GenerateSubdividedMesh();
        const double held = double(HeldBytes(*refined)) + use.perVertex * double(refined->vertices.size()) +
                            use.perFace * double(refined->faceVertexCounts.size());
        // Compares the estimate with what the arrays hold plus the stated cost for each refined
        // vertex and face, level by level.
        EXPECT_GE(double(cube.EstimateSubdivisionBytes(level, use)), held) << level;
        EXPECT_GE(cube.EstimateSubdivisionBytes(level, use), cube.EstimateSubdivisionBytes(level)) << level;
    }
    // Level 6 refines within this budget but does not fit with its use.
    const uint64_t budget = cube.EstimateSubdivisionBytes(6);
    // Checks the premise: the budget is exactly the estimate for level 6 alone, which fits because
    // a level is lowered only when its estimate exceeds the budget, and adding the use must push
    // it over.
    ASSERT_GT(cube.EstimateSubdivisionBytes(6, use), budget);
    int expected = 6;
    while (expected > 0 && cube.EstimateSubdivisionBytes(expected, use) > budget) --expected;
    // Keeps the shift by 2 * (expected - 1) below from going negative, and makes sure the case is
    // a lowered level and not an unrefined mesh.
    ASSERT_GT(expected, 0);
    BudgetScope scope(budget);
    test::LogCapture log;
    EXPECT_EQ(cube.GenerateSubdividedMesh()->faceVertexCounts.size(), size_t{24} << (2 * 5)) << "without use";
    EXPECT_EQ(cube.GenerateSubdividedMesh(use)->faceVertexCounts.size(), size_t{24} << (2 * (expected - 1)));
    EXPECT_THAT(log.Text(), ::testing::HasSubstr("Mesh 'planted': subdivision level 6 lowered to level " +
                                                 std::to_string(expected)));
}

// The estimate grows about four times per level and always covers what the
// refined mesh holds.
TEST(MeshSubdivision, MemoryEstimateGrowsWithTheLevel) {
    const TestMesh cube = PrimvarCube(0);
    EXPECT_EQ(cube.EstimateSubdivisionBytes(0), 0u);
    EXPECT_EQ(cube.EstimateSubdivisionBytes(-3), 0u);
    for (int level = 1; level <= 5; ++level) {
        TestMesh mesh = cube;
        mesh.subdivisionLevel = level;
        const uint64_t estimate = cube.EstimateSubdivisionBytes(level);
        EXPECT_GE(estimate, HeldBytes(*mesh.GenerateSubdividedMesh())) << level;
        // The cube has 6 x 4^level + 2 vertices, so the growth only approaches four as fixed parts
        // lose weight. The ratio is therefore checked from level 4 on.
        if (level >= 4) {
            const double growth = double(cube.EstimateSubdivisionBytes(level + 1)) / double(estimate);
            EXPECT_GT(growth, 3.5) << level;
            EXPECT_LT(growth, 4.5) << level;
        }
    }
    EXPECT_EQ(cube.EstimateSubdivisionBytes(16), cube.EstimateSubdivisionBytes(15)) << "levels stop at 15";
    // Beyond what 64 bits count: the estimate saturates instead of wrapping.
    TestMesh huge("huge");
    // 2^20 faces of 2^20 corners are 2^40 corners, and level 15 multiplies them by 2^30. The
    // resulting 2^70 does not fit in 64 bits. No index list is needed, since the estimate works
    // from the counts.
    huge.faceVertexCounts.assign(1u << 20, 1u << 20);
    EXPECT_EQ(huge.EstimateSubdivisionBytes(15), UINT64_MAX);
}

// The budget: the setter over the environment over a quarter of the physical
// memory; a bad environment value is reported and ignored.
TEST(MeshSubdivision, BudgetComesFromTheSetterTheEnvironmentOrTheMachine) {
    constexpr const char *kVariable = "ORVANE_SUBDIVISION_BUDGET_BYTES";
    const char *outer = std::getenv(kVariable);
    // The text is copied because later setenv calls may invalidate the pointer from getenv.
    // Afterwards the pointer serves just to tell an unset variable from an empty one.
    const std::string saved = outer ? outer : "";
    const uint64_t machine = uint64_t(::sysconf(_SC_PHYS_PAGES)) * uint64_t(::sysconf(_SC_PAGE_SIZE)) / 4;
    // A set value of 0 means the setter has no say, which lets the environment decide. Text that
    // is not a number, a negative number, zero and a number beyond 64 bits must each warn and fall
    // back to the machine's figure.
    const struct {
        const char *environment; // null: unset
        uint64_t set;
        uint64_t expected;
        bool warns;
    } cases[] = {
        {nullptr, 0, machine, false},   {"12345", 0, 12345, false}, {"12345", 777, 777, false},
        {"junk", 0, machine, true},     {"-5", 0, machine, true},   {"0", 0, machine, true},
        {"99999999999999999999999", 0, machine, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.environment ? c.environment : "(unset)");
        if (c.environment) {
            ::setenv(kVariable, c.environment, 1);
        } else {
            ::unsetenv(kVariable);
        }
        // Built after the variable is in place and destroyed at the end of each round, so no case
        // inherits the budget of the one before.
        BudgetScope scope(c.set);
        test::LogCapture log;
        EXPECT_EQ(Mesh::SubdivisionBudget(), c.expected);
        if (c.warns) {
            EXPECT_THAT(log.Text(), ::testing::HasSubstr(kVariable));
            EXPECT_THAT(log.Text(), ::testing::HasSubstr(std::string("'") + c.environment + "'"));
        } else {
            EXPECT_EQ(log.Text(), "");
        }
    }
    // Puts the variable back as it was found, so later tests in the same process see the
    // environment they were started with.
    if (outer) {
        ::setenv(kVariable, saved.c_str(), 1);
    } else {
        ::unsetenv(kVariable);
    }
}

// The adaptive path bounds its dicing grid by the same budget.
TEST(MeshSubdivision, AdaptiveGridIsLoweredToTheMemoryBudget) {
    BudgetScope scope(uint64_t{1} << 20);
    TestMesh fine = Quad();
    fine.subdivisionLevel = 1;
    fine.adaptiveDicingRate = 1e-4f; // 10000 x 10000 cells asked
    test::LogCapture log;
    fine.SubdivideAdaptively();
    // Recovers the cells per side from the (n + 1)^2 grid points; rounding absorbs the error of
    // the square root. The next check multiplies back, so a grid that is not square would fail
    // there.
    const size_t n = static_cast<size_t>(std::lround(std::sqrt(double(fine.vertices.size())))) - 1;
    EXPECT_EQ(fine.vertices.size(), (n + 1) * (n + 1));
    EXPECT_GE(n, 10u);
    // At 200 cells per side the 80000 triangles would need 960000 bytes for their corner indices
    // alone, nearly the whole 1 MiB, before any vertex or ptex coordinate is stored.
    EXPECT_LT(n, 200u);
    EXPECT_EQ(fine.faceVertexCounts.size(), 2 * n * n);
    EXPECT_THAT(log.Text(), ::testing::HasSubstr("Mesh 'quad'"));
    EXPECT_THAT(log.Text(), ::testing::HasSubstr("using " + std::to_string(n) + " cells per side"));

    // Drops the first mesh's warning, so that the empty log expected at the end speaks for the
    // coarse grid alone. Its two cells per side fit the same budget.
    log.Clear();
    TestMesh coarse = Quad();
    coarse.subdivisionLevel = 1;
    coarse.adaptiveDicingRate = 0.5f;
    coarse.SubdivideAdaptively();
    EXPECT_EQ(coarse.vertices.size(), 9u);
    EXPECT_EQ(log.Text(), "");
}

} // namespace
} // namespace orvane
