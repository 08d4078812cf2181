// The Gaussian-splat light's mixture: the eigen solver's golden case, one
// splat reproduced by its lobe, and mixtures of few splats with every lobe
// usable (no NaN, no zero scale) under the readers' equal weights.

#include "Scene/GaussianSplatLightMixture.h"

#include "Internal/Records/DeviceResource.h"
#include "Scene/GaussianSplatting.h"
#include "Scene/Light.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

using compute::float3;
using compute::float4;

// The upper left block has trace 3 and determinant 1.75, so its eigenvalues are 1.5 ± sqrt(0.5),
// or 2.2071 and 0.7929. The z axis stands apart with 0.5. The expected order is largest first.
TEST(SolveEigenSystem, GoldenSymmetricMatrix) {
    const compute::float3x3 A = compute::make_float3x3(float3{1.0f, -0.5f, 0.0f}, float3{-0.5f, 2.0f, 0.0f},
                                                       float3{0.0f, 0.0f, 0.5f});
    float3 e[3], lambda;
    SolveEigenSystem(A, e, lambda);
    EXPECT_NEAR(lambda.x, 2.2071f, 1e-4f);
    EXPECT_NEAR(lambda.y, 0.7929f, 1e-4f);
    EXPECT_NEAR(lambda.z, 0.5f, 1e-4f);
    // The residual is zero for an eigenvector and for its negative, so the solver may return
    // either sign.
    for (int i = 0; i < 3; ++i) {
        // A e = lambda e, unit length.
        const float3 Ae = A[0] * e[i].x + A[1] * e[i].y + A[2] * e[i].z;
        const float l = lambda[i];
        EXPECT_NEAR(compute::length(Ae - l * e[i]), 0.0f, 1e-4f) << i;
        EXPECT_NEAR(compute::length(e[i]), 1.0f, 1e-5f) << i;
    }
}

// Everything one mixture build needs: a light whose sourceId equals the set's id, and a resource
// that receives the result. The resource lives as long as the fixture, so a second Build meets
// what the first one published.
struct Fixture {
    DeviceResource resource;
    compute::Stream stream;
    std::shared_ptr<Light> light = Light::CreateLight("gsLight_0");
    GaussianSplatting set{"splats"};

    Fixture() {
        resource.textures.textureBindless = std::make_shared<compute::BindlessArray>(64u);
        light->type = Light::GAUSSIAN_SPLAT;
        light->sourceId = "splats";
    }
    // Brightness goes into red alone, with alpha fixed at 1. The quaternion is ordered x, y, z, w.
    void Add(float3 position, float3 scale, float4 quat, float brightness) {
        SplatGaussian s;
        s.position = position;
        s.scale = scale;
        s.quat = quat;
        s.radiance = float4{brightness, 0.0f, 0.0f, 1.0f};
        set.splats.push_back(s);
    }
    // The published lobes, 12 floats each.
    std::vector<float> Build() {
        // Returns a copy, so an earlier result can be compared after another Build. The entry is
        // stored as bytes: 32 lobes of 12 floats are 1536 bytes and come back as 384 floats.
        // Without an entry the vector is empty.
        GeneratePDFForGSLight(set, *light, resource, test::TestDevice(), stream);
        const auto it = resource.lighting.splatLightData.find(LightDistributionKey("gsLight_0"));
        if (it == resource.lighting.splatLightData.end()) return {};
        const float *f = reinterpret_cast<const float *>(it->second.data());
        return std::vector<float>(f, f + it->second.size() / sizeof(float));
    }
};

