// Subdivision by the host's scheme and tags: creases, corners, holes, boundary
// and face-varying rules, linear primvars, the Loop and bilinear schemes,
// checked against what the surfaces are by definition (a cube with sharp
// edges is the cube; a planar grid's limit is known exactly) and against the
// limit surface evaluated independently with OpenSubdiv's patch tables.

#include "Scene/Mesh.h"

#include "Internal/Support/LogCapture.h"
#include "Scene/Support/SurfaceMeasures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;
using test::Box;
using test::CatmullClarkLimitArea;
using test::EnclosedVolume;
using test::FaceBox;
using test::SurfaceArea;
using Tags = SubdivisionTags;

Mesh Cube(int level) {
    Mesh mesh("/World/cube");
    test::MakeCubeCage(mesh);
    mesh.subdivisionLevel = level;
    return mesh;
}

Mesh SharpCube(int level, float sharpness) {
    Mesh mesh("/World/cube");
    test::MakeSharpCubeCage(mesh, sharpness);
    mesh.subdivisionLevel = level;
    return mesh;
}

// The planar grid of 3 x 3 unit quads over [-1.5, 1.5]^2 (4 x 4 vertices,
// vertex i at column i % 4, row i / 4). Its "uv" holds (x, y) + (10, 0) for
// the corners of the left column of faces and (x, y) for the others, shared
// through indices where corners meet: two islands, with a seam at x = -0.5.
Mesh Grid(int level, Tags::Boundary boundary) {
    Mesh mesh("/World/grid");
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) mesh.vertices.push_back({c - 1.5f, r - 1.5f, 0.0f});
    std::vector<float2> values;
    for (const float3 &p : mesh.vertices) values.push_back({p.x, p.y});
    // The left island's values: vertices of columns 0 and 1, row by row.
    for (const float3 &p : mesh.vertices)
        if (p.x < 0.0f) values.push_back({p.x + 10.0f, p.y});
    Primvar uv(PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2, static_cast<uint32_t>(values.size()));
    std::memcpy(uv.data.data(), values.data(), values.size() * sizeof(float2));
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 3; ++c) {
            const uint32_t v = 4 * r + c;
            mesh.faceVertexCounts.push_back(4);
            for (uint32_t corner : {v, v + 1, v + 5, v + 4}) {
                mesh.faceVertexIndices.push_back(corner);
                uv.indices.push_back(c == 0 ? 16 + 2 * (corner / 4) + corner % 4 : corner);
            }
        }
    mesh.primvars["uv"] = std::move(uv);
    mesh.subdivisionLevel = level;
    mesh.subdivisionTags.boundary = boundary;
    return mesh;
}

template <typename T>
std::vector<T> Values(const Primvar &p) {
    return std::vector<T>(p.Elements<T>(), p.Elements<T>() + p.numElements);
}

double Chebyshev(const float3 &p) { return std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)}); }

TEST(MeshSubdivisionTags, InfinitelySharpEdgesKeepTheCubeItself) {
    // Every edge sharp: every refined vertex stays on the cube's faces, so
    // area and volume are the cube's at every level.
    for (float sharpness : {10.0f, 1e6f}) {
        for (int level = 1; level <= 4; ++level) {
            const auto refined = SharpCube(level, sharpness).GenerateSubdividedMesh();
            ASSERT_EQ(refined->faceVertexCounts.size(), 6u << (2 * level));
            for (const float3 &v : refined->vertices) ASSERT_NEAR(Chebyshev(v), 1.0, 1e-6) << level;
            EXPECT_NEAR(SurfaceArea(*refined), 24.0, 24.0 * 1e-6) << level << " sharpness " << sharpness;
            EXPECT_NEAR(EnclosedVolume(*refined), 8.0, 8.0 * 1e-6) << level << " sharpness " << sharpness;
        }
    }
    // A finite sharpness of 2 keeps the edges only for two levels: the
    // surface is smooth below the cube and its volume is less.
    const auto semiSharp = SharpCube(4, 2.0f).GenerateSubdividedMesh();
    const double smooth = EnclosedVolume(*Cube(4).GenerateSubdividedMesh());
    EXPECT_LT(EnclosedVolume(*semiSharp), 8.0 - 1e-3);
    EXPECT_GT(EnclosedVolume(*semiSharp), smooth + 1e-3);
}

