/*
 * Checks the kernel that packs a normal, a tangent and a uv into one vertex attribute. Encode()
 * uploads the streams, runs the kernel on the test device, waits and reads the records back. One
 * test looks at the packed numbers when streams are missing, the other decodes random and
 * axis-aligned directions and compares them with the input.
 */
#include "RenderCore/Internal/DeviceBuild/VertexAttributeEncoding.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace orvane::test {
namespace {

// The mask tells the kernel which streams exist: 3 stands for normal and uv, and 7 adds the
// tangent. An empty vector does not clear a bit by itself, so the mask must agree with the vectors
// passed.
std::vector<VertexAttribute> Encode(uint32_t mask, const std::vector<float3> &normals, const std::vector<float2> &uvs,
                                    const std::vector<float3> &tangents, uint32_t n) {
    compute::Stream stream = TestDevice().create_stream();
    // An absent stream is a one-element placeholder that must not be read.
    const auto N = UploadBuffer(stream, normals.empty() ? std::vector<float3>(1) : normals);
    const auto U = UploadBuffer(stream, uvs.empty() ? std::vector<float2>(1) : uvs);
    const auto T = UploadBuffer(stream, tangents.empty() ? std::vector<float3>(1) : tangents);
    const auto out = TestDevice().create_buffer<VertexAttribute>(n);
    const VertexAttributeEncodingShader kernel = VertexAttributeEncodingKernel(TestDevice());
    // Dispatches five more threads than there are vertices. The kernel is given n and has to skip
    // the surplus, as `out` holds just n records.
    stream << kernel(mask, N.view(), U.view(), T.view(), out.view(), n).dispatch(n + 5u);
    // The kernel must have finished before its output is read.
    stream.synchronize();
    return Download(out.view());
}

TEST(VertexAttributeEncodingTest, MissingStreamsEncodeTheDefaults) {
    const float3 normal{0, 0, 1};
    const float2 uv{0.25f, 0.75f};
    // Mask 0: nothing is read; mask 3: the normal and uv, default tangent.
    const std::vector<VertexAttribute> none = Encode(0u, {}, {}, {}, 40u);
    const std::vector<VertexAttribute> some = Encode(3u, std::vector<float3>(40, normal), std::vector<float2>(40, uv), {}, 40u);
    for (size_t i = 0; i < 40; ++i) {
        // A direction is packed as its azimuth and its y. The default (0, 1) is a normal along +y,
        // and (0, 0) in z and w is a tangent along +x.
        EXPECT_EQ(static_cast<float>(none[i].normal_tangent.x), 0.0f);
        EXPECT_EQ(static_cast<float>(none[i].normal_tangent.y), 1.0f);
        EXPECT_EQ(static_cast<float>(none[i].normal_tangent.z), 0.0f);
        EXPECT_EQ(static_cast<float>(none[i].normal_tangent.w), 0.0f);
        EXPECT_EQ(none[i].uv.x, 0.0f);
        EXPECT_EQ(none[i].uv.y, 0.0f);

        // The normal (0, 0, 1) has azimuth pi / 2 and y = 0. The expected value goes through half
        // as well, since the packed angle is rounded to that precision.
        EXPECT_EQ(static_cast<float>(some[i].normal_tangent.x), static_cast<float>(compute::half(compute::pi_over_two)));
        EXPECT_EQ(static_cast<float>(some[i].normal_tangent.y), 0.0f);
        EXPECT_EQ(static_cast<float>(some[i].normal_tangent.z), 0.0f);
        EXPECT_EQ(some[i].uv.x, 0.25f);
        EXPECT_EQ(some[i].uv.y, 0.75f);
    }
}

TEST(VertexAttributeEncodingTest, DirectionsSurviveThePackingWithinHalfPrecision) {
    std::mt19937 rng{7};
    std::normal_distribution<float> g;
    std::vector<float3> normals, tangents;
    std::vector<float2> uvs;
    for (int i = 0; i < 300; ++i) {
        // Normalised Gaussian triples spread evenly over the sphere, so no direction is favoured.
        normals.push_back(compute::normalize(float3{g(rng), g(rng), g(rng)}));
        tangents.push_back(compute::normalize(float3{g(rng), g(rng), g(rng)}));
        uvs.push_back(float2{g(rng), g(rng)});
    }
    // The axes, where the azimuth is at its edges (pi and -pi for -x).
    for (const float3 axis : {float3{1, 0, 0}, float3{-1, 0, 0}, float3{0, 1, 0}, float3{0, -1, 0}, float3{0, 0, -1}}) {
        // For the normals along +y and -y the azimuth is arbitrary, but sqrt(1 - y^2) is 0 there
        // and cancels it on decoding.
        normals.push_back(axis);
        tangents.push_back(axis);
        uvs.push_back(float2{0, 0});
    }
    const uint32_t n = static_cast<uint32_t>(normals.size());
    std::vector<VertexAttribute> packed = Encode(7u, normals, uvs, tangents, n);
    for (uint32_t i = 0; i < n; ++i) {
        VertexAttributeAccessor accessor{packed[i]};
        // Half precision keeps about 11 bits of the angle and of y; near the
        // poles a rounding of y by 2^-11 moves sqrt(1 - y^2) by up to ~0.02.
        ExpectNear3(accessor.decode_normal(), normals[i], 2.5e-2f, "normal " + std::to_string(i));
        ExpectNear3(accessor.decode_tangent(), tangents[i], 2.5e-2f, "tangent " + std::to_string(i));
        // The uv is not packed to half precision, so it must come back exactly.
        EXPECT_EQ(accessor.decode_uv().x, uvs[i].x);
        EXPECT_EQ(accessor.decode_uv().y, uvs[i].y);
    }
}

} // namespace
} // namespace orvane::test