TEST(GaussianSplatLightMixture, OneSplatIsReproducedByEveryLobe) {
    Fixture f;
    // Rotated by 90 degrees about z: the local x axis lies along world y.
    const float h = std::sqrt(0.5f);
    // With h = sin 45° = cos 45°, the quaternion (0, 0, h, h) is a quarter turn about z.
    f.Add(float3{1.0f, 2.0f, 3.0f}, float3{0.5f, 0.3f, 0.1f}, float4{0.0f, 0.0f, h, h}, 20.0f);
    const std::vector<float> lobes = f.Build();
    ASSERT_EQ(lobes.size(), 32u * 12u);
    for (int k = 0; k < 32; ++k) {
        SCOPED_TRACE(k);
        // Floats 0 to 2 are the centre, 3 to 5 the axis u, 6 to 8 the axis v and 9 to 11 the
        // scales. The axes are compared by absolute value because a lobe looks the same with an
        // axis reversed.
        const float *l = lobes.data() + 12 * k;
        EXPECT_NEAR(l[0], 1.0f, 1e-5f);
        EXPECT_NEAR(l[1], 2.0f, 1e-5f);
        EXPECT_NEAR(l[2], 3.0f, 1e-5f);
        EXPECT_NEAR(std::abs(l[4]), 1.0f, 1e-4f) << "u along world y";
        EXPECT_NEAR(std::abs(l[6]), 1.0f, 1e-4f) << "v along world x";
        EXPECT_NEAR(l[9], 0.5f, 1e-4f);
        EXPECT_NEAR(l[10], 0.3f, 1e-4f);
        EXPECT_NEAR(l[11], 0.2f, 1e-6f) << "the smallest axis at its floor";
    }
    // Must be an ASSERT: at() on the next line throws if the key is absent.
    ASSERT_EQ(f.resource.textures.textureSlots.count(LightDistributionKey("gsLight_0")), 1u);
    const uint32_t slot = f.resource.textures.textureSlots.at(LightDistributionKey("gsLight_0"));
    EXPECT_TRUE(f.resource.textures.textureBindless->view().has_buffer(slot));
    // A rebuild keeps the slot.
    f.Build();
    EXPECT_EQ(f.resource.textures.textureSlots.at(LightDistributionKey("gsLight_0")), slot);
}

TEST(GaussianSplatLightMixture, FewSplatsLeaveNoUnusableLobe) {
    // 5 is fewer splats than the 32 lobes and 40 is slightly more, so clusters without any splat
    // are exercised both ways.
    for (const int count : {5, 40}) {
        SCOPED_TRACE(count);
        Fixture f;
        // For a count of 5 the brightnesses are 1, 15, 1e6, 15, 1.
        for (int i = 0; i < count; ++i) {
            // One dominant splat among dim ones draws several boundaries onto
            // itself; the clusters between them are empty.
            const float brightness = i == 2 ? 1e6f : (i % 2 ? 15.0f : 1.0f);
            f.Add(float3{static_cast<float>(i), 0.5f * static_cast<float>(i % 3), 0.0f}, float3{0.3f, 0.2f, 0.1f},
                  float4{0.0f, 0.0f, 0.0f, 1.0f}, brightness);
        }
        const std::vector<float> lobes = f.Build();
        ASSERT_EQ(lobes.size(), 32u * 12u);
        for (int k = 0; k < 32; ++k) {
            const float *l = lobes.data() + 12 * k;
            for (int j = 0; j < 12; ++j) ASSERT_TRUE(std::isfinite(l[j])) << "lobe " << k << " float " << j;
            // The splats' z scale is 0.1, below the floor, so the 0.2 has to come from the
            // builder, in empty clusters too.
            for (int j = 9; j < 12; ++j) EXPECT_GE(l[j], 0.2f) << "lobe " << k;
            const float3 u{l[3], l[4], l[5]}, v{l[6], l[7], l[8]};
            // Unit axes at right angles give a cross product of length 1, whereas parallel or zero
            // axes give 0.
            EXPECT_NEAR(compute::length(compute::cross(u, v)), 1.0f, 1e-3f) << "lobe " << k << ": a frame";
        }
    }
}

TEST(GaussianSplatLightMixture, AnEmptySetKeepsTheEarlierMixture) {
    Fixture f;
    f.Add(float3{0.0f}, float3{1.0f}, float4{0.0f, 0.0f, 0.0f, 1.0f}, 50.0f);
    const std::vector<float> first = f.Build();
    // The second Build runs with no splats and must find the first entry untouched. Had it been
    // removed, Build would return an empty vector and the comparison would fail.
    f.set.splats.clear();
    EXPECT_EQ(f.Build(), first);
}

} // namespace
} // namespace orvane