TEST(MeshSubdivisionTags, UncreasedCubeConvergesToItsLimitArea) {
    // The independent figure: the limit surface integrated over OpenSubdiv's
    // patches. The sharp cube (area 24) and a planar quad (area 1) check the
    // integration itself.
    const double limit = CatmullClarkLimitArea(Cube(0));
    Mesh quad("quad");
    quad.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    quad.faceVertexCounts = {4};
    quad.faceVertexIndices = {0, 1, 2, 3};
    EXPECT_NEAR(CatmullClarkLimitArea(quad), 1.0, 1e-6);
    EXPECT_NEAR(CatmullClarkLimitArea(SharpCube(0, 10.0f)), 24.0, 24.0 * 1e-6);
    EXPECT_LT(limit, 24.0);

    // Each level's control mesh lies outside the convex limit and moves
    // towards it: its area falls and its error shrinks about fourfold.
    double previousError = 0.0;
    for (int level = 1; level <= 6; ++level) {
        const double error = SurfaceArea(*Cube(level).GenerateSubdividedMesh()) - limit;
        EXPECT_GT(error, 0.0) << level;
        if (level > 1) {
            EXPECT_LT(error, previousError / 3.0) << level;
        }
        previousError = error;
    }
    EXPECT_LT(previousError, 1e-3 * limit) << "level 6 within 0.1 % of the limit area " << limit;
}

TEST(MeshSubdivisionTags, HoleFacesLeaveTheirAreaAndValues) {
    // The sharp cube with its first face a hole: five faces' area remain, and
    // the per-face values of the others stay with their faces.
    Mesh cube = SharpCube(2, 10.0f);
    cube.subdivisionTags.holes = {0};
    Primvar faceIds(PrimvarVaryingType::Uniform, PrimvarDataType::UInt, 6);
    for (uint32_t f = 0; f < 6; ++f) faceIds.Elements<uint32_t>()[f] = f;
    cube.primvars["face"] = faceIds;
    const auto refined = cube.GenerateSubdividedMesh();
    EXPECT_NEAR(SurfaceArea(*refined), 20.0, 20.0 * 1e-6);
    ASSERT_EQ(refined->faceVertexCounts.size(), 5u * 16u);
    const std::vector<uint32_t> ids = Values<uint32_t>(refined->primvars.at("face"));
    ASSERT_EQ(ids.size(), refined->faceVertexCounts.size());
    // Face f of the cage lies on the plane its first corner and centre name.
    const auto onFace = [&](uint32_t f, const float3 &p) {
        float3 centre{0.0f};
        for (int k = 0; k < 4; ++k) centre += cube.vertices[cube.faceVertexIndices[4 * f + k]] / 4.0f;
        return std::abs(compute::dot(p - centre, centre)) < 1e-5f;
    };
    for (size_t face = 0; face < ids.size(); ++face) {
        EXPECT_NE(ids[face], 0u);
        for (int k = 0; k < 4; ++k) ASSERT_TRUE(onFace(ids[face], refined->vertices[refined->faceVertexIndices[4 * face + k]]));
    }
    // Face-varying values are kept for the refined corners that remain.
    Mesh textured = SharpCube(1, 10.0f);
    textured.subdivisionTags.holes = {2, 3};
    textured.primvars["w"] = Primvar(PrimvarVaryingType::FaceVarying, PrimvarDataType::Float, 24);
    EXPECT_EQ(textured.GenerateSubdividedMesh()->primvars.at("w").numElements, 4u * 4u * 4u);
}

