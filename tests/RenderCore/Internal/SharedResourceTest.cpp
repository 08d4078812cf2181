// The shared noise resources: the images the device generates are the noise
// tables kernel code reads, texel for texel, in the slots and with the
// sampler the noise lookups expect.
#include "RenderCore/Internal/SharedResource.h"

#include "Internal/Utility/NoiseTables.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Sampler.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace orvane {
namespace {

using compute::float4;
using compute::uint2;

std::vector<uint8_t> Bytes(const compute::Image<float> &image) {
    std::vector<uint8_t> bytes(image.size_bytes());
    image.copy_to(bytes.data()).execute();
    return bytes;
}

TEST(SharedResource, DeviceImagesEqualTheNoiseTables) {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    SharedResource::Reset();
    SharedResource::Manager()->Init(&device);
    const ResourcePackage *package = SharedResource::Manager()->Package();
    ASSERT_NE(package, nullptr);
    const noise::NoiseTables &tables = noise::GetNoiseTables();
    ASSERT_EQ(package->permutationImage.size().x, 256u);
    ASSERT_EQ(package->gradientImage.size().y, 1u);
    const std::vector<uint8_t> permutation = Bytes(package->permutationImage);
    const std::vector<uint8_t> gradient = Bytes(package->gradientImage);
    ASSERT_EQ(permutation.size(), tables.permutation.size());
    EXPECT_EQ(std::memcmp(permutation.data(), tables.permutation.data(), permutation.size()), 0);
    ASSERT_EQ(gradient.size(), tables.gradient.size());
    EXPECT_EQ(std::memcmp(gradient.data(), tables.gradient.data(), gradient.size()), 0);

    // Through the bindless slots, as a noise lookup reads them.
    const compute::Tex2D perm = SharedResource::Manager()->ResourceBindless().tex2d(0);
    const compute::Tex2D grad = SharedResource::Manager()->ResourceBindless().tex2d(1);
    EXPECT_EQ(perm.sampler(), compute::TextureSampler::point_repeat());
    const float4 t00 = perm.read(uint2{0u, 0u});
    EXPECT_FLOAT_EQ(t00.x, 237.0f / 255.0f);
    EXPECT_FLOAT_EQ(t00.w, 38.0f / 255.0f);
    EXPECT_FLOAT_EQ(perm.read(uint2{255u, 255u}).z, 252.0f / 255.0f);
    // Gradient 1 (-1, 1, 0), gradient 9 (0, -1, 1), gradient 10 (0, 1, -1);
    // 0.5 is stored as the nearest 8-bit level, 128.
    const float half = 128.0f / 255.0f;
    const std::vector<std::pair<uint32_t, float4>> gradients = {
        {0u, {0.0f, 1.0f, half, 1.0f}}, {1u, {half, 0.0f, 1.0f, 1.0f}}, {255u, {half, 1.0f, 0.0f, 1.0f}}};
    for (const auto &[x, want] : gradients) {
        const float4 got = grad.read(uint2{x, 0u});
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(got[k], want[k]) << "gradient texel " << x << " channel " << k;
    }
    // A repeat-addressed point read wraps, as kernel code assumes.
    EXPECT_EQ(perm.sample(compute::float2{1.0f + 0.5f / 256.0f, 0.5f / 256.0f}).x, t00.x);

    SharedResource::Manager()->Init(&device);
    EXPECT_EQ(Bytes(SharedResource::Manager()->Package()->permutationImage), permutation) << "a rebuild is identical";
    SharedResource::Reset();
    EXPECT_EQ(SharedResource::Manager()->Package(), nullptr);
}

} // namespace
} // namespace orvane
