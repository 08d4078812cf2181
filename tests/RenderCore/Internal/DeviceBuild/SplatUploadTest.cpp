/*
 * Checks how sets of Gaussian splats are turned into something rays can hit: each non-empty set
 * gets an accel holding one scaled, rotated instance of a common triangle proxy per splat, and a
 * buffer with its raw records. The first two tests look at the proxy's size and shape alone. The
 * others add sets to the fixture's scene, call Upload() and inspect the resource, so the sets have
 * to be added before the upload.
 */
#include "RenderCore/Internal/DeviceBuild/SplatUpload.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"
#include "Scene/GaussianSplatting.h"

#include <orvane/compute/Accel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// The opacity travels in the w component of the radiance, from which the proxy size is derived.
SplatGaussian Splat(float3 position, float3 scale, float4 quat, float opacity) {
    SplatGaussian s;
    s.position = position;
    s.scale = scale;
    s.quat = quat;
    s.radiance = float4{0.1f, 0.2f, 0.3f, opacity};
    return s;
}

class SplatUploadTest : public ::testing::Test, public GeometryFixture {
protected:
    std::shared_ptr<GaussianSplatting> AddSet(const std::string &id, std::vector<SplatGaussian> splats) {
        auto set = std::make_shared<GaussianSplatting>(id);
        set->splats = std::move(splats);
        scene.AddGaussianSplatting(set);
        return set;
    }
    void Upload() {
        GeometryBuildTarget target = Target();
        RebuildGaussianSplats(target);
    }
};

// The proxy reaches to where opacity * exp(-r^2 / 2) falls to 0.01, so r = sqrt(-2 ln(0.01 /
// opacity)); for 0.5 the ratio is 0.02. The ratio is capped at 0.97, which keeps the logarithm
// negative: opacity 0.005 would otherwise give 2 and the root of a negative number, and opacity 0
// a division by zero.
TEST_F(SplatUploadTest, ProxyScaleTable) {
    const float fit = 0.6615846f;
    struct Case {
        float opacity, expected;
    } cases[] = {
        {1.0f, std::sqrt(-2.0f * std::log(0.01f)) * fit}, // about 2.0078
        {0.5f, std::sqrt(-2.0f * std::log(0.02f)) * fit},
        {0.005f, std::sqrt(-2.0f * std::log(0.97f)) * fit},
        {0.0f, std::sqrt(-2.0f * std::log(0.97f)) * fit},
    };
    for (const Case &c : cases) EXPECT_NEAR(SplatProxyScale(c.opacity), c.expected, 1e-5f) << c.opacity;
    EXPECT_NEAR(SplatProxyScale(1.0f), 2.0078f, 1e-4f);
}

TEST_F(SplatUploadTest, TheProxyEnclosesTheUnitSphereTightly) {
    for (const compute::Triangle &t : kSplatProxyTriangles) {
        const float3 a = kSplatProxyVertices[t.i0] * kSplatProxyFit, b = kSplatProxyVertices[t.i1] * kSplatProxyFit,
                     c = kSplatProxyVertices[t.i2] * kSplatProxyFit;
        const float3 n = compute::normalize(compute::cross(b - a, c - a));
        // With a unit normal, the product with a corner is the distance of the face's plane from
        // the centre. A value of 1 means the face touches the unit sphere; the absolute value
        // leaves the winding open.
        EXPECT_NEAR(std::abs(compute::dot(n, a)), 1.0f, 1e-5f);
        EXPECT_NEAR(compute::length(b - a), 2.0f * kSplatProxyFit, 1e-5f); // all edges equal
    }
}

// Instance transforms against T * R * S assembled from the compute layer's
// own matrices, and the splat records byte for byte.
TEST_F(SplatUploadTest, InstancesCarryTranslationRotationScaleAndRecordsAreCopied) {
    const float angle = 0.7f;
    // The quaternions are x, y, z, w with lengths 2 and 3. They must be normalised when the
    // transform is built, or their length would leak into the rotation and scale.
    const std::vector<SplatGaussian> splats{
        Splat(float3{1, 2, 3}, float3{1, 1, 1}, float4{0, 0, 0, 2}, 1.0f),
        Splat(float3{-4, 0, 0.5f}, float3{0.5f, 2, 3},
              float4{0, 0, 3 * std::sin(angle / 2), 3 * std::cos(angle / 2)}, 0.3f),
    };
    AddSet("gs", splats);
    AddSet("other", {Splat(float3{0, 0, 0}, float3{1, 1, 1}, float4{0, 0, 0, 1}, 1.0f)});
    AddSet("empty", {});
    Upload();

    ASSERT_EQ(resource.geometry.splatAccels.size(), 2u);
    EXPECT_FALSE(resource.geometry.splatAccels.count("empty"));
    EXPECT_EQ(resource.geometry.splatAccels.at("other").size(), 1u);
    const compute::Accel &accel = resource.geometry.splatAccels.at("gs");
    ASSERT_EQ(accel.instance_count(), 2u);
    const compute::float4x4 expected[2] = {
        compute::translation(splats[0].position) * compute::scaling(SplatProxyScale(1.0f)),
        compute::translation(splats[1].position) * compute::rotation(float3{0, 0, 1}, angle) *
            compute::scaling(splats[1].scale * SplatProxyScale(0.3f)),
    };
    for (uint32_t i = 0; i < 2; ++i) {
        const compute::float4x4 m = accel.instance_transform(i);
        // Matrices are indexed by column first, then row.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) EXPECT_NEAR(m[c][r], expected[i][c][r], 1e-5f) << i << c << r;
        EXPECT_FALSE(accel.instance_opaque(i));
        EXPECT_EQ(accel.instance_visibility_mask(i), 0xffu);
        EXPECT_EQ(accel.instance_user_id(i), 0u);
    }
    const compute::ByteBuffer &bytes = resource.geometry.splatData.at("gs");
    ASSERT_EQ(bytes.size_bytes(), 2u * 64u);
    // The records stay as given, so the first quaternion is still (0, 0, 0, 2) in the buffer
    // although the instance transform uses its normalised form.
    EXPECT_EQ(std::memcmp(bytes.view().data(), splats.data(), 128u), 0);
}

// From outside towards the splat's centre through the middle of a face: the
// proxy of an opaque splat is met sqrt(-2 ln 0.01) from the centre.
TEST_F(SplatUploadTest, ARayMeetsTheProxyAtTheCutoffDistance) {
    const float3 centre{1, 2, 3};
    AddSet("gs", {Splat(centre, float3{1, 1, 1}, float4{0, 0, 0, 1}, 1.0f)});
    Upload();
    // A face other than the first, so that the reported primitive index is really tested.
    const compute::Triangle t = kSplatProxyTriangles[7];
    // The faces are equilateral and equally far from the centre, so the sum of the three corners
    // points along the face normal. The ray therefore meets the face at its closest point to the
    // centre, about 3.035 away, after travelling about 6.965.
    const float3 dir = compute::normalize(kSplatProxyVertices[t.i0] + kSplatProxyVertices[t.i1] + kSplatProxyVertices[t.i2]);
    const compute::CommittedHit hit =
        resource.geometry.splatAccels.at("gs").trace_closest(compute::make_ray(centre + dir * 10.0f, -dir));
    ASSERT_TRUE(hit.is_triangle());
    EXPECT_EQ(hit.inst, 0u);
    EXPECT_EQ(hit.prim, 7u);
    EXPECT_NEAR(hit.committed_ray_t, 10.0f - std::sqrt(-2.0f * std::log(0.01f)), 1e-4f);
}

} // namespace
} // namespace orvane::test