TEST(MeshSubdivisionTags, BoundaryRulesSetTheExtentOfAnOpenGrid) {
    // The limit of a planar regular grid is the plane: with no boundary
    // interpolation only the inner face has a surface, exactly [-0.5, 0.5]^2;
    // edges and corners interpolated cover the whole grid; edges alone round
    // the corners off (the corner point moves to (6 P + its two neighbours) / 8).
    const struct {
        const char *name;
        Tags::Boundary rule;
        double half, area;
    } cases[] = {
        {"none", Tags::Boundary::None, 0.5, 1.0},
        {"edgeAndCorner", Tags::Boundary::EdgeAndCorner, 1.5, 9.0},
    };
    for (const auto &c : cases) {
        for (int level : {1, 3}) {
            const auto refined = Grid(level, c.rule).GenerateSubdividedMesh();
            const Box box = FaceBox(*refined);
            EXPECT_NEAR(box.lo.x, -c.half, 1e-6) << c.name << " level " << level;
            EXPECT_NEAR(box.hi.x, c.half, 1e-6) << c.name << " level " << level;
            EXPECT_NEAR(box.lo.y, -c.half, 1e-6) << c.name << " level " << level;
            EXPECT_NEAR(box.hi.y, c.half, 1e-6) << c.name << " level " << level;
            EXPECT_NEAR(SurfaceArea(*refined), c.area, 1e-5) << c.name << " level " << level;
        }
    }
    const auto edgeOnly = Grid(1, Tags::Boundary::EdgeOnly).GenerateSubdividedMesh();
    EXPECT_NEAR(FaceBox(*edgeOnly).hi.x, 1.5, 1e-6);
    EXPECT_LT(SurfaceArea(*edgeOnly), 9.0 - 0.01);
    const float3 corner{1.375f, 1.375f, 0.0f};
    EXPECT_TRUE(std::any_of(edgeOnly->vertices.begin(), edgeOnly->vertices.end(),
                            [&](const float3 &p) { return compute::length(p - corner) < 1e-6f; }));
}

TEST(MeshSubdivisionTags, FaceVaryingRulesSmoothOrPinTheValues) {
    // The grid's two uv islands. Where the values are linear they equal the refined positions (the
    // grid's refinement is linear) less the island's offset. The smooth rule
    // rounds the islands' own corners, where the seam meets the mesh's
    // boundary (the mesh's corners stay sharp by the boundary rule); pinning
    // corners leaves every value linear on this grid.
    const struct {
        const char *name;
        Tags::FaceVaryingLinear rule;
        bool linear;
    } cases[] = {
        {"none", Tags::FaceVaryingLinear::None, false},
        {"cornersOnly", Tags::FaceVaryingLinear::CornersOnly, true},
        {"cornersPlus1", Tags::FaceVaryingLinear::CornersPlus1, true},
        {"boundaries", Tags::FaceVaryingLinear::Boundaries, true},
        {"all", Tags::FaceVaryingLinear::All, true},
    };
    for (const auto &c : cases) {
        Mesh grid = Grid(2, Tags::Boundary::EdgeAndCorner);
        grid.subdivisionTags.faceVarying = c.rule;
        const auto refined = grid.GenerateSubdividedMesh();
        const std::vector<float2> values = Values<float2>(refined->primvars.at("uv"));
        ASSERT_EQ(values.size(), refined->faceVertexIndices.size()) << c.name;
        float largest = 0.0f, atIslandCorners = 0.0f;
        for (size_t face = 0; face < refined->faceVertexCounts.size(); ++face) {
            float3 centre{0.0f};
            for (size_t k = 0; k < 4; ++k) centre += refined->vertices[refined->faceVertexIndices[4 * face + k]] / 4.0f;
            const float offset = centre.x < -0.5f ? 10.0f : 0.0f;
            for (size_t k = 0; k < 4; ++k) {
                const size_t i = 4 * face + k;
                const float3 &p = refined->vertices[refined->faceVertexIndices[i]];
                const float off = std::max(std::abs(values[i].x - offset - p.x), std::abs(values[i].y - p.y));
                largest = std::max(largest, off);
                if (p.x == -0.5f && std::abs(p.y) == 1.5f) atIslandCorners = std::max(atIslandCorners, off);
            }
        }
        if (c.linear) {
            EXPECT_LT(largest, 1e-5f) << c.name;
        } else {
            EXPECT_GT(atIslandCorners, 0.01f) << c.name;
        }
    }
}

