/*
 * Runs the normal and tangent kernels on a few hand-made triangles and compares the downloaded
 * vectors with values worked out by hand. The fixture's two helpers do the buffer work, and both
 * return three vectors per triangle, so corner k of triangle t is element 3 * t + k. The functions
 * that work on a single vector are called directly at the end, without buffers.
 */
#include "RenderCore/Internal/DeviceBuild/NormalTangentKernels.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"
#include "RenderCore/Internal/DeviceBuild/MeshBuildContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvane::test {
namespace {

class NormalTangentTest : public ::testing::Test {
protected:
    // Gives one normal per triangle corner rather than per vertex, so a vertex shared by two
    // triangles appears twice in the result.
    std::vector<float3> Normals(const std::vector<float3> &positions, const std::vector<Triangle> &triangles) {
        const auto p = UploadBuffer(stream, positions);
        const auto t = UploadBuffer(stream, triangles);
        const auto out = TestDevice().create_buffer<float3>(3 * triangles.size());
        context.ComputeNormals(true, stream, p.view(), t.view(), out.view());
        return Download(out.view());
    }
    std::vector<float3> Tangents(const std::vector<float3> &positions, const std::vector<Triangle> &triangles,
                                 const std::vector<float2> &uvs) {
        const auto p = UploadBuffer(stream, positions);
        const auto t = UploadBuffer(stream, triangles);
        // Without uvs two zero elements are uploaded, so that there is still a view to pass; the
        // last argument of ComputeTangents is then false.
        const auto uv = UploadBuffer(stream, uvs.empty() ? std::vector<float2>(2) : uvs);
        const auto out = TestDevice().create_buffer<float3>(3 * triangles.size());
        context.ComputeTangents(stream, uv.view(), p.view(), t.view(), out.view(), !uvs.empty());
        return Download(out.view());
    }

    compute::Stream stream = TestDevice().create_stream();
    MeshBuildContext context{TestDevice()};
};

TEST_F(NormalTangentTest, NormalsAreAreaWeightedAndIgnoreDegenerateTriangles) {
    // Triangle 0 lies in z = 0 (normal +z, area 1); triangle 1 shares the edge
    // v0-v1 and faces +y with area 0.5; triangle 2 is collinear through v2.
    const std::vector<float3> p = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, -1}, {0, 4, 0}, {0, 6, 0}};
    const std::vector<Triangle> t = {{0, 1, 2}, {0, 1, 3}, {2, 4, 5}};
    const std::vector<float3> n = Normals(p, t);
    // The unnormalised cross products carry the area weight: (1,0,0) x (0,2,0) = (0,0,2) for
    // triangle 0 and (1,0,0) x (0,0,-1) = (0,1,0) for triangle 1, which add up to (0,1,2).
    const float3 shared = compute::normalize(float3{0, 1, 2}); // normalize(2 F1 + F2)
    ExpectNear3(n[0], shared, 1e-6f, "v0 in triangle 0");
    ExpectNear3(n[1], shared, 1e-6f, "v1 in triangle 0");
    ExpectNear3(n[2], float3{0, 0, 1}, 1e-6f, "v2 keeps the normal of its one real triangle");
    ExpectNear3(n[3], shared, 1e-6f, "v0 in triangle 1");
    ExpectNear3(n[5], float3{0, 1, 0}, 1e-6f, "v3");
    ExpectNear3(n[6], float3{0, 0, 1}, 1e-6f, "v2 in the collinear triangle");
    // Vertices of only degenerate triangles have no normal: the default (0, 1, 0).
    ExpectNear3(n[7], float3{0, 1, 0}, 0.0f, "v4");
    ExpectNear3(n[8], float3{0, 1, 0}, 0.0f, "v5");
}

TEST_F(NormalTangentTest, TangentsFromUvsAndFallbacks) {
    const std::vector<float3> xy = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<float3> yz = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}; // face normal +x
    struct Case {
        const char *name;
        std::vector<float3> positions;
        std::vector<float2> uvs; // empty: no uv flag
        float3 expected;
    };
    // In the second case u = -y and v = x across the face, so the position moves along -y as u
    // grows. Equal uvs define no such direction, and the tangent then depends on the face normal
    // alone.
    const Case cases[] = {
        {"uv along the edges", xy, {{0, 0}, {1, 0}, {0, 1}}, {1, 0, 0}},
        {"uv rotated a quarter turn", xy, {{0, 0}, {0, 1}, {-1, 0}}, {0, -1, 0}},
        {"equal uvs: fallback of +z", xy, {{0.3f, 0.3f}, {0.3f, 0.3f}, {0.3f, 0.3f}}, {-1, 0, 0}},
        {"no uvs: fallback of +x", yz, {}, {0, 0, -1}},
    };
    for (const Case &c : cases) {
        const std::vector<float3> tangents = Tangents(c.positions, {{0, 1, 2}}, c.uvs);
        for (int k = 0; k < 3; ++k) ExpectNear3(tangents[k], c.expected, 1e-6f, c.name);
    }
    // A vertex whose accumulated tangent stays zero resolves to (1, 0, 0).
    const std::vector<float3> line = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    // Collinear points have no face normal either, so there is nothing to build a fallback from.
    for (const float3 &tangent : Tangents(line, {{0, 1, 2}}, {})) ExpectNear3(tangent, float3{1, 0, 0}, 0.0f);
}

TEST(TangentHelpersTest, FallbackTangentIsPerpendicularToTheFace) {
    // The inputs are not unit length, though the tangent must be; they lean mostly towards +z, +x,
    // +y and -z.
    for (const float3 c : {float3{0, 0, 2}, float3{3, 1, 0.5f}, float3{-0.2f, 5, 1}, float3{0.1f, 0.1f, -7}}) {
        const float3 t = FallbackTangent(c);
        EXPECT_NEAR(compute::length(t), 1.0f, 1e-6f);
        EXPECT_NEAR(compute::dot(t, compute::normalize(c)), 0.0f, 1e-6f);
    }
    ExpectNear3(SafeNormalize(float3{1e-9f, 0, 0}), float3{1, 0, 0}, 0.0f);
}

} // namespace
} // namespace orvane::test
