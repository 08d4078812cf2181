#include "RenderCore/Internal/DeviceBuild/MeshBuildKernels.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"
#include "RenderCore/Internal/DeviceBuild/MeshResource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvane::test {
namespace {

bool operator==(const Triangle &a, const Triangle &b) { return a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2; }

struct Triangulation {
    std::vector<Triangle> vertices;
    std::vector<Triangle> corners;
};

Triangulation Triangulate(const TriangulationShader &kernel, bool winding, const std::vector<uint32_t> &faceSizes,
                  const std::vector<uint32_t> &indices, const std::vector<float3> &positions) {
    compute::Stream stream = TestDevice().create_stream();
    const FaceTable table = BuildFaceTable(faceSizes);
    const auto ranges = UploadBuffer(stream, table.ranges);
    const auto faceIndices = UploadBuffer(stream, indices);
    const auto sizes = UploadBuffer(stream, faceSizes);
    const auto points = UploadBuffer(stream, positions);
    const auto triangles = TestDevice().create_buffer<Triangle>(table.triangleCount);
    const auto corners = TestDevice().create_buffer<Triangle>(table.triangleCount);
    const uint32_t faces = static_cast<uint32_t>(faceSizes.size());
    // A few threads past the face count must write nothing.
    stream << kernel(winding, ranges.view(), faceIndices.view(), sizes.view(), triangles.view(), corners.view(),
                     points.view(), faces)
                  .dispatch(faces + 7u);
    stream.synchronize();
    return {Download(triangles.view()), Download(corners.view())};
}

// Signed area in the plane with normal n of a triangle of positions.
float SignedArea(const std::vector<float3> &p, const Triangle &t, float3 n) {
    return 0.5f * compute::dot(compute::cross(p[t.i1] - p[t.i0], p[t.i2] - p[t.i0]), n);
}

class TriangulationTest : public ::testing::Test {
protected:
    TriangulationShader fan = FanTriangulationKernel(TestDevice());
    TriangulationShader ear = EarClippingTriangulationKernel(TestDevice());
};

TEST_F(TriangulationTest, TrianglesAndConvexQuadsByBothKernels) {
    // One triangle, then a quad whose face-vertex indices are not 0..3, so the
    // vertex triangles must go through the index list.
    const std::vector<float3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 0}, {6, 5, 0}, {6, 6, 0}, {5, 6, 0}};
    const std::vector<uint32_t> sizes = {3, 4};
    const std::vector<uint32_t> indices = {0, 1, 2, 3, 4, 5, 6};
    struct Case {
        bool earClipping;
        bool winding;
        std::vector<Triangle> corners;
    };
    const Case cases[] = {
        {false, false, {{0, 1, 2}, {3, 4, 5}, {3, 5, 6}}},
        {false, true, {{0, 2, 1}, {3, 5, 4}, {3, 6, 5}}},
        {true, false, {{0, 1, 2}, {6, 3, 4}, {6, 4, 5}}},
        {true, true, {{0, 2, 1}, {4, 3, 6}, {5, 4, 6}}},
    };
    for (const Case &c : cases) {
        const Triangulation t = Triangulate(c.earClipping ? ear : fan, c.winding, sizes, indices, p);
        ASSERT_EQ(t.corners.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(t.corners[i] == c.corners[i]) << "ear " << c.earClipping << " winding " << c.winding << " #" << i;
            // Vertex triangle k = indices[corner k].
            EXPECT_EQ(t.vertices[i].i0, indices[t.corners[i].i0]);
            EXPECT_EQ(t.vertices[i].i1, indices[t.corners[i].i1]);
            EXPECT_EQ(t.vertices[i].i2, indices[t.corners[i].i2]);
        }
    }
}