TEST(MeshSubdivisionTags, LinearPrimvarsInterpolateOverTheFaces) {
    // A value of 1 at one vertex and 0 elsewhere: interpolated linearly it
    // stays 1 at that vertex and lies between its cage values on every face;
    // by the smooth rules it is averaged with its neighbours.
    for (bool linear : {true, false}) {
        Mesh cube = Cube(2);
        Primvar spike(PrimvarVaryingType::PerVertex, PrimvarDataType::Float, 8);
        spike.Elements<float>()[0] = 1.0f;
        cube.primvars["spike"] = spike;
        if (linear) cube.subdivisionTags.linearPrimvars = {"spike"};
        const auto refined = cube.GenerateSubdividedMesh();
        const std::vector<float> values = Values<float>(refined->primvars.at("spike"));
        ASSERT_EQ(values.size(), refined->vertices.size());
        const float largest = *std::max_element(values.begin(), values.end());
        if (linear) {
            EXPECT_FLOAT_EQ(largest, 1.0f);
            // On the three faces around vertex 0 the values are bilinear in
            // the face's parameters, (1 - s)(1 - t): 1/4 at each face's centre
            // and three quarters along each of the three edges from vertex 0.
            EXPECT_EQ(std::count(values.begin(), values.end(), 0.25f), 3 + 3);
        } else {
            EXPECT_LT(largest, 0.8f);
        }
        EXPECT_GE(*std::min_element(values.begin(), values.end()), 0.0f);
    }
}

TEST(MeshSubdivisionTags, SchemesAndTheirFailures) {
    // Bilinear refinement keeps planar faces where they are.
    Mesh bilinear = Cube(2);
    bilinear.subdivisionScheme = 3;
    const auto flat = bilinear.GenerateSubdividedMesh();
    EXPECT_EQ(flat->faceVertexCounts.size(), 96u);
    EXPECT_NEAR(SurfaceArea(*flat), 24.0, 1e-4);

    // Loop refinement of an octahedron: triangles four to one, inside the
    // cage's hull and symmetric.
    Mesh octahedron("/World/octahedron");
    octahedron.vertices = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    octahedron.faceVertexCounts.assign(8, 3);
    octahedron.faceVertexIndices = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
    octahedron.subdivisionScheme = 2;
    octahedron.subdivisionLevel = 2;
    const auto loop = octahedron.GenerateSubdividedMesh();
    EXPECT_EQ(loop->faceVertexCounts, std::vector<uint32_t>(8 * 16, 3u));
    EXPECT_GT(EnclosedVolume(*loop), 0.1);
    EXPECT_LT(EnclosedVolume(*loop), 4.0 / 3.0);
    float3 sum{0.0f};
    for (const float3 &v : loop->vertices) sum += v;
    EXPECT_LT(compute::length(sum), 1e-4f);

    // The Catmull-Clark triangle rules differ on a triangle mesh.
    octahedron.subdivisionScheme = 1;
    const auto standard = octahedron.GenerateSubdividedMesh();
    octahedron.subdivisionTags.triangles = Tags::TriangleRule::Smooth;
    const auto smooth = octahedron.GenerateSubdividedMesh();
    EXPECT_GT(std::abs(EnclosedVolume(*smooth) - EnclosedVolume(*standard)), 1e-4);

    // Loop refinement of quads is impossible: reported with the mesh's name,
    // and the copy is the cage.
    test::LogCapture log;
    Mesh quads = Cube(2);
    quads.subdivisionScheme = 2;
    const auto cage = quads.GenerateSubdividedMesh();
    EXPECT_EQ(cage->faceVertexIndices, quads.faceVertexIndices);
    EXPECT_EQ(cage->vertices.size(), 8u);
    EXPECT_THAT(log.Text(), testing::HasSubstr("Mesh '/World/cube' cannot be refined as a Loop surface"));
}