TEST_F(TriangulationTest, ConvexPentagonClipsTheLowestEarFirst) {
    std::vector<float3> p;
    for (int k = 0; k < 5; ++k) {
        const float a = 2.0f * compute::pi * static_cast<float>(k) / 5.0f;
        p.push_back(float3{std::cos(a), std::sin(a), 0.0f});
    }
    const Triangulation t = Triangulate(ear, false, {5}, {0, 1, 2, 3, 4}, p);
    const std::vector<Triangle> expected = {{4, 0, 1}, {4, 1, 2}, {4, 2, 3}};
    ASSERT_EQ(t.corners.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(t.corners[i] == expected[i]) << i;
}

// An L-shaped hexagon starting at its reflex corner's neighbour: the fan from
// corner 0 leaves the polygon, ear clipping must not. Tried in its own plane
// z = 0 and turned into a tilted plane (the clipper projects along the
// Newell normal).
TEST_F(TriangulationTest, ConcavePolygonIsCoveredExactlyByEars) {
    const std::vector<float2> outline = {{2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}, {2, 0}};
    const float polygonArea = 3.0f;
    const compute::float4x4 tilt = compute::rotation(compute::normalize(float3{1, 2, 0.5f}), 1.1f);
    for (const bool tilted : {false, true}) {
        std::vector<float3> p;
        for (const float2 &q : outline) {
            const float3 v{q.x, q.y, 0.0f};
            p.push_back(tilted ? compute::transform_point(tilt, v) : v);
        }
        const float3 n = tilted ? compute::normalize(compute::transform_vector(tilt, float3{0, 0, 1})) : float3{0, 0, 1};
        const Triangulation t = Triangulate(ear, false, {6}, {0, 1, 2, 3, 4, 5}, p);
        ASSERT_EQ(t.vertices.size(), 4u);
        float sum = 0.0f;
        for (const Triangle &tri : t.vertices) {
            const float a = SignedArea(p, tri, n);
            EXPECT_GT(a, 1e-4f) << "every ear keeps the polygon's orientation";
            sum += a;
        }
        EXPECT_NEAR(sum, polygonArea, 1e-4f) << "the ears tile the polygon without overlap";

        const Triangulation f = Triangulate(fan, false, {6}, {0, 1, 2, 3, 4, 5}, p);
        float fanAbs = 0.0f;
        for (const Triangle &tri : f.vertices) fanAbs += std::abs(SignedArea(p, tri, n));
        EXPECT_GT(fanAbs, polygonArea + 0.1f) << "the fan of this polygon overlaps itself";
    }
}

TEST_F(TriangulationTest, LargestEarClippedFaceAndDegenerateFaces) {
    // A convex 16-gon is clipped into 14 ears of the polygon's area.
    std::vector<float3> p;
    std::vector<uint32_t> indices;
    for (uint32_t k = 0; k < 16; ++k) {
        const float a = 2.0f * compute::pi * static_cast<float>(k) / 16.0f;
        p.push_back(float3{std::cos(a), std::sin(a), 0.0f});
        indices.push_back(k);
    }
    const Triangulation t = Triangulate(ear, false, {16}, indices, p);
    ASSERT_EQ(t.vertices.size(), 14u);
    float sum = 0.0f;
    for (const Triangle &tri : t.vertices) sum += SignedArea(p, tri, float3{0, 0, 1});
    EXPECT_NEAR(sum, 8.0f * std::sin(2.0f * compute::pi / 16.0f), 1e-4f);

    // Collinear corners: no ear, both triangles stay (0, 0, 0). A face of two
    // corners takes no triangle and leaves the next face's range intact.
    const std::vector<float3> line = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 1, 0}};
    const Triangulation d = Triangulate(ear, false, {4, 2, 3}, {0, 1, 2, 3, 0, 1, 0, 1, 4}, line);
    ASSERT_EQ(d.vertices.size(), 3u);
    EXPECT_TRUE(d.vertices[0] == (Triangle{0, 0, 0}));
    EXPECT_TRUE(d.vertices[1] == (Triangle{0, 0, 0}));
    EXPECT_TRUE(d.corners[1] == (Triangle{0, 0, 0}));
    EXPECT_TRUE(d.corners[2] == (Triangle{6, 7, 8}));
    EXPECT_TRUE(d.vertices[2] == (Triangle{0, 1, 4}));
}

// A quad whose last two corners are one point, as the side of a cone meets
// its apex: no corner is an ear by the test (the twin point lies on each
// candidate), and the face still covers its triangle, turned as its corners
// run, in both windings.
TEST_F(TriangulationTest, AQuadWithTwoCornersAtOnePointCoversItsTriangle) {
    const std::vector<float3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}};
    for (const bool winding : {false, true}) {
        const Triangulation t = Triangulate(ear, winding, {4}, {0, 1, 2, 3}, p);
        ASSERT_EQ(t.vertices.size(), 2u);
        float sum = 0.0f;
        for (const Triangle &tri : t.vertices) {
            const float a = SignedArea(p, tri, float3{0, 0, winding ? -1.0f : 1.0f});
            EXPECT_GE(a, 0.0f) << "winding " << winding;
            sum += a;
        }
        EXPECT_NEAR(sum, 0.5f, 1e-6f) << "winding " << winding;
    }
}

TEST(PointInTriangle2DTest, BoundaryCountsAsInsideInEitherOrientation) {
    const float3 a{0, 0, 0}, b{2, 0, 0}, c{0, 2, 0};
    struct Case {
        float3 p;
        bool inside;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 9.0f}, true}, // z is ignored
        {{1.0f, 0.0f, 0.0f}, true},  // on an edge
        {{0.0f, 0.0f, 0.0f}, true},  // on a corner
        {{1.0f, 1.0f, 0.0f}, true},  // on the hypotenuse
        {{1.1f, 1.0f, 0.0f}, false},
        {{-0.1f, 0.5f, 0.0f}, false},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(PointInTriangle2D(k.p, a, b, c), k.inside) << k.p.x << "," << k.p.y;
        EXPECT_EQ(PointInTriangle2D(k.p, a, c, b), k.inside) << "clockwise " << k.p.x << "," << k.p.y;
    }
}

TEST(AtomicAddFloatTest, ConcurrentAddsLoseNothing) {
    compute::Stream stream = TestDevice().create_stream();
    const auto words = TestDevice().create_buffer<compute::uint>(8);
    auto kernel = TestDevice().compile<1>([](compute::BufferView<compute::uint> w) {
        AtomicAddFloat3(w, compute::dispatch_x() % 2u, float3{1.0f, 2.0f, 0.5f});
    });
    stream << kernel(words.view()).dispatch(200000u);
    stream.synchronize();
    for (uint32_t e = 0; e < 2; ++e) {
        EXPECT_EQ(compute::as<float>(words.read(4 * e + 0)), 100000.0f);
        EXPECT_EQ(compute::as<float>(words.read(4 * e + 1)), 200000.0f);
        EXPECT_EQ(compute::as<float>(words.read(4 * e + 2)), 50000.0f);
        EXPECT_EQ(words.read(4 * e + 3), 0u);
    }
}

} // namespace
} // namespace orvane::test