TEST(MeshSubdivisionTags, NonManifoldEdgesAreReportedAndKeptSharp) {
    // Three quads on one edge (x from 0 to 1 on the x axis), two quads that
    // disagree on their shared edge's direction: both are refined, with the
    // mesh's name in a warning. The fin's three sheets still meet on the
    // axis: the refined edge stays the straight line it was.
    test::LogCapture log;
    Mesh fin("/World/fin");
    fin.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, -1, 0}, {1, -1, 0}, {0, 0, 1}, {1, 0, 1}};
    fin.faceVertexCounts = {4, 4, 4};
    fin.faceVertexIndices = {0, 1, 3, 2, 1, 0, 4, 5, 0, 1, 7, 6};
    fin.subdivisionLevel = 2;
    const auto refined = fin.GenerateSubdividedMesh();
    EXPECT_EQ(refined->faceVertexCounts.size(), 48u);
    const size_t onAxis = static_cast<size_t>(std::count_if(refined->vertices.begin(), refined->vertices.end(),
                                                            [](const float3 &p) { return p.y == 0.0f && p.z == 0.0f; }));
    EXPECT_EQ(onAxis, 5u) << "the edge's five refined points, shared by the three sheets";
    EXPECT_THAT(log.Text(), testing::HasSubstr("Mesh '/World/fin': 1 edges and 2 vertices are not manifold"));

    Mesh flipped("/World/flipped");
    flipped.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    flipped.faceVertexCounts = {4, 4};
    flipped.faceVertexIndices = {0, 1, 2, 3, 1, 2, 5, 4};
    flipped.subdivisionLevel = 1;
    EXPECT_EQ(flipped.GenerateSubdividedMesh()->faceVertexCounts.size(), 8u);
    EXPECT_THAT(log.Text(), testing::HasSubstr("Mesh '/World/flipped': 1 edges and"));
}

TEST(MeshSubdivisionTags, BadTagsAreReportedAndLeftOut) {
    test::LogCapture log;
    Mesh cube = SharpCube(1, 10.0f);
    // Out of range, no edge, negative, and a hole past the faces.
    cube.subdivisionTags.creaseVertexPairs.insert(cube.subdivisionTags.creaseVertexPairs.end(), {3, 99, 0, 7, 1, 2});
    cube.subdivisionTags.creaseSharpness.insert(cube.subdivisionTags.creaseSharpness.end(), {10.0f, 10.0f, -1.0f});
    cube.subdivisionTags.cornerVertices = {0, 8};
    cube.subdivisionTags.cornerSharpness = {10.0f, 10.0f};
    cube.subdivisionTags.holes = {6};
    const auto refined = cube.GenerateSubdividedMesh();
    EXPECT_NEAR(SurfaceArea(*refined), 24.0, 1e-4) << "the good tags still apply";
    const std::string text = log.Text();
    EXPECT_THAT(text, testing::HasSubstr("Mesh '/World/cube': 2 of 15 crease edges"));
    EXPECT_THAT(text, testing::HasSubstr("Mesh '/World/cube': 1 of 13 crease edges join vertices that share no edge"));
    EXPECT_THAT(text, testing::HasSubstr("Mesh '/World/cube': 1 of 2 corners"));
    EXPECT_THAT(text, testing::HasSubstr("Mesh '/World/cube': 1 hole indices"));
    EXPECT_EQ(cube.subdivisionTags.creaseSharpness.size(), 15u) << "the source mesh keeps its tags";

    // Indices and sharpness values that do not pair up: all left out.
    log.Clear();
    Mesh unpaired = SharpCube(2, 10.0f);
    unpaired.subdivisionTags.creaseSharpness.pop_back();
    EXPECT_NEAR(EnclosedVolume(*unpaired.GenerateSubdividedMesh()), EnclosedVolume(*Cube(2).GenerateSubdividedMesh()),
                1e-9);
    EXPECT_THAT(log.Text(), testing::HasSubstr("Mesh '/World/cube': 24 vertex indices of crease edges and 11 "
                                               "sharpness values do not pair up"));
}

} // namespace
} // namespace orvane
